#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace tindral {

// One pending one-shot callback at a time: starting again replaces the pending one. Tests
// substitute a manual timer to fire it without waiting.
class RetryTimer
{
public:
    virtual ~RetryTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

class QtRetryTimer final : public RetryTimer
{
public:
    QtRetryTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel() override;
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace tindral
