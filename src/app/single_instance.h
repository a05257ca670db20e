#pragma once

// One client per member session on this computer: a later start hands its link to the running
// client over a local socket of the user's own and ends.

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tindral::platform {
class LinkSource;
}
namespace tindral::shell {
class AppStartup;
}

namespace tindral::app {

// A message is one link: far below this; anything longer is not ours.
inline constexpr qsizetype kMaxLinkMessageBytes = 8 * 1024;

// The socket of this user's running client: in the user's runtime folder, else in the temporary
// folder under a name with the user's id.
[[nodiscard]] QString singleInstanceName();

// How long a start waits for another start of the same user to be answering on its socket:
// start-up runs the network probe (up to 10 s) before it listens.
inline constexpr std::chrono::seconds kStartLockWait{30};

// Held by a start from its look for a running client until it answers on `name` itself (or
// ends), so that two starts at one moment cannot both find nobody and both stay. Past
// kStartLockWait, or where the lock file is not this user's own, the start goes on without it.
class StartLock final
{
public:
    explicit StartLock(const QString &name);
    ~StartLock();
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

    void release();

private:
    int m_fd = -1;
};

// Before the application object exists: true when a client of this user answers on `name`; it
// has then been sent `link` (when there is one) and this process has nothing more to do.
[[nodiscard]] bool forwardToRunningInstance(const QString &name, const std::optional<QString> &link);

// Makes `startup`'s client the one that answers on `name`: its link source holds the launch link
// and hears every link a later start forwards. `held` is released once the client listens.
void installSingleInstance(shell::AppStartup &startup, const QString &name, std::optional<QString> launchLink,
                           std::unique_ptr<StartLock> held = nullptr);

// The running client's side: one line per connection, at most kMaxLinkMessageBytes, and only a
// link in one of the client's schemes reaches the link source; anything else is dropped.
class LinkServer final : public QObject
{
    Q_OBJECT
public:
    explicit LinkServer(platform::LinkSource &source, QObject *parent = nullptr);
    ~LinkServer() override;

    // Owner-only. Never over a client that answers on `name`; a file left by one that is gone
    // is replaced.
    bool listen(const QString &name);

private:
    void accept();
    void read(QLocalSocket *socket);
    void finish(QLocalSocket *socket);

    platform::LinkSource &m_source;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
};

} // namespace tindral::app
