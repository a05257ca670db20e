#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <utility>

namespace tindral::shell {

// A coroutine frame with one owner. QCoro 0.8 cannot cancel a task: a task dropped while it waits
// lives on until what it waits for arrives, and for good when that never comes. Dropping an
// OwnedTask that still waits destroys its frame where it waits, with its locals (the timer it
// waits on, the reply it holds). So what is held here waits only on things its own frame holds
// (no callback left elsewhere would resume it), and its owner never drops it from inside it.
class OwnedTask final
{
public:
    OwnedTask() = default;
    explicit OwnedTask(QCoro::Task<void> task)
        : m_task(std::move(task))
        , m_frame(frameOf(m_task))
    {
    }
    OwnedTask(OwnedTask &&other) noexcept
        : m_task(std::move(other.m_task))
        , m_frame(std::exchange(other.m_frame, {}))
    {
    }
    OwnedTask &operator=(OwnedTask &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_task = std::move(other.m_task);
            m_frame = std::exchange(other.m_frame, {});
        }
        return *this;
    }
    OwnedTask(const OwnedTask &) = delete;
    OwnedTask &operator=(const OwnedTask &) = delete;
    ~OwnedTask() { reset(); }

    // What the owner awaits.
    [[nodiscard]] QCoro::Task<void> &task() { return m_task; }

    // Lets go without destroying anything: the frame frees itself when it finishes. For a
    // coroutine that may be running now.
    void release() noexcept
    {
        m_frame = {};
        m_task = QCoro::Task<void>();
    }

    // Destroys the frame when it still waits.
    void reset() noexcept
    {
        const std::coroutine_handle<> frame = std::exchange(m_frame, {});
        const bool waiting = frame && !frame.done();
        // Dropping the task first marks the frame as ownerless: a finished frame is then freed by
        // QCoro, and a waiting one is left to us alone.
        m_task = QCoro::Task<void>();
        if (waiting)
            frame.destroy();
    }

private:
    static std::coroutine_handle<> frameOf(const QCoro::Task<void> &task)
    {
        using Promise = QCoro::detail::TaskPromise<void>;
        // The task's awaiter is the one place that hands out the frame's handle.
        struct Reach : QCoro::detail::TaskAwaiterBase<Promise>
        {
            static std::coroutine_handle<> of(const QCoro::detail::TaskAwaiterBase<Promise> &awaiter)
            {
                return awaiter.*(&Reach::mAwaitedCoroutine);
            }
        };
        return Reach::of(task.operator co_await());
    }

    QCoro::Task<void> m_task;
    std::coroutine_handle<> m_frame;
};

} // namespace tindral::shell
