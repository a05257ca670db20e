// The running client's side of the link socket: a second client never takes the socket from one
// that answers on it, and a socket file left by a client that ended is replaced.

#include "app/single_instance.h"
#include "platform/link_source.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tindral;
using namespace Qt::StringLiterals;

namespace {

const QString kLink = u"tindralpcviewer://login/eA=="_s;

// A socket file as a client that ended without removing it leaves it: bound, never listened on.
bool leaveStaleSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

class TestLinkServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondServerLeavesTheLiveSocket()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(u"tindral-links"_s);
        platform::LinkSource firstLinks;
        platform::LinkSource secondLinks;
        app::LinkServer first(firstLinks);
        app::LinkServer second(secondLinks);
        QSignalSpy firstHeard(&firstLinks, &platform::LinkSource::linkReceived);
        QSignalSpy secondHeard(&secondLinks, &platform::LinkSource::linkReceived);

        QVERIFY(first.listen(path));
        QVERIFY(!second.listen(path));

        QVERIFY(app::forwardToRunningInstance(path, kLink));
        QTRY_COMPARE_WITH_TIMEOUT(firstHeard.size(), 1, 10000);
        QCOMPARE(firstHeard.first().first().toString(), kLink);
        QCOMPARE(secondHeard.size(), 0);
    }

    void socketOfAnEndedClientIsReplaced()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(u"tindral-links"_s);
        QVERIFY(leaveStaleSocket(path));
        QVERIFY(!app::forwardToRunningInstance(path, kLink));

        platform::LinkSource links;
        app::LinkServer server(links);
        QSignalSpy heard(&links, &platform::LinkSource::linkReceived);
        QVERIFY(server.listen(path));

        QVERIFY(app::forwardToRunningInstance(path, kLink));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 10000);
    }
};

QTEST_GUILESS_MAIN(TestLinkServer)
#include "tst_link_server.moc"
