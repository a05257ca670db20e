#pragma once

// Process-wide flags of the shell, each a state holder created at its first read.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"

#include <QObject>

#include <memory>

namespace tindral::shell {

// A boolean state that tells its watchers only when the value really changes.
class BoolState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (setIfChanged(m_value, value))
            Q_EMIT changed(m_value);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value = false;
};

// `initializationProvider`: set once the splash sequence has ended; the router keeps the member on
// the splash screen until then.
class InitializationState final : public BoolState
{
    Q_OBJECT
public:
    using BoolState::BoolState;
};

// `loginProvider`: true once the login sequence has finished, false after a logout.
class LoginState final : public BoolState
{
    Q_OBJECT
public:
    using BoolState::BoolState;
};

// `fullScreenProvider`: true while a page's video plays in full screen.
class FullScreenState final : public BoolState
{
    Q_OBJECT
public:
    using BoolState::BoolState;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::InitializationState> : DefaultProvider<shell::InitializationState>
{
};
template<>
struct Provider<shell::LoginState> : DefaultProvider<shell::LoginState>
{
};
template<>
struct Provider<shell::FullScreenState> : DefaultProvider<shell::FullScreenState>
{
};
} // namespace tindral
