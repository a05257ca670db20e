#include "local_server_fixture.h"

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tindral;
using namespace tindral::viewer;

namespace {

// Holds a loopback port the way another program would: listening, optionally open to sharing.
class PortOccupant
{
public:
    PortOccupant(int port, bool reusePort)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (reusePort)
            ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_fd, 4) == 0;
    }
    ~PortOccupant() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    [[nodiscard]] bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

bool serves(const test::ServerHarness &server, PortKey key)
{
    const httplib::Result result = server.get(key, key == PortKey::local ? "/userInfoUpdate" : "/");
    return result && result->status == 200;
}

bool refusesConnections(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    return !client.Get("/");
}

bool anyCrashEventContains(const test::RecordingCrashReporter &reporter, const QString &text)
{
    for (const test::CrashEvent &event : reporter.events) {
        if (event.text.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestLocalServerWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startReportsRunningAndItsPorts()
    {
        const PortPlan plan = test::freeStartPorts();
        test::ServerHarness server({.ports = plan});
        QCOMPARE(server.notifier->serverState(), ServerState::killed);
        QVERIFY(!server.notifier->hasWorker());

        QVERIFY(server.start());
        QCOMPARE(server.notifier->serverState(), ServerState::running);
        QVERIFY(server.notifier->hasWorker());
        QVERIFY(server.notifier->hasCommandPort());
        QCOMPARE(server.notifier->ports(), plan.startPorts());
        for (const PortKey key : kAllPortKeys)
            QVERIFY2(serves(server, key), qPrintable(portKeyName(key)));
    }

    void startWhileRunningReturnsAtOnce()
    {
        test::ServerHarness server({.ports = test::anyPorts()});
        QStringList installs;
        server.notifier->setReaderInstaller([&installs]() -> QCoro::Task<void> {
            installs << QStringLiteral("checked");
            co_return;
        });
        QVERIFY(server.start());
        QThread *worker = server.notifier->workerThread();
        const ServerPorts ports = server.notifier->ports();
        QVERIFY(server.start());
        QCOMPARE(server.notifier->workerThread(), worker);
        QCOMPARE(server.notifier->ports(), ports);
        // The readers are checked on every start, also when the server already runs.
        QCOMPARE(installs, (QStringList{u"checked"_qs, u"checked"_qs}));
    }

    void busyStartPortMovesToFallback_data()
    {
        QTest::addColumn<int>("port"); // PortKey
        QTest::addColumn<bool>("sharingOccupant");

        QTest::newRow("api port") << int(PortKey::local) << false;
        QTest::newRow("api port held open to sharing") << int(PortKey::local) << true;
        QTest::newRow("story port") << int(PortKey::story) << false;
        QTest::newRow("pdf port held open to sharing") << int(PortKey::pdf) << true;
    }

    void busyStartPortMovesToFallback()
    {
        QFETCH(int, port);
        QFETCH(bool, sharingOccupant);
        const PortKey key = PortKey(port);
        PortPlan plan = test::freeStartPorts();
        const PortOccupant occupant(plan.rule(key).start, sharingOccupant);
        QVERIFY(occupant.listening());
        const int fallback = plan.rule(key).fallbackBase;

        test::ServerHarness server({.ports = plan});
        QSignalSpy portsChanged(server.notifier.get(), &LocalServerStateNotifier::portsChanged);
        QVERIFY(server.start());
        ServerPorts expected = plan.startPorts();
        expected.setValue(key, fallback);
        QCOMPARE(server.notifier->ports(), expected);
        QVERIFY(!portsChanged.isEmpty());
        QVERIFY(serves(server, key));
    }

    void busyPortsEndTheStart_data()
    {
        QTest::addColumn<int>("port"); // PortKey
        QTest::newRow("api port") << int(PortKey::local);
        QTest::newRow("webtoon port") << int(PortKey::webtoon);
    }

    void busyPortsEndTheStart()
    {
        QFETCH(int, port);
        const PortKey key = PortKey(port);
        test::RecordingCrashReporter reporter;
        PortPlan plan = test::freeStartPorts();
        const int busy = plan.rule(key).start;
        const PortOccupant occupant(busy, false);
        QVERIFY(occupant.listening());
        plan.rules[size_t(key)] = {.start = busy, .fallbackBase = busy, .fallbackSpan = 1};

        test::ServerHarness server({.ports = plan, .maxBindAttempts = 3});
        QVERIFY(!server.start());
        QCOMPARE(server.notifier->serverState(), ServerState::killed);
        QVERIFY(!server.notifier->hasWorker());
        QVERIFY(!server.notifier->hasCommandPort());
        QVERIFY(anyCrashEventContains(reporter, QStringLiteral("no free port for the %1 server").arg(portKeyName(key))));
        // What had started is closed again.
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(plan.rule(PortKey::pdf).start), 3000);
    }

    void missingReaderFolderEndsTheStart()
    {
        test::RecordingCrashReporter reporter;
        test::ServerHarness server({.ports = test::anyPorts()});
        QVERIFY(QDir(server.dir.filePath(u"story_reader"_qs)).removeRecursively());
        QVERIFY(!server.start());
        QCOMPARE(server.notifier->serverState(), ServerState::killed);
        QVERIFY(!server.notifier->hasWorker());
        QVERIFY(anyCrashEventContains(reporter, u"story_reader"_qs));
        QCOMPARE(server.command(ServerCommand::bookOpen), std::nullopt);
    }

    void killAnswersAfterKilledAndRestartBeginsAgain()
    {
        const PortPlan plan = test::freeStartPorts();
        test::ServerHarness server({.ports = plan});
        QVERIFY(server.start());
        QCOMPARE(server.command(ServerCommand::bookOpen, ServedBook{.bookId = u"B"_qs}),
                 std::optional<QString>(u"localServerOk"_qs));

        QSignalSpy states(server.notifier.get(), &LocalServerStateNotifier::serverStateChanged);
        QCOMPARE(QCoro::waitFor(server.notifier->killServer()), std::optional<QString>(u"localServerOk"_qs));
        // The killed state came in before the reply.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<ServerState>(), ServerState::killed);
        QVERIFY(!server.notifier->hasWorker());
        QVERIFY(!server.notifier->hasCommandPort());
        QVERIFY(refusesConnections(plan.rule(PortKey::local).start));
        QVERIFY(refusesConnections(plan.rule(PortKey::reader).start));
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(plan.rule(PortKey::story).start), 3000);
        QCOMPARE(server.command(ServerCommand::bookOpen), std::nullopt);

        // A new worker starts from the start values and without a current book.
        QVERIFY(server.start());
        QCOMPARE(server.notifier->ports(), plan.startPorts());
        for (const PortKey key : kAllPortKeys)
            QVERIFY2(serves(server, key), qPrintable(portKeyName(key)));
        const httplib::Result result = server.get(PortKey::local, "/x.xhtml");
        QCOMPARE(QByteArray::fromStdString(result->body), QByteArray("book 정보가 없습니다."));
    }

    // The main side keeps the ports it last heard of; a new worker that binds its start values
    // without trouble must still tell it.
    void portMapSentOnEveryStart()
    {
        const PortPlan plan = test::freeStartPorts();
        PortOccupant occupant(plan.rule(PortKey::local).start, false);
        QVERIFY(occupant.listening());
        test::ServerHarness server({.ports = plan});
        QVERIFY(server.start());
        QCOMPARE(server.notifier->port(PortKey::local), plan.rule(PortKey::local).fallbackBase);

        QCOMPARE(QCoro::waitFor(server.notifier->killServer()), std::optional<QString>(u"localServerOk"_qs));
        occupant.release();
        QVERIFY(server.start());
        QCOMPARE(server.notifier->ports(), plan.startPorts());
        QVERIFY(serves(server, PortKey::local));
    }

    void commandToDeadWorkerTimesOut()
    {
        test::RecordingCrashReporter reporter;
        test::ServerHarness server({.ports = test::anyPorts(), .commandTimeout = std::chrono::milliseconds(200)});
        QVERIFY(server.start());
        QThread *thread = server.notifier->workerThread();
        thread->quit();
        QVERIFY(thread->wait(5000));

        QCOMPARE(server.command(ServerCommand::bookOpen, ServedBook{.bookId = u"B"_qs}), std::nullopt);
        QVERIFY(anyCrashEventContains(reporter, u"local server did not answer LocalServerAction{command: ServerCommand.bookOpen"_qs));
        QCOMPARE(QCoro::waitFor(server.notifier->killServer()), std::nullopt);
    }

    void commandWithoutWorkerReturnsAtOnce()
    {
        test::ServerHarness server({.ports = test::anyPorts()});
        test::ConsoleCapture console;
        QCOMPARE(server.command(ServerCommand::kill), std::nullopt);
        QVERIFY(console.contains(u"local server has no command port for LocalServerAction{command: ServerCommand.kill"_qs));
    }

    void workerTextsReachTheLog()
    {
        test::RecordingCrashReporter reporter;
        test::ConsoleCapture console;
        test::ServerHarness server({.ports = test::anyPorts()});
        QVERIFY(server.start());
        QVERIFY(server.command(ServerCommand::bookOpen, ServedBook{.bookId = u"B"_qs}));
        test::writeFile(server.dir.filePath(u"books/epub/B/a.mp3"_qs), "0123456789");

        QVERIFY(server.get(PortKey::local, "/missing.xhtml"));
        QTRY_VERIFY_WITH_TIMEOUT(server.texts.size() == 2, 2000);
        // A missing file is an info line, kept out of the crash reports.
        QVERIFY(console.contains(u"[INFO] \n [ERROR] File이 존재 하지 않습니다. filePath : "_qs));
        QVERIFY(reporter.events.isEmpty());

        QVERIFY(server.get(PortKey::local, "/a.mp3", {{"Range", "bytes=50-"}}));
        QVERIFY(server.get(PortKey::local, "/userInfoUpdate"));
        QTRY_VERIFY_WITH_TIMEOUT(server.texts.size() == 5, 2000);
        QCOMPARE(server.texts.mid(2), (QStringList{server.texts.at(2), u"ERROR DONE"_qs, u"userInfoUpdate"_qs}));
        QVERIFY(server.texts.at(2).startsWith(u"[ERROR] RangeError"_qs));
        QVERIFY(anyCrashEventContains(reporter, u"[ERROR] RangeError"_qs));
    }
};

QTEST_GUILESS_MAIN(TestLocalServerWorker)
#include "tst_local_server_worker.moc"
