#include "support/manual_clock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

namespace tindral::test {

QCoro::Task<void> ManualClock::wait(std::chrono::milliseconds duration)
{
    const auto deadline = m_now + duration;
    QPointer<ManualClock> self = this;
    ++m_waiting;
    while (self && !self->m_released && self->m_now < deadline)
        co_await qCoro(self.data(), &ManualClock::advanced);
    if (self)
        --self->m_waiting;
}

ManualClock::~ManualClock()
{
    m_released = true;
    Q_EMIT advanced();
    // Only the waits' own resumptions: other queued calls must not run inside a destructor.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    m_now += step;
    Q_EMIT advanced();
    // Awaited signals resume through queued calls: deliver them, so that the waits that ended
    // have run on by the time this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace tindral::test
