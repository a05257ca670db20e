/*
 * Tracks whether the service can be reached and signals each change of state. Events from the
 * connectivity monitor serve only as a trigger: each one that passes the duplicate check starts a
 * fresh checkConnectivity(), and that answer sets the state. A subscription that fails to start or
 * reports an error is retried after growing delays, up to a limit. Becoming connected from another
 * state also starts the library and member refreshes, provided there is a session.
 */
#include "service/http/network_state_notifier.h"

#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "service/util/detached.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace tindral {

bool isOffline(const platform::ConnectivityResult &result)
{
    // True for an empty result as well, so no reported connection counts as offline. A single kind
    // other than none is enough to be online.
    return std::ranges::all_of(result,
                               [](platform::ConnectionKind kind) { return kind == platform::ConnectionKind::none; });
}

NetworkStateNotifier::NetworkStateNotifier(Container &container, platform::ConnectivityMonitor &monitor,
                                           std::unique_ptr<RetryTimer> retryTimer, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_monitor(monitor)
    , m_retryTimer(std::move(retryTimer))
{
    startListening();
}

NetworkStateNotifier::~NetworkStateNotifier() { dispose(); }

void NetworkStateNotifier::dispose()
{
    // Stops both sources of later callbacks. The pending retry captures a plain this, so it must
    // not fire once the notifier is gone.
    m_subscription.reset();
    m_retryTimer->cancel();
}

void NetworkStateNotifier::setState(NetworkState state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that reads the state already sees the new one.
    m_state = state;
    Q_EMIT stateChanged(state);
}

void NetworkStateNotifier::subscribe()
{
    // A fresh stream: the first result always passes, later ones only when they differ.
    m_lastDelivered.reset();
    QPointer<NetworkStateNotifier> guard(this);
    m_subscription = m_monitor.subscribe(
        [guard](const platform::ConnectivityResult &result) {
            // The guard turns null when the notifier is destroyed, which makes a late delivery
            // harmless. A repeated result stops here and causes no new platform check.
            if (!guard || guard->m_lastDelivered == result)
                return;
            guard->m_lastDelivered = result;
            guard->listener();
        },
        [guard](const QString &error) {
            if (guard)
                guard->onStreamError(error);
        });
}

void NetworkStateNotifier::startListening()
{
    try {
        subscribe();
        m_retryCount = 0;
        PagoraLog::debug(QStringLiteral("Connectivity listener started successfully"));
    } catch (const std::exception &) {
        retryListening();
    }
}

void NetworkStateNotifier::onStreamError(const QString &error)
{
    PagoraLog::error(QStringLiteral("Network state provider error"), {.error = error});
    retryListening();
}

void NetworkStateNotifier::retryListening()
{
    // Failed starts, stream errors and failed retries all end up here and share one count. Only a
    // subscription that succeeds resets it, so once the limit is reached, further errors schedule
    // nothing.
    if (m_retryCount >= kMaxRetries) {
        PagoraLog::debug(
            QStringLiteral("Max retries reached (%1/%1), connectivity listener failed permanently").arg(kMaxRetries));
        return;
    }
    scheduleRetry();
}

void NetworkStateNotifier::scheduleRetry()
{
    const int attempt = ++m_retryCount;
    // The wait grows linearly: one step before the first retry, two before the second, three
    // before the third.
    const auto delay = kRetryStep * attempt;
    PagoraLog::debug(QStringLiteral("Retrying connectivity listener... (%1/%2) in %3s")
                         .arg(attempt)
                         .arg(kMaxRetries)
                         .arg(delay.count()));
    // Cancelling first leaves at most one retry pending when errors follow each other quickly.
    m_retryTimer->cancel();
    m_retryTimer->start(delay, [this] {
        try {
            // The old subscription goes before the new one is made, so the two never deliver side
            // by side. If subscribe() throws, none is held until a later retry succeeds.
            m_subscription.reset();
            subscribe();
            m_retryCount = 0;
            PagoraLog::debug(QStringLiteral("Connectivity listener recovered on retry %1").arg(m_retryCount));
        } catch (const std::exception &e) {
            PagoraLog::debug(QStringLiteral("Retry %1 failed: %2").arg(m_retryCount).arg(QString::fromUtf8(e.what())));
            retryListening();
        }
    });
}

void NetworkStateNotifier::listener()
{
    // The monitor's callback cannot await, so the check runs detached.
    runDetached(applyCurrentResult(), QStringLiteral("networkStateProvider listener"));
}

QCoro::Task<void> NetworkStateNotifier::refreshFromPlatform()
{
    QCoro::Task<void> applying = applyCurrentResult();
    co_await std::move(applying);
}

QCoro::Task<void> NetworkStateNotifier::applyCurrentResult()
{
    // The notifier may be destroyed while the check is suspended, so no member may be touched
    // after the co_await until the guard has been tested.
    QPointer<NetworkStateNotifier> guard(this);
    const platform::ConnectivityResult result = co_await m_monitor.checkConnectivity();
    if (!guard)
        co_return;
    if (isOffline(result)) {
        setState(NetworkState::disconnected);
        PagoraLog::debug(QStringLiteral("networkStateProvider state disconnected @@@"));
        co_return;
    }
    // serviceUnavailable passes this test too, so an online result clears it and refreshes the
    // data. When already connected, neither a signal nor a refresh follows.
    if (m_state != NetworkState::connected) {
        setState(NetworkState::connected);
        PagoraLog::debug(QStringLiteral("networkStateProvider state connected !!!"));
        refreshMemberData();
    }
    PagoraLog::debug(QStringLiteral("networkStateProvider state connected ###"));
}

void NetworkStateNotifier::refreshMemberData()
{
    const SessionPreferences *prefs = m_container.find<SessionPreferences>();
    const std::optional<QString> session = prefs ? prefs->getSessionId() : std::nullopt;
    // Missing preferences, no session id and an empty one are treated alike: nothing is refreshed.
    if (!session || session->isEmpty())
        return;
    // Started in this order, none awaited; each handles its own failures.
    if (auto *library = m_container.find<LibraryStateRefresh>()) {
        runDetached(library->libraryLastBookReadRead(), QStringLiteral("libraryLastBookReadRead"));
        runDetached(library->getLibraryInfo(), QStringLiteral("getLibraryInfo"));
    } else {
        PagoraLog::info(QStringLiteral("refreshMemberData: no library state registered, library refresh skipped"));
    }
    if (auto *member = m_container.find<MemberInfoRefresh>())
        runDetached(member->getMemberInfo(), QStringLiteral("getMemberInfo"));
    else
        PagoraLog::info(QStringLiteral("refreshMemberData: no member state registered, member refresh skipped"));
}

QCoro::Task<NetworkState> NetworkStateNotifier::initSet()
{
    QPointer<NetworkStateNotifier> guard(this);
    const platform::ConnectivityResult result = co_await m_monitor.checkConnectivity();
    PagoraLog::debug(QStringLiteral("initSet"));
    // Starts a second, detached check that updates the stored state. The value returned below
    // comes from the first check alone, so it is valid even if the notifier is gone, and it is
    // never serviceUnavailable.
    if (guard)
        listener();
    co_return isOffline(result) ? NetworkState::disconnected : NetworkState::connected;
}

// Set from outside rather than by a platform check; the next completed check replaces it with
// connected or disconnected.
void NetworkStateNotifier::setServiceUnavailable() { setState(NetworkState::serviceUnavailable); }

std::unique_ptr<NetworkStateNotifier> Provider<NetworkStateNotifier>::create(Container &container)
{
    platform::ConnectivityMonitor *monitor = container.find<platform::ConnectivityMonitor>();
    // A monitor already registered is reused; otherwise the container takes ownership of a new
    // one. The notifier keeps only a reference, so the monitor must outlive it.
    if (!monitor)
        monitor = &container.put<platform::ConnectivityMonitor>(std::make_unique<platform::QtConnectivityMonitor>());
    return std::make_unique<NetworkStateNotifier>(container, *monitor);
}

} // namespace tindral
