#include "support/service_fakes.h"

#include <stdexcept>

namespace tindral::test {

QCoro::Task<void> RecordingLogout::logout(bool isExpiry)
{
    calls.append(isExpiry);
    co_return;
}

QCoro::Task<void> RecordingOverlay::showDialogOverlay(std::function<void()> onConfirm)
{
    if (m_onConfirm) {
        ++ignored;
        co_return;
    }
    ++shown;
    // A non-empty function is what marks the overlay as shown, so a request without an action
    // stores a no-op.
    m_onConfirm = onConfirm ? std::move(onConfirm) : [] {};
    co_return;
}

void RecordingOverlay::confirm()
{
    // Emptied before the action runs, so the action can show another overlay without it being
    // ignored or wiped afterwards.
    auto action = std::move(m_onConfirm);
    m_onConfirm = nullptr;
    if (action)
        action();
}

QCoro::Task<void> RecordingRefresh::libraryLastBookReadRead()
{
    calls << QStringLiteral("libraryLastBookReadRead");
    co_return;
}

QCoro::Task<void> RecordingRefresh::getLibraryInfo()
{
    calls << QStringLiteral("getLibraryInfo");
    co_return;
}

QCoro::Task<void> RecordingRefresh::getMemberInfo()
{
    calls << QStringLiteral("getMemberInfo");
    co_return;
}

struct FakeConnectivityMonitor::Live final : platform::ConnectivitySubscription
{
    Live(FakeConnectivityMonitor &monitor, DataHandler data, ErrorHandler error)
        : monitor(monitor)
        , onData(std::move(data))
        , onError(std::move(error))
    {
        monitor.m_live = this;
    }
    ~Live() override
    {
        // A newer subscription may have taken the slot; ending the older one must not detach it.
        // The monitor has to outlive its subscriptions.
        if (monitor.m_live == this)
            monitor.m_live = nullptr;
    }
    FakeConnectivityMonitor &monitor;
    DataHandler onData;
    ErrorHandler onError;
};

QCoro::Task<platform::ConnectivityResult> FakeConnectivityMonitor::checkConnectivity()
{
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return.
    co_return platform::ConnectivityResult(current);
}

std::unique_ptr<platform::ConnectivitySubscription> FakeConnectivityMonitor::subscribe(DataHandler onData,
                                                                                       ErrorHandler onError)
{
    ++subscribeCalls;
    // With 2 left, two calls throw and the third subscribes, leaving subscribeCalls at 3.
    if (subscribeFailuresLeft > 0) {
        --subscribeFailuresLeft;
        throw std::runtime_error("connectivity service unavailable");
    }
    return std::make_unique<Live>(*this, std::move(onData), std::move(onError));
}

void FakeConnectivityMonitor::change(const platform::ConnectivityResult &result)
{
    // Stored first, so a check made inside the handler sees the new result, and kept even without
    // a subscriber.
    current = result;
    if (m_live)
        m_live->onData(result);
}

void FakeConnectivityMonitor::failStream(const QString &error)
{
    if (m_live)
        m_live->onError(error);
}

void ManualRetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    delays.append(delay);
    m_fire = std::move(fire);
}

void ManualRetryTimer::fire()
{
    // Cleared first, so an action that calls start() again keeps its new callback.
    auto action = std::move(m_fire);
    m_fire = nullptr;
    if (action)
        action();
}

RetryDelay recordingDelay(std::shared_ptr<RecordedDelays> record)
{
    return [record](std::chrono::milliseconds wait) -> QCoro::Task<void> {
        // Appended before `during` runs, which can therefore read the current wait as the last
        // entry.
        record->waits.append(wait);
        if (record->during)
            record->during();
        co_return;
    };
}

} // namespace tindral::test
