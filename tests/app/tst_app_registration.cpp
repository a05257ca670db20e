// The client as main() assembles it: every neighbour interface a subsystem implements is in the
// container once the start-up has run, so no caller silently skips a step in the real client.

#include "app/app_registration.h"
#include "platform/updater/updater.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "service/neighbours/splash_installers.h"
#include "service/neighbours/system_proxy_probe.h"
#include "service/neighbours/user_act_connect.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "support/local_service.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <functional>
#include <memory>

using RegisteredCheck = std::function<bool(tindral::Container &)>;
// Lets a check travel as a column value of a data-driven test. The macro specialises a Qt
// template, so it stands outside any namespace.
Q_DECLARE_METATYPE(RegisteredCheck)

using namespace tindral;
using namespace tindral::shell;

// One start-up serves all the rows: it is built once, each row asks its container for one
// interface, and a missing one fails under its own name without hiding the rest.
class tst_app_registration : public QObject
{
    Q_OBJECT

private:
    // Members, so that the arguments outlive the start-up built from them. "tindral" is 7
    // characters plus the terminator, which fills the 8 bytes exactly.
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<test::LocalService> m_local;
    std::unique_ptr<AppStartup> m_startup;

private Q_SLOTS:
    // Runs once before the rows; when the start fails here, Qt Test runs none of them.
    void initTestCase()
    {
        m_local = std::make_unique<test::LocalService>();
        m_startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        // Registrations go in before the start. waitFor then runs an event loop until the start's
        // coroutine ends and gives its result.
        app::addRegistrations(*m_startup);
        QVERIFY(QCoro::waitFor(m_startup->start()));
    }

    void cleanupTestCase()
    {
        // The reverse of creation: the start-up goes while the local service still exists.
        m_startup.reset();
        m_local.reset();
    }

    void everyImplementedInterfaceIsRegistered_data()
    {
        QTest::addColumn<RegisteredCheck>("registered");
        // The interface is a template argument, fixed at compile time, so each row carries its own
        // lambda instead of a type name.
        auto row = [](const char *name, const RegisteredCheck &registered) { QTest::newRow(name) << registered; };
        row("SessionPreferences", [](Container &c) { return c.find<SessionPreferences>() != nullptr; });
        row("SessionLogout", [](Container &c) { return c.find<SessionLogout>() != nullptr; });
        row("MemberInfoRefresh", [](Container &c) { return c.find<MemberInfoRefresh>() != nullptr; });
        row("LibraryStateRefresh", [](Container &c) { return c.find<LibraryStateRefresh>() != nullptr; });
        row("DialogOverlay", [](Container &c) { return c.find<DialogOverlay>() != nullptr; });
        row("Overlays", [](Container &c) { return c.find<Overlays>() != nullptr; });
        row("DownloadedContent", [](Container &c) { return c.find<DownloadedContent>() != nullptr; });
        row("MainWebviewController", [](Container &c) { return c.find<MainWebviewController>() != nullptr; });
        row("CrashLogSender", [](Container &c) { return c.find<CrashLogSender>() != nullptr; });
        row("Updater", [](Container &c) { return c.find<platform::Updater>() != nullptr; });
        row("SplashInstallers", [](Container &c) { return c.find<SplashInstallers>() != nullptr; });
        row("SystemProxyProbe", [](Container &c) { return c.find<SystemProxyProbe>() != nullptr; });
        row("UserActConnect", [](Container &c) { return c.find<UserActConnect>() != nullptr; });
    }

    void everyImplementedInterfaceIsRegistered()
    {
        // The variable's name and type must match the column added in the _data function.
        QFETCH(RegisteredCheck, registered);
        QVERIFY(registered(m_startup->container()));
    }
};

QTEST_MAIN(tst_app_registration)

#include "tst_app_registration.moc"
