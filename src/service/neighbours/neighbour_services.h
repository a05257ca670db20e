#pragma once

// What the data layer needs of the subsystems above it. Each higher subsystem registers its
// implementation in the container at start-up; tests register recording fakes.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tindral {

// The member session (login state holder).
class SessionLogout
{
public:
    virtual ~SessionLogout() = default;
    // With isExpiry the downloaded books stay and the member is recorded as expired.
    virtual QCoro::Task<void> logout(bool isExpiry) = 0;
};

// Member information refresh; never fails to its caller.
class MemberInfoRefresh
{
public:
    virtual ~MemberInfoRefresh() = default;
    virtual QCoro::Task<void> getMemberInfo() = 0;
};

// Library and last-read refresh; never fail to their caller.
class LibraryStateRefresh
{
public:
    virtual ~LibraryStateRefresh() = default;
    virtual QCoro::Task<void> libraryLastBookReadRead() = 0;
    virtual QCoro::Task<void> getLibraryInfo() = 0;
    // Logout: the shelf's library header and the last-read book are discarded; the next
    // reader starts from none.
    virtual void reset() = 0;
    // Whether the last-read book held now is an episode.
    [[nodiscard]] virtual bool lastReadIsEpisode() const = 0;
};

// Posts a crash report of a failed download or check; never fails to its caller.
class CrashLogSender
{
public:
    virtual ~CrashLogSender() = default;
    virtual void sendCrashLog(const QString &bookId, const QString &message, const QString &stateCode,
                              const QString &error, const QString &stackTrace)
        = 0;
};

// The one overlay over the main window (session-expired notice). A second request while one
// is shown is ignored.
class DialogOverlay
{
public:
    virtual ~DialogOverlay() = default;
    virtual QCoro::Task<void> showDialogOverlay(std::function<void()> onConfirm) = 0;
};

// "host:port" of the system HTTP proxy the REST client goes through, or none for direct
// connections. The shared HTTP client is rebuilt when it changes.
class ProxyServerState final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const std::optional<QString> &value() const { return m_value; }
    void setValue(const std::optional<QString> &value)
    {
        if (setIfChanged(m_value, value))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

// Created empty (direct connections) on first read; the viewer subsystem sets its value.
template<>
struct Provider<ProxyServerState> : DefaultProvider<ProxyServerState>
{
};

} // namespace tindral
