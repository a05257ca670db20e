/*
 * Joins the app's initialised, login and network states to the router and records traces beside
 * it. A state change reaches notify, which makes the router ask redirectLogic again; that reads
 * the states, hands them to decideRedirect and returns the target. Screen loads begin in
 * redirectLogic and end in finishScreenLoad, while web view loads are a session with one child
 * span. m_currentLocation links the two: it tells whether a location is new and whether the main
 * web view is current. Tracing failures are logged and kept away from navigation.
 */
#include "shell/router/route_notifier.h"

#include "platform/reporting_client.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "shell/router/offline_shelf_selection.h"
#include "shell/router/redirect.h"
#include "shell/startup/remote_settings.h"
#include "shell/state/app_flags.h"

#include <QDateTime>

#include <exception>

namespace tindral::shell {
namespace {

constexpr auto kNavigationCategory = "navigation";

// Scales milliseconds to microseconds: 5 ms becomes 5000.
QString localTimestamp() { return PagoraLog::formatLocalTime(QDateTime::currentMSecsSinceEpoch() * 1000); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Runs one tracing call and swallows whatever it throws, so that reporting cannot interrupt a
// navigation or skip the resets that follow it.
template<class Step>
void traceStep(Step &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        PagoraLog::debug(QStringLiteral("trace step failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        PagoraLog::debug(QStringLiteral("trace step failed"));
    }
}

} // namespace

RouteNotifier::RouteNotifier(Container &container, const QString &initialLocation)
    : m_container(container)
    , m_network(container.read<NetworkStateNotifier>())
    , m_router([this](const QString &location) { return redirectLogic(location); })
{
    PagoraLog::debug(QStringLiteral("RouteNotifier created"));
    connect(&m_container.read<InitializationState>(), &BoolState::changed, this, &RouteNotifier::notify);
    connect(&m_container.read<LoginState>(), &BoolState::changed, this, &RouteNotifier::notify);
    connect(&m_network, &NetworkStateNotifier::stateChanged, this, &RouteNotifier::notify);
    connect(&m_router, &AppRouter::navigated, this, [this](const QString &from, const QString &to) {
        if (platform::ReportingClient *client = reporter())
            client->addBreadcrumb(QLatin1String(kNavigationCategory), from + QStringLiteral(" -> ") + to);
    });
    // Starting waits for the constructor body because the redirect uses members declared after
    // m_router, and because the navigated connection must exist to record the first move. "/" has
    // no entry in the route table, so it is replaced by the splash route.
    m_router.start(initialLocation == QLatin1String("/") ? routes::splash : initialLocation);
}

RouteNotifier::~RouteNotifier() = default;

void RouteNotifier::notify()
{
    Q_EMIT notified();
    m_router.refresh();
}

platform::ReportingClient *RouteNotifier::reporter() const { return m_container.find<platform::ReportingClient>(); }

std::optional<QString> RouteNotifier::redirectLogic(const QString &location)
{
    const NetworkState network = m_network.state();
    const bool initialised = m_container.read<InitializationState>().value();
    // The task is not awaited: the redirect must answer at once, so the load carries on by itself
    // after its first suspension.
    if (location != m_currentLocation)
        startScreenLoad(location);

    const bool loggedIn = m_container.read<LoginState>().value();
    if (initialised && network == NetworkState::connected && location != routes::myShelfAll)
        PagoraLog::debug(QStringLiteral("redirectLogic loggingIn ") + boolText(location == routes::auth)
                         + QStringLiteral(" isLogin ") + boolText(loggedIn));

    const RedirectDecision decision = decideRedirect({initialised, network, loggedIn, location});
    // The tabs are selected before the target is returned, hence before the router moves. Without
    // a registered selection the move still takes place.
    if (decision.selectOfflineShelf) {
        if (OfflineShelfSelection *selection = m_container.find<OfflineShelfSelection>())
            selection->selectOfflineShelf();
    }
    return decision.target;
}

QCoro::Task<bool> RouteNotifier::tracingEnabled()
{
    // No remote settings in the container means no tracing.
    RemoteSettings *settings = m_container.find<RemoteSettings>();
    if (!settings)
        co_return false;
    co_return co_await settings->isSentryTransactionEnabled();
}

QCoro::Task<void> RouteNotifier::startScreenLoad(QString location)
{
    // The notifier may be destroyed while the setting is awaited; after the await no member may be
    // touched until this pointer has been tested.
    const QPointer<RouteNotifier> self(this);
    try {
        // Taken before the await, so the time spent waiting for the setting does not shift the
        // recorded start.
        const QString startedAt = localTimestamp();
        const bool enabled = co_await tracingEnabled();
        if (!self)
            co_return;
        const std::optional<QString> previous = m_currentLocation;
        // Set even when tracing is off, because redirectLogic and startWebviewNavigation compare
        // against it. The old value is copied first for "previous_screen".
        m_currentLocation = location;
        platform::ReportingClient *client = reporter();
        if (!enabled || !client)
            co_return;
        traceStep([&] {
            m_pendingScreenLoad = client->startTransaction(location, QLatin1String(kUiLoadOperation));
            m_pendingScreenLoad->setData(QStringLiteral("timestamp"), startedAt);
            // The first traced load is "cold", later ones "warm". A warm load names the previous
            // screen, or "none" if finishScreenLoad has cleared it.
            if (m_firstLoad) {
                m_pendingScreenLoad->setData(QStringLiteral("start_type"), QStringLiteral("cold"));
                m_firstLoad = false;
            } else {
                m_pendingScreenLoad->setData(QStringLiteral("start_type"), QStringLiteral("warm"));
                m_pendingScreenLoad->setData(QStringLiteral("previous_screen"),
                                             previous.value_or(QStringLiteral("none")));
            }
        });
    } catch (const std::exception &e) {
        PagoraLog::debug(QStringLiteral("startScreenLoad failed: ") + QString::fromUtf8(e.what()));
    }
}

void RouteNotifier::finishScreenLoad(const QString &screenName)
{
    // The name is compared with a route path. For the main web view the pending load and
    // m_currentLocation stay, and startWebviewNavigation needs the latter to let page loads
    // through.
    if (screenName == routes::mainWebview || !m_pendingScreenLoad)
        return;
    traceStep([&] { m_pendingScreenLoad->finish(); });
    m_pendingScreenLoad.reset();
    // With no current location, the next redirect call starts a new load even for the same path.
    m_currentLocation.reset();
}

QCoro::Task<void> RouteNotifier::startWebviewNavigation(QString url)
{
    const QPointer<RouteNotifier> self(this);
    try {
        if (m_currentLocation != routes::mainWebview)
            co_return;
        const bool enabled = co_await tracingEnabled();
        if (!self || !enabled)
            co_return;
        // The old span ends before its session, and both end before new ones begin, so each page
        // load gets a session of its own.
        finishWebviewNavigation();
        if (m_webviewSession) {
            traceStep([&] { m_webviewSession->finish(); });
            m_webviewSession.reset();
        }
        platform::ReportingClient *client = reporter();
        if (!client)
            co_return;
        // The session and its span fail separately: a session that cannot be set up is dropped and
        // ends the work here, while a failed span below leaves the session running.
        try {
            m_webviewSession
                = client->startTransaction(QLatin1String(kWebviewSessionName), QLatin1String(kWebviewSessionOperation));
            m_webviewSession->setData(QStringLiteral("session_type"), QStringLiteral("webview"));
            m_webviewSession->setData(QStringLiteral("webview_page"), url);
            m_webviewSession->setData(QStringLiteral("timestamp"), localTimestamp());
        } catch (const std::exception &e) {
            PagoraLog::debug(QStringLiteral("webview session failed: ") + QString::fromUtf8(e.what()));
            m_webviewSession.reset();
        }
        if (!m_webviewSession)
            co_return;
        try {
            m_webviewNavigationSpan = m_webviewSession->startChild(QLatin1String(kWebviewNavigationOperation), url);
            m_webviewNavigationSpan->setData(QStringLiteral("webview_page"), url);
            m_webviewNavigationSpan->setData(QStringLiteral("navigation_type"), QStringLiteral("webview"));
            m_webviewNavigationSpan->setData(QStringLiteral("timestamp"), localTimestamp());
        } catch (const std::exception &e) {
            PagoraLog::debug(QStringLiteral("webview navigation span failed: ") + QString::fromUtf8(e.what()));
            m_webviewNavigationSpan.reset();
        }
    } catch (const std::exception &e) {
        PagoraLog::debug(QStringLiteral("startWebviewNavigation failed: ") + QString::fromUtf8(e.what()));
    }
}

void RouteNotifier::finishWebviewNavigation()
{
    // Returning when there is no span makes repeated calls harmless.
    if (!m_webviewNavigationSpan)
        return;
    traceStep([&] { m_webviewNavigationSpan->finish(); });
    m_webviewNavigationSpan.reset();
}

void RouteNotifier::finishWebviewSession()
{
    if (!m_webviewSession)
        return;
    // The child ends before its parent. A span exists only alongside a session, so the early
    // return above cannot leave one open.
    finishWebviewNavigation();
    traceStep([&] { m_webviewSession->finish(); });
    m_webviewSession.reset();
}

} // namespace tindral::shell
