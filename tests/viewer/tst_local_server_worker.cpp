#include "support/await_task.h"
#include "support/local_server_fixture.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tindral;
using namespace tindral::viewer;

namespace {

// How long a test's stuck call waits at most for the test to let it go.
constexpr int kHangLimitMs = 10000;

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
        m_listening
            = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 4) == 0;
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
        QVERIFY(
            anyCrashEventContains(reporter, QStringLiteral("no free port for the %1 server").arg(portKeyName(key))));
        // What had started is closed again.
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(plan.rule(PortKey::pdf).start), 10000);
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
        test::writeFile(server.dir.filePath(u"books/epub/B/x.xhtml"_qs), "PAGE");
        const httplib::Result served = server.get(PortKey::local, "/x.xhtml");
        QVERIFY(served);
        QCOMPARE(QByteArray::fromStdString(served->body), QByteArray("PAGE"));
        const QPointer<QThread> firstThread = server.notifier->workerThread();

        QSignalSpy states(server.notifier.get(), &LocalServerStateNotifier::serverStateChanged);
        QCOMPARE(QCoro::waitFor(server.notifier->killServer()), std::optional<QString>(u"localServerOk"_qs));
        // The killed state came in before the reply.
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<ServerState>(), ServerState::killed);
        QVERIFY(!server.notifier->hasWorker());
        QVERIFY(!server.notifier->hasCommandPort());
        QVERIFY(refusesConnections(plan.rule(PortKey::local).start));
        QVERIFY(refusesConnections(plan.rule(PortKey::reader).start));
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(plan.rule(PortKey::story).start), 10000);
        QCOMPARE(server.command(ServerCommand::bookOpen), std::nullopt);

        // A new worker on a thread of its own, serving again, knows no book: the file served
        // before the kill is now refused. (Its ports: portMapSentOnEveryStart.)
        QVERIFY(server.start());
        QVERIFY(firstThread.isNull());
        QVERIFY(server.notifier->workerThread());
        for (const PortKey key : kAllPortKeys)
            QVERIFY2(serves(server, key), qPrintable(portKeyName(key)));
        const httplib::Result result = server.get(PortKey::local, "/x.xhtml");
        QVERIFY(result);
        QCOMPARE(result->status, 400);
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

    // Two starts that come while a killed worker's thread is still ending both wait for it. The
    // first to see it ended lets its handle go, thread and all; the other must not look at that
    // thread again. (Under AddressSanitizer the old wait read the freed thread.)
    void startsWaitingTogetherForAKilledWorker()
    {
        test::ServerHarness server({.ports = test::anyPorts()});
        QVERIFY(server.start());
        QThread *thread = server.notifier->workerThread();

        // The kill goes first; our call, queued behind it on the worker's thread, keeps that
        // thread from ending until the starts wait for it.
        QCoro::Task<std::optional<QString>> killing = server.notifier->killServer();
        const auto release = std::make_shared<QSemaphore>();
        const auto entered = std::make_shared<std::atomic<bool>>(false);
        auto *onWorker = new QObject;
        onWorker->moveToThread(thread);
        QMetaObject::invokeMethod(
            onWorker,
            [release, entered] {
                *entered = true;
                release->tryAcquire(1, kHangLimitMs);
            },
            Qt::QueuedConnection);
        onWorker->deleteLater();
        const auto letGo = qScopeGuard([release] { release->release(); });
        QCOMPARE(test::awaitTask(std::move(killing)), std::optional<QString>(u"localServerOk"_qs));
        QVERIFY(!server.notifier->hasWorker());
        QTRY_VERIFY_WITH_TIMEOUT(entered->load(), 10000);

        QCoro::Task<bool> first = server.notifier->startServer();
        QCoro::Task<bool> second = server.notifier->startServer();
        release->release();
        QVERIFY(test::awaitTask(std::move(first)));
        QVERIFY(test::awaitTask(std::move(second)));
        QCOMPARE(server.notifier->serverState(), ServerState::running);
        QVERIFY(server.notifier->workerThread() != nullptr);
        for (const PortKey key : kAllPortKeys)
            QVERIFY2(serves(server, key), qPrintable(portKeyName(key)));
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
        QVERIFY(anyCrashEventContains(
            reporter, u"local server did not answer LocalServerAction{command: ServerCommand.bookOpen"_qs));
        QCOMPARE(QCoro::waitFor(server.notifier->killServer()), std::nullopt);
    }

    void commandWithoutWorkerReturnsAtOnce()
    {
        test::ServerHarness server({.ports = test::anyPorts()});
        test::ConsoleCapture console;
        QCOMPARE(server.command(ServerCommand::kill), std::nullopt);
        QVERIFY(
            console.contains(u"local server has no command port for LocalServerAction{command: ServerCommand.kill"_qs));
    }

    // A handler that does not return keeps its server's thread from ending. The stop gives up
    // after its limit and leaves the thread behind, which still owns the server: the request in
    // flight is answered once the handler returns, and nothing is freed under it.
    void stopLeavesAHungServerThreadBehind()
    {
        const auto release = std::make_shared<QSemaphore>();
        const auto entered = std::make_shared<std::atomic<bool>>(false);
        auto server = std::make_unique<LoopbackServer>(2);
        server->http().Get("/hang", [release, entered](const httplib::Request &, httplib::Response &response) {
            *entered = true;
            // Bounded, so that a stop that waits without a limit fails instead of hanging.
            release->tryAcquire(1, kHangLimitMs);
            response.set_content("late", "text/plain");
        });
        QVERIFY(server->bind(0));
        QVERIFY(server->start());
        const int port = server->port();
        std::string answer;
        std::thread client([port, &answer] {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(kHangLimitMs / 1000 + 5);
            if (const httplib::Result result = http.Get("/hang"))
                answer = result->body;
        });
        // Whatever fails below, the handler is let go and the client ends before this returns.
        const auto letGo = qScopeGuard([&] {
            release->release();
            if (client.joinable())
                client.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(entered->load(), 10000);

        server->requestStop();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not stop within 100 ms")));
        QVERIFY(!server->join(std::chrono::milliseconds(100)));
        server.reset(); // does not wait a second time
        QVERIFY(refusesConnections(port));

        release->release();
        client.join();
        QCOMPARE(answer, std::string("late"));
    }

    // A worker whose thread is stuck: the holder does not wait for it without end. It warns,
    // lets the thread go, and the thread's late work reaches nothing that is gone.
    void hungWorkerIsLeftBehindWhenTheHolderGoes()
    {
        auto server = std::make_unique<test::ServerHarness>(LocalServerOptions{
            .ports = test::anyPorts(),
            .commandTimeout = std::chrono::milliseconds(200),
            .stopTimeout = std::chrono::milliseconds(200),
        });
        QVERIFY(server->start());
        const QPointer<QThread> thread = server->notifier->workerThread();
        const int apiPort = server->port(PortKey::local);

        // Hang the worker's thread in a call of our own.
        const auto release = std::make_shared<QSemaphore>();
        const auto entered = std::make_shared<std::atomic<bool>>(false);
        auto *onWorker = new QObject;
        onWorker->moveToThread(thread);
        QMetaObject::invokeMethod(
            onWorker,
            [release, entered] {
                *entered = true;
                release->tryAcquire(1, kHangLimitMs);
            },
            Qt::QueuedConnection);
        onWorker->deleteLater();
        QTRY_VERIFY_WITH_TIMEOUT(entered->load(), 10000);

        // Commands get no answer, within their limit.
        QCOMPARE(QCoro::waitFor(server->notifier->killServer()), std::nullopt);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("worker did not stop within 200 ms")));
        server.reset();
        QVERIFY(thread);
        // Its servers still answer, and what they send back finds no receiver.
        httplib::Client http("127.0.0.1", apiPort);
        http.set_connection_timeout(2);
        const httplib::Result update = http.Get("/userInfoUpdate");
        QVERIFY(update);
        QCOMPARE(update->body, std::string("done"));

        // Once the call returns, the thread ends and is deleted with its worker.
        release->release();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(refusesConnections(apiPort), 10000);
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
        QTRY_VERIFY_WITH_TIMEOUT(server.texts.size() == 2, 10000);
        // A missing file is an info line, kept out of the crash reports.
        QVERIFY(console.contains(u"[INFO] \n [ERROR] File이 존재 하지 않습니다. filePath : "_qs));
        QVERIFY(reporter.events.isEmpty());

        QVERIFY(server.get(PortKey::local, "/a.mp3", {{"Range", "bytes=50-"}}));
        QVERIFY(server.get(PortKey::local, "/userInfoUpdate"));
        QTRY_VERIFY_WITH_TIMEOUT(server.texts.size() == 5, 10000);
        QCOMPARE(server.texts.mid(2), (QStringList{server.texts.at(2), u"ERROR DONE"_qs, u"userInfoUpdate"_qs}));
        QVERIFY(server.texts.at(2).startsWith(u"[ERROR] RangeError"_qs));
        QVERIFY(anyCrashEventContains(reporter, u"[ERROR] RangeError"_qs));
    }
};

QTEST_GUILESS_MAIN(TestLocalServerWorker)
#include "tst_local_server_worker.moc"
