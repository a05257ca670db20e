#pragma once

#include "platform/connectivity_monitor.h"
#include "service/container/container.h"
#include "service/http/network_state.h"
#include "service/http/retry_timer.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tindral {

// The process-wide network state (connected at creation). Follows the platform's connectivity
// monitor, re-subscribes when its stream fails (three times in a row at most, after 2, 4 and
// 6 s), refreshes the member and library state when the connection comes back, and is marked
// service-unavailable by the request interceptor on HTTP 503.
class NetworkStateNotifier final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 3;
    static constexpr std::chrono::seconds kRetryStep{2}; // retry n waits n times this

    NetworkStateNotifier(Container &container, platform::ConnectivityMonitor &monitor,
                         std::unique_ptr<RetryTimer> retryTimer = std::make_unique<QtRetryTimer>(),
                         QObject *parent = nullptr);
    ~NetworkStateNotifier() override;

    [[nodiscard]] NetworkState state() const { return m_state; }
    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] bool isListening() const { return m_subscription != nullptr; }

    // The start-up check: the current result, offline or not. The state itself follows a
    // moment later through the listener.
    [[nodiscard]] QCoro::Task<NetworkState> initSet();
    void setServiceUnavailable();
    // Takes a fresh reading of the platform's connectivity and applies it as the stream's
    // listener does, for a member who asks to try again. Throws when the reading fails.
    QCoro::Task<void> refreshFromPlatform();
    // Ends the subscription and any pending retry.
    void dispose();

Q_SIGNALS:
    void stateChanged(tindral::NetworkState state);

private:
    void startListening();
    void subscribe();
    void listener();
    QCoro::Task<void> applyCurrentResult();
    void onStreamError(const QString &error);
    void retryListening();
    void scheduleRetry();
    void refreshMemberData();
    void setState(NetworkState state);

    Container &m_container;
    platform::ConnectivityMonitor &m_monitor;
    std::unique_ptr<RetryTimer> m_retryTimer;
    std::unique_ptr<platform::ConnectivitySubscription> m_subscription;
    std::optional<platform::ConnectivityResult> m_lastDelivered;
    NetworkState m_state = NetworkState::connected;
    int m_retryCount = 0;
};

// Offline when every entry is "none"; an empty result is offline too.
[[nodiscard]] bool isOffline(const platform::ConnectivityResult &result);

template<>
struct Provider<NetworkStateNotifier>
{
    // Uses the monitor registered in the container, or the platform's own.
    static std::unique_ptr<NetworkStateNotifier> create(Container &container);
};

} // namespace tindral
