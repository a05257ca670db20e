#pragma once

// The prompt dialogs as the main window shows them, on the real modal host and dialog layer,
// with the client's real preferences and HTTP client against the fake service. The main web
// view and the browser are recording stand-ins.

#include "design/overlay/overlay_slot.h"
#include "dialog_render_fixture.h"
#include "platform/url_launcher.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/neighbours/main_web_view_controller.h"
#include "storage/pref_helper.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"
#include "ui/dialogs/prompt_dialog_actions.h"

#include <QUrl>

#include <chrono>
#include <memory>

namespace tindral::test {

class RecordingBrowser final : public platform::UrlLauncher
{
public:
    // Reports success whatever the address, so callers go on as after a real launch; addresses are
    // kept in the order they were opened.
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

struct PromptDialogFixture
{
    static constexpr auto kSsoPath = "/v1/member/sso/pagora/";
    static constexpr auto kDeepPath = "/v3/content/deep";

    PromptDialogFixture()
    {
        Container &container = r.container;
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init();
        prefs->setSessionId(QStringLiteral("S-41"));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<SessionLogout>(logout);
        container.registerRef<LibraryStateRefresh>(refresh);
        // One object answers for both refresh interfaces, so library and member refreshes end up
        // in the same recorder.
        container.registerRef<MemberInfoRefresh>(refresh);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{.connectTimeout = std::chrono::seconds(3),
                                    .transferTimeout = std::chrono::seconds(3)};
        settings.retryDelay = recordingDelay(delays);
        container.put(std::make_unique<HttpClientSettings>(settings));
        service.configureFlavor(container.read<FlavorConfig>());
        webview = &container.put<MainWebviewController>(std::make_unique<RecordingWebview>(calls, web()));
        auto recording = std::make_unique<RecordingBrowser>();
        // The pointer is taken before the move below empties the unique_ptr. The container owns
        // the browser from then on, so the pointer is good while r lives.
        browser = recording.get();
        container.put<platform::UrlLauncher>(std::move(recording));
    }

    [[nodiscard]] QString web(const QString &path = {}) const { return service.baseUrl(FakeHost::web) + path; }
    [[nodiscard]] ui::PromptDialogActions &actions() { return r.container.read<ui::PromptDialogActions>(); }
    [[nodiscard]] design::OverlaySlot &overlay() { return r.container.read<design::OverlaySlot>(); }
    // The cast holds because the constructor put a RecordingWebview behind this interface;
    // registering another kind there would break it.
    [[nodiscard]] RecordingWebview &recordingWebview() { return static_cast<RecordingWebview &>(*webview); }

    // Declared before the renderer: its container uses them until it goes.
    TempAppDir appDir;
    RecordingLogout logout;
    RecordingRefresh refresh;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    QStringList calls;
    DialogRenderer r;
    storage::PrefHelper *prefs = nullptr;
    MainWebviewController *webview = nullptr;
    RecordingBrowser *browser = nullptr;
};

} // namespace tindral::test
