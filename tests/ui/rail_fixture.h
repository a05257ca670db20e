#pragma once

// The rail screen's client as it runs, for its tables and its pictures: real preferences and
// database in a temporary folder, the real network state over a scripted connectivity monitor,
// the real HTTP client and the library holders against the fake service, the real router behind
// a signed-in, initialised member, and dialogs held open by a scripted presenter.

#include "design/modal/dialog_presenter.h"
#include "library/state/library_state.h"
#include "shell/router/offline_shelf_selection.h"
#include "shell/router/route_notifier.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/client_wiring.h"
#include "support/fake_service.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "ui/rail/main_rail_screen_state.h"
#include "ui/rail/rail_offline_shelf.h"

#include <QJsonObject>

#include <memory>

namespace tindral::test {

inline const QString kRailLastReadPath = QStringLiteral("/v3/library/bookread/last_readed/");

struct RailClient
{
    RailClient() = default;
    RailClient(const RailClient &) = delete;

    // Puts the client's pieces into `container` (the test's own, or a renderer's); the dialogs
    // are the scripted presenter's unless the test registers its own.
    void wire(Container &target, bool scriptedDialogs = true)
    {
        container = &target;
        prefs = &wireClient(target, service, monitor, delays, QStringLiteral("S1"),
                            service.baseUrl(FakeHost::install) + QStringLiteral("/none.png"));
        presenter.holdOpen = true;
        if (scriptedDialogs)
            target.registerRef<design::DialogPresenter>(presenter);
        target.read<shell::InitializationState>().setValue(true);
        target.read<shell::LoginState>().setValue(true);
        target.registerRef<shell::OfflineShelfSelection>(
            target.put(std::make_unique<ui::rail::RailOfflineShelf>(target)));
    }

    [[nodiscard]] shell::AppRouter &router() { return *container->read<shell::RouteNotifier>().router(); }
    [[nodiscard]] shell::MainRailState &tab() { return container->read<shell::MainRailState>(); }
    [[nodiscard]] shell::MainRailDrawerVisibilityState &drawer()
    {
        return container->read<shell::MainRailDrawerVisibilityState>();
    }
    [[nodiscard]] library::LibraryLastReadBookStateNotifier &lastRead()
    {
        return container->read<library::LibraryLastReadBookStateNotifier>();
    }
    [[nodiscard]] storage::DatabaseStateNotifier &database()
    {
        return container->read<storage::DatabaseStateNotifier>();
    }

    // The service names this book as read last, and the client has loaded it.
    void setLastRead(const QJsonObject &content)
    {
        service.on(
            FakeHost::apis, "GET", kRailLastReadPath,
            FakeReply::json(QJsonObject{{QStringLiteral("timestamp"), 1}, {QStringLiteral("content_info"), content}}));
        awaitTask(lastRead().libraryLastBookReadRead());
    }

    void goOffline() { monitor.change({platform::ConnectionKind::none}); }
    void goOnline() { monitor.change({platform::ConnectionKind::ethernet}); }

    TempAppDir appDir;
    FakeService service;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    ScriptedDialogPresenter presenter;
    Container *container = nullptr;
    storage::PrefHelper *prefs = nullptr;
};

} // namespace tindral::test
