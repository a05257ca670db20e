#include "app/single_instance.h"

#include "platform/link_source.h"
#include "service/container/container.h"
#include "service/log/pagora_log.h"
#include "shell/links/link_source_provider.h"
#include "shell/startup/app_startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tindral::app {
namespace {

constexpr auto kSocketName = "tindral-links";
constexpr std::chrono::milliseconds kStartLockPoll{50};

// A socket file of another user is never written to: it could be waiting to collect links.
bool ownedSocket(const QByteArray &path)
{
    struct stat info
    { };
    return ::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

// A connected descriptor when a client of this user answers on `path`, else -1.
int connectToRunning(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path) || !ownedSocket(path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        // Nobody listens: a socket file left behind by a client that ended.
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString singleInstanceName()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo folder(QFile::decodeName(runtime));
        if (folder.isDir() && folder.ownerId() == ::getuid())
            return folder.absoluteFilePath() + u'/' + QLatin1String(kSocketName);
    }
    return QDir::tempPath() + u'/' + QLatin1String(kSocketName) + u'-' + QString::number(::getuid());
}

StartLock::StartLock(const QString &name)
{
    // The kernel drops the lock with the process, so one that ended never blocks a start.
    const QByteArray path = QFile::encodeName(name) + ".lock";
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    struct stat info
    { };
    // Another user's file in a shared folder: waiting on it would let them hold this start.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + kStartLockWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(kStartLockPoll);
    }
    m_fd = fd;
}

StartLock::~StartLock() { release(); }

void StartLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool forwardToRunningInstance(const QString &name, const std::optional<QString> &link)
{
    const int fd = connectToRunning(QFile::encodeName(name));
    if (fd < 0)
        return false;
    if (link && link->size() < kMaxLinkMessageBytes)
        writeAll(fd, link->toUtf8() + '\n');
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return true;
}

void installSingleInstance(shell::AppStartup &startup, const QString &name, std::optional<QString> launchLink,
                           std::unique_ptr<StartLock> held)
{
    auto &links = startup.container().read<platform::LinkSource>();
    links.setLaunchLink(std::move(launchLink));
    // Once the application object exists, before the views and the splash.
    startup.addRegistration([name, &links, lock = std::shared_ptr<StartLock>(std::move(held))](Container &container) {
        container.put(std::make_unique<LinkServer>(links)).listen(name);
        // A later start now finds this client answering.
        if (lock)
            lock->release();
    });
}

LinkServer::LinkServer(platform::LinkSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &LinkServer::accept);
}

LinkServer::~LinkServer() = default;

bool LinkServer::listen(const QString &name)
{
    // With owner-only access Qt renames its socket into place over whatever has the name, a
    // live socket included: a client that answers keeps it.
    if (const int fd = connectToRunning(QFile::encodeName(name)); fd >= 0) {
        ::close(fd);
        PagoraLog::info(u"\nlink server: not listening: another client answers"_s);
        return false;
    }
    if (m_server->listen(name))
        return true;
    // Nobody answered just now, so the file is one left by a client that ended.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(name);
        if (m_server->listen(name))
            return true;
    }
    PagoraLog::info(u"\nlink server: not listening: "_s + m_server->errorString());
    return false;
}

void LinkServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A sender that closes without a line break has still sent its one line.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LinkServer::read(QLocalSocket *socket)
{
    const auto found = m_pending.find(socket);
    if (found == m_pending.end())
        return;
    QByteArray &buffer = found.value();
    buffer += socket->read(kMaxLinkMessageBytes + 1 - buffer.size());
    if (buffer.contains('\n') || buffer.size() > kMaxLinkMessageBytes)
        finish(socket);
}

void LinkServer::finish(QLocalSocket *socket)
{
    const auto found = m_pending.find(socket);
    if (found == m_pending.end())
        return;
    QByteArray buffer = found.value();
    if (!buffer.contains('\n') && buffer.size() <= kMaxLinkMessageBytes)
        buffer += socket->read(kMaxLinkMessageBytes + 1 - buffer.size());
    m_pending.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();

    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() > kMaxLinkMessageBytes) {
        PagoraLog::info(u"\nlink server: message dropped (too long)"_s);
        return;
    }
    buffer.truncate(end < 0 ? buffer.size() : end);
    if (buffer.isEmpty()) {
        PagoraLog::info(u"\nlink server: a later start without a link"_s);
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = utf8(buffer);
    if (utf8.hasError() || std::any_of(line.begin(), line.end(), isControl) || !platform::isClientLink(line)
        || !QUrl(line, QUrl::StrictMode).isValid()) {
        // The text itself may be anything, a session included: only that it was dropped.
        PagoraLog::info(u"\nlink server: message dropped (not a link of the client)"_s);
        return;
    }
    PagoraLog::info(u"\nlink server: a link arrived"_s);
    m_source.deliver(line);
}

} // namespace tindral::app
