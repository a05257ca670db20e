// Two starts of the built client by one user: the second hands its link to the first over the
// user's own socket and ends with 0; the first acts on it. Messages that are too long or not a
// link of the client are dropped, a title-bar process never forwards anything, and two starts at
// one moment leave one client.

#include "client_process.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/startup_replies.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace Qt::StringLiterals;

namespace {

constexpr int kStartTimeout = 30000;
constexpr auto kArrived = "link server: a link arrived";
constexpr auto kDropped = "link server: message dropped";
constexpr auto kEmpty = "link server: a later start without a link";
constexpr auto kRefreshPath = "/v3/member/session/refresh/";

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::FakeService> m_service;
    std::unique_ptr<test::ClientProcesses> m_clients;
    QProcess *m_first = nullptr;
    std::unique_ptr<test::ProcessOutput> m_firstOutput;
    test::FakeMember m_member;

    void send(const QByteArray &message)
    {
        QLocalSocket socket;
        socket.connectToServer(m_clients->socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<test::FakeService>();
        test::answerStartup(*m_service);
        test::answerMember(*m_service, m_member);
        test::answerWebPages(*m_service);
        m_clients = std::make_unique<test::ClientProcesses>(*m_service);
        m_first = &m_clients->start({});
        m_firstOutput = std::make_unique<test::ProcessOutput>(*m_first);
        QVERIFY(m_first->waitForStarted(kStartTimeout));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_clients->socketPath()).exists(), kStartTimeout);
        // Owner-only: nobody else may hand this user's client a session.
        const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
        QCOMPARE(QFileInfo(m_clients->socketPath()).permissions() & others, QFile::Permissions());
    }

    void cleanupTestCase()
    {
        m_firstOutput.reset();
        m_clients.reset();
        m_service.reset();
    }

    // The second start forwards its login link and ends; the first signs the member in with it.
    void secondStartForwardsItsLinkAndExits()
    {
        const int arrived = m_firstOutput->count(kArrived);
        QProcess &second = m_clients->start({test::webLoginLink(m_member)});
        QVERIFY(second.waitForFinished(kStartTimeout));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_first->state(), QProcess::Running);

        QTRY_COMPARE_WITH_TIMEOUT(m_firstOutput->count(kArrived), arrived + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->requests(test::FakeHost::api, QLatin1String(kRefreshPath)).isEmpty(),
                                 10000);
        // The first refresh sends the link's session; later ones may send the refreshed one.
        const test::RecordedRequest refresh
            = m_service->requests(test::FakeHost::api, QLatin1String(kRefreshPath)).first();
        QCOMPARE(refresh.header("session-id").value_or("<none>"), m_member.sessionBefore.toLatin1());
        // The link carries the session: it never shows in the output.
        QVERIFY(!m_firstOutput->text().contains(test::webLoginLink(m_member).toLatin1()));
        QVERIFY(!m_firstOutput->text().contains(m_member.sessionBefore.toLatin1()));
    }

    void foreignOrOversizeMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        const QByteArray link = test::webLoginLink(m_member).toLatin1();
        QTest::newRow("over 8 KB") << "tindralpcviewer://login/" + QByteArray(9000, 'A') + '\n';
        QTest::newRow("over 8 KB without a line break") << "tindralpcviewer://login/" + QByteArray(9000, 'A');
        QTest::newRow("https") << QByteArray("https://web.example.test/\n");
        QTest::newRow("javascript") << QByteArray("javascript:alert(1)\n");
        QTest::newRow("file") << QByteArray("file:///etc/passwd\n");
        QTest::newRow("another program's scheme") << QByteArray("otherapp://login/eA==\n");
        QTest::newRow("control character") << QByteArray("tindralpcviewer://login/e\x01A==\n");
        QTest::newRow("not UTF-8") << QByteArray("tindralpcviewer://login/\xff\xfe\n");
        QTest::newRow("a second line is not read") << QByteArray("not a link\n") + link + '\n';
    }

    // Each is dropped as a whole: nothing reaches the client's links.
    void foreignOrOversizeMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        const int arrived = m_firstOutput->count(kArrived);
        const int dropped = m_firstOutput->count(kDropped);

        send(message);

        QTRY_COMPARE_WITH_TIMEOUT(m_firstOutput->count(kDropped), dropped + 1, 10000);
        QCOMPARE(m_firstOutput->count(kArrived), arrived);
    }

    // A title-bar process belongs to a running client: it never sends it anything, and it does
    // not end as a forwarding start does.
    void titleBarProcessNeverForwards()
    {
        const int arrived = m_firstOutput->count(kArrived);
        const int dropped = m_firstOutput->count(kDropped);
        const int empty = m_firstOutput->count(kEmpty);
        QProcessEnvironment traced;
        // Its view's imports are traced once main() is past the point where a start forwards.
        traced.insert(u"QML_IMPORT_TRACE"_s, u"1"_s);
        QProcess &titleBar = m_clients->start({u"web_view_title_bar"_s, u"7"_s}, traced);
        test::ProcessOutput output(titleBar);

        QTRY_VERIFY_WITH_TIMEOUT(output.text().contains("TitleBarView"), kStartTimeout);
        QCOMPARE(titleBar.state(), QProcess::Running);
        QCOMPARE(m_firstOutput->count(kArrived), arrived);
        QCOMPARE(m_firstOutput->count(kDropped), dropped);
        QCOMPARE(m_firstOutput->count(kEmpty), empty);
        titleBar.kill();
        titleBar.waitForFinished(5000);
    }

    // Two starts at one moment (a double click): the later waits until the other answers on the
    // socket, hands itself over and ends, instead of both finding nobody and both staying.
    void twoStartsAtOnceLeaveOneClient()
    {
        test::ClientProcesses clients(*m_service);
        QProcess &a = clients.start({});
        QProcess &b = clients.start({});
        test::ProcessOutput aOutput(a);
        test::ProcessOutput bOutput(b);

        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, kStartTimeout);
        const bool aEnded = a.state() == QProcess::NotRunning;
        QProcess &ended = aEnded ? a : b;
        QProcess &running = aEnded ? b : a;
        test::ProcessOutput &runningOutput = aEnded ? bOutput : aOutput;
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QCOMPARE(running.state(), QProcess::Running);
        // The one that stays is the one answering: the ended start reached it.
        QTRY_COMPARE_WITH_TIMEOUT(runningOutput.count(kEmpty), 1, 10000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
