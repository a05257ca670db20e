#include "service/http/retry_timer.h"

namespace tindral {

QtRetryTimer::QtRetryTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The callback may start the timer again: take it out first.
        auto fire = std::move(m_fire);
        m_fire = nullptr;
        if (fire)
            fire();
    });
}

void QtRetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delay);
}

void QtRetryTimer::cancel()
{
    m_timer.stop();
    m_fire = nullptr;
}

} // namespace tindral
