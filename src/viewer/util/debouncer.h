#pragma once

// Delivers a value once it has stood for the interval without being replaced. Setting the value
// it already holds does nothing; a burst of settings delivers only the last one.
//
//   Debouncer<int> tag(std::chrono::seconds(1), 0, [](const int &v) { … });
//   tag.setValue(1); tag.setValue(2);   // one second later: the listener sees 2
//
// The wait is injectable (a manual clock in tests); without one, a timer of its own that ends
// with it. Destroying the debouncer drops what it still holds: a wait that ends afterwards
// delivers nothing.

#include "service/util/detached.h"
#include "service/util/owned_delays.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tindral::viewer {

using DelayFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

template<class T>
class Debouncer final
{
public:
    using Listener = std::function<void(const T &)>;

    Debouncer(std::chrono::milliseconds interval, T initial, Listener listener, DelayFunction delay = {})
        : m_interval(interval)
        , m_state(std::make_shared<State>())
    {
        if (delay) {
            m_delay = std::move(delay);
        } else {
            m_ownDelays = std::make_unique<OwnedDelays>();
            m_delay = [delays = m_ownDelays.get()](std::chrono::milliseconds d) { return delays->wait(d); };
        }
        m_state->value = std::move(initial);
        m_state->listener = std::move(listener);
    }
    ~Debouncer()
    {
        m_state->alive = false;
        m_ownDelays.reset(); // its waits end now and find the state dropped
    }
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void setValue(const T &value)
    {
        if (value == m_state->value)
            return;
        m_state->value = value;
        const quint64 generation = ++m_state->generation;
        m_state->pending = true;
        // Not awaited: the task runs on by itself, holding the state it needs.
        runDetached(deliverAfter(m_state, m_delay, m_interval, generation), QStringLiteral("debounced value"));
    }

    [[nodiscard]] const T &value() const { return m_state->value; }
    // A value set and not delivered yet.
    [[nodiscard]] bool isPending() const { return m_state->pending; }

private:
    struct State
    {
        T value{};
        Listener listener;
        quint64 generation = 0;
        bool pending = false;
        bool alive = true;
    };

    // A free function, so that nothing it uses lives in a lambda that may go before it resumes.
    static QCoro::Task<void> deliverAfter(std::shared_ptr<State> state, DelayFunction delay,
                                          std::chrono::milliseconds interval, quint64 generation)
    {
        QCoro::Task<void> waiting = delay(interval);
        co_await std::move(waiting);
        if (!state->alive || state->generation != generation)
            co_return;
        state->pending = false;
        const Listener listener = state->listener; // the listener may destroy the debouncer
        listener(state->value);
    }

    std::chrono::milliseconds m_interval;
    std::unique_ptr<OwnedDelays> m_ownDelays;
    DelayFunction m_delay;
    std::shared_ptr<State> m_state;
};

} // namespace tindral::viewer
