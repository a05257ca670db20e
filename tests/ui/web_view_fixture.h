#pragma once

// A real main web view, offscreen, against the fake service's web pages: the controller under
// test holds its view hidden in a window of its own, waits between load tries on a manual clock,
// and hands data images to a scripted save dialog. The application-support and web-cache folders
// are temporary.
//
// A test executable using it calls QtWebEngineQuick::initialize() in `static void initMain()`
// (before the application object) and imports the Tindral.Ui plugin.

#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/models/server/web_message_models.h"
#include "service/neighbours/session_preferences.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/fake_web_pages.h"
#include "support/manual_clock.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "ui/web_view/save_file_chooser.h"
#include "ui/web_view/web_message_handler.h"
#include "ui/web_view/web_view_controller_state_notifier.h"
#include "web_view_waits.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tindral::test {

// Keeps every message it is handed.
class RecordingMessageHandler final : public ui::webview::WebMessageHandler
{
public:
    QCoro::Task<void> handle(WebMessageModel message) override
    {
        messages.append(message);
        co_return;
    }
    void clearProcessing() override { ++cleared; }

    QList<WebMessageModel> messages;
    int cleared = 0;
};

// Answers the save dialog as the test says: a path, or cancel (none).
class ScriptedSaveChooser final : public ui::webview::SaveFileChooser
{
public:
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString proposedName) override
    {
        requests.append({title, proposedName});
        co_return answer;
    }

    std::optional<QString> answer;
    QList<QPair<QString, QString>> requests; // title, proposed name
};

class RecordingLauncher final : public platform::UrlLauncher
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class WebViewFixture
{
public:
    WebViewFixture()
    {
        platform::setWebCacheDirOverride(webCache.path());
        hosts = std::make_unique<HostsFileOverride>(service);
        answerWebPages(service);
        service.configureFlavor(container.read<FlavorConfig>());
        prefs = &container.put(std::make_unique<MemorySessionPreferences>());
        container.registerRef<SessionPreferences>(*prefs);
        auto recording = std::make_unique<RecordingLauncher>();
        launcher = recording.get();
        container.put<platform::UrlLauncher>(std::move(recording));

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 800; height: 600; visible: false }",
                          QUrl(QStringLiteral("qrc:/webview_host.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));

        ui::webview::WebViewControllerStateNotifier::Options options;
        options.delay = [this](std::chrono::milliseconds duration) {
            waits.append(duration);
            return clock.wait(duration);
        };
        options.hostWindow = [this] { return window.get(); };
        options.saveChooser = chooser;
        controller = std::make_unique<ui::webview::WebViewControllerStateNotifier>(container, options);
    }

    ~WebViewFixture()
    {
        controller.reset();
        window.reset();
        hosts.reset();
        platform::setWebCacheDirOverride({});
    }

    [[nodiscard]] QString web(const QString &path) const { return service.baseUrl(FakeHost::web) + path; }
    // The same fake web host under another name: another origin for the browser.
    [[nodiscard]] QString otherOrigin(const QString &path) const
    {
        return QStringLiteral("http://localhost:%1").arg(service.port(FakeHost::web)) + path;
    }

    [[nodiscard]] int loads(const QString &path) const { return pageLoads(service, path); }
    [[nodiscard]] bool start() { return startOnHome(*controller, service, kPageTimeoutMs); }
    [[nodiscard]] bool open(const QString &url, const QString &path)
    {
        return openAndWait(*controller, service, url, path, kPageTimeoutMs);
    }
    [[nodiscard]] bool idle() const { return waitIdle(*controller, kPageTimeoutMs); }

    static constexpr int kPageTimeoutMs = 10000;

    TempAppDir appDir;
    QTemporaryDir webCache;
    FakeService service;
    // Every host at the fake, the production web host and the font host too.
    std::unique_ptr<HostsFileOverride> hosts;
    ManualClock clock;
    ConsoleCapture console;
    Container container;
    MemorySessionPreferences *prefs = nullptr;
    RecordingLauncher *launcher = nullptr;
    std::shared_ptr<ScriptedSaveChooser> chooser = std::make_shared<ScriptedSaveChooser>();
    QList<std::chrono::milliseconds> waits;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<ui::webview::WebViewControllerStateNotifier> controller;
};

} // namespace tindral::test
