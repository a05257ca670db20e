#pragma once

// A clock that moves only when the test says so: waits started on it end once advance() has
// passed their deadline. Hand wait() to code that takes an injectable delay.

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

namespace tindral::test {

class ManualClock final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Ends every wait still running, as time going on would: a coroutine left suspended on a
    // clock that is gone would never finish, and its frame would never be freed.
    ~ManualClock() override;

    [[nodiscard]] std::chrono::milliseconds now() const { return m_now; }
    [[nodiscard]] int waiting() const { return m_waiting; }

    QCoro::Task<void> wait(std::chrono::milliseconds duration);
    // Moves the clock on; every wait whose deadline has passed has ended when it returns.
    void advance(std::chrono::milliseconds step);

Q_SIGNALS:
    void advanced();

private:
    std::chrono::milliseconds m_now{0};
    int m_waiting = 0;
    bool m_released = false;
};

} // namespace tindral::test
