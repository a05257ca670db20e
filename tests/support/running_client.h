#pragma once

// The client as main() assembles it, every host pointed at the fake service, for the cases that
// check a view in the running client: its container, its engine and its main window.

#include "app/app_registration.h"
#include "design/modal/modal_host.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "shell/state/app_flags.h"
#include "support/await_task.h"
#include "support/local_service.h"
#include "support/render_fixture.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace tindral::test {

class RunningClient
{
public:
    static constexpr int kTermsTimeoutMs = 10000;

    RunningClient() { app::addRegistrations(m_startup); }

    // Runs the start-up and waits for the main window on screen; false when either fails.
    [[nodiscard]] bool start()
    {
        if (!awaitTask(m_startup.start()) || !window())
            return false;
        return QTest::qWaitForWindowExposed(window());
    }

    // No member is stored, so the start-up ends on the sign-in screen, which asks for the terms
    // first: agrees to them, then marks the client initialised and signed in. False when the
    // terms never come or do not close.
    [[nodiscard]] bool signIn()
    {
        if (!agreeToTerms())
            return false;
        markSignedIn();
        return true;
    }

    // The sign-in screen's terms, agreed to; false when they never come or do not close.
    [[nodiscard]] bool agreeToTerms()
    {
        design::ModalHost &host = container().read<design::ModalHost>();
        const auto terms = [&host] {
            for (const QVariant &entry : host.dialogs()) {
                const QVariantMap dialog = entry.toMap();
                if (dialog.value(QStringLiteral("component")).toUrl().fileName() == u"AgreeScreen.qml")
                    return dialog.value(QStringLiteral("id")).toInt();
            }
            return -1;
        };
        if (!QTest::qWaitFor([&terms] { return terms() >= 0; }, kTermsTimeoutMs)) {
            qWarning("the sign-in screen did not ask for the terms");
            return false;
        }
        host.finish(terms(), QVariant());
        if (!QTest::qWaitFor([&host] { return host.dialogs().isEmpty(); }, 1000)) {
            qWarning("a dialog stayed open after the terms");
            return false;
        }
        return true;
    }

    void markSignedIn()
    {
        container().read<shell::InitializationState>().setValue(true);
        container().read<shell::LoginState>().setValue(true);
    }

    [[nodiscard]] QQuickWindow *window() const { return m_startup.mainWindow(); }
    [[nodiscard]] Container &container() { return m_startup.container(); }
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_startup.engine(); }
    // The first visible item of that name in the main window.
    [[nodiscard]] QQuickItem *find(const QString &objectName) const
    {
        return window() ? DesignRenderer::findIn(window()->contentItem(), objectName) : nullptr;
    }

    LocalService local; // first: the start-up reads its hosts and folder, and goes before it

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};
    shell::AppStartup m_startup{m_argc, m_argv, shell::EnvFile()};
};

} // namespace tindral::test
