#pragma once

#include "service/container/container.h"
#include "shell/router/app_router.h"
#include "shell/router/routes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace tindral::platform {
class TraceSpan;
class ReportingClient;
} // namespace tindral::platform

namespace tindral {
class NetworkStateNotifier;
}

namespace tindral::shell {

// `routeProvider`: owns the main window's router and its redirect, makes the router ask again
// whenever the initialised, login or network state changes, and traces screen loads and the main
// web view's page loads while the remote settings allow it.
class RouteNotifier final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tindral::shell::AppRouter *router READ router CONSTANT)
public:
    static constexpr auto kUiLoadOperation = "ui.load";
    static constexpr auto kWebviewSessionName = "webview_navigation_session";
    static constexpr auto kWebviewSessionOperation = "webview.session";
    static constexpr auto kWebviewNavigationOperation = "webview.navigation";

    explicit RouteNotifier(Container &container, const QString &initialLocation = routes::splash);
    ~RouteNotifier() override;

    [[nodiscard]] AppRouter *router() { return &m_router; }

    // The router's redirect: reads the states, starts a screen load for a new location and answers
    // where to go (none: stay).
    [[nodiscard]] std::optional<QString> redirectLogic(const QString &location);

    QCoro::Task<void> startScreenLoad(QString location);
    Q_INVOKABLE void finishScreenLoad(const QString &screenName);
    QCoro::Task<void> startWebviewNavigation(QString url);
    void finishWebviewNavigation();
    void finishWebviewSession();

    // The location of the pending or last screen load, cleared when a traced screen has drawn.
    [[nodiscard]] const std::optional<QString> &currentLocation() const { return m_currentLocation; }

    // Makes the router evaluate the redirect again.
    void notify();

Q_SIGNALS:
    void notified();

private:
    [[nodiscard]] QCoro::Task<bool> tracingEnabled();
    [[nodiscard]] platform::ReportingClient *reporter() const;

    Container &m_container;
    NetworkStateNotifier &m_network;
    AppRouter m_router;
    std::optional<QString> m_currentLocation;
    std::shared_ptr<platform::TraceSpan> m_pendingScreenLoad;
    bool m_firstLoad = true;
    std::shared_ptr<platform::TraceSpan> m_webviewNavigationSpan;
    std::shared_ptr<platform::TraceSpan> m_webviewSession;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::RouteNotifier>
{
    static std::unique_ptr<shell::RouteNotifier> create(Container &container)
    {
        return std::make_unique<shell::RouteNotifier>(container);
    }
};
} // namespace tindral
