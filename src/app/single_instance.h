#pragma once

// One client per member session on this computer: a later start hands its link to the running
// client over a local socket of the user's own and ends.

#include <QHash>
#include <QObject>
#include <QString>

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

// Before the application object exists: true when a client of this user answers on `name`; it
// has then been sent `link` (when there is one) and this process has nothing more to do.
[[nodiscard]] bool forwardToRunningInstance(const QString &name, const std::optional<QString> &link);

// Makes `startup`'s client the one that answers on `name`: its link source holds the launch link
// and hears every link a later start forwards.
void installSingleInstance(shell::AppStartup &startup, const QString &name, std::optional<QString> launchLink);

// The running client's side: one line per connection, at most kMaxLinkMessageBytes, and only a
// link in one of the client's schemes reaches the link source; anything else is dropped.
class LinkServer final : public QObject
{
    Q_OBJECT
public:
    explicit LinkServer(platform::LinkSource &source, QObject *parent = nullptr);
    ~LinkServer() override;

    // Owner-only; a socket file left by a client that is gone is replaced.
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
