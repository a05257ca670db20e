// The viewer log and the crash reports against the fake service, with the ping waits on a
// manual clock.

#include "service/exceptions/book_download_exceptions.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "shell/window/package_info.h"
#include "support/await_task.h"
#include "support/fake_viewer_reports.h"
#include "support/http_harness.h"
#include "support/manual_clock.h"
#include "viewer/reports/log_state_notifier.h"
#include "viewer/reports/viewer_log_util.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace std::chrono_literals;

// Test data columns hold their cells in QVariant, which needs the type registered as a metatype;
// without it addColumn and QFETCH would not compile for these optionals.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kSession = QStringLiteral("S-7f3a91");
// The client_datetime values expected below are this start plus the clock steps, cut to whole
// seconds: a ping 30 s after the start carries 1718000030.
constexpr qint64 kStartMillis = 1'718'000'000'000;

// A body that is empty or not JSON parses to a null document and so gives an empty object, which
// makes the field comparisons fail rather than crash.
QJsonObject bodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// A loopback port with nobody listening.
quint16 closedPort()
{
    QTcpServer server;
    // With no port given, listen() takes a free one from the system. Closing the server gives it
    // up again, so a connection to it is refused at once instead of running into a timeout.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Ties the log to the fake service and to a time the test moves by hand. The util is declared last
// and so destroyed first, while the harness and the clock its callbacks use still exist.
struct Fixture
{
    HttpHarness h;
    ManualClock clock;
    qint64 nowMillis = kStartMillis;
    std::unique_ptr<ViewerLogUtil> util;

    explicit Fixture(const FakeViewerReports &reports = {})
    {
        // Both values come back in the checks: the session id as the session-id header of the open
        // record, the member number as mem_seq of the crash report.
        h.prefs.sessionId = kSession;
        h.prefs.memberSeq = QStringLiteral("41017");
        answerViewerReports(h.service, reports);
        // The log gets its waits and its time from two separate callbacks, which advance() keeps
        // in step. Both capture this, so a Fixture has to stay where it was constructed.
        ReportClock reportClock{[this](std::chrono::milliseconds d) { return clock.wait(d); },
                                [this] { return nowMillis; }};
        util = std::make_unique<ViewerLogUtil>(h.container, reportClock);
    }

    // Returns once the record itself has been dealt with. A ping chain that an open started goes
    // on after that and moves only with advance().
    void log(const QString &id, ViewerLogMode mode) { awaitTask(util->log(id, ViewerLogContentType::book, mode)); }

    [[nodiscard]] QList<RecordedRequest> pings(const QString &id, bool background = false) const
    {
        // The background flag is part of the path, so with the default argument a ping sent as
        // background would not be counted.
        return h.service.requests(FakeHost::apis,
                                  viewerLogPath(QStringLiteral("book"), QStringLiteral("ping"), id, background));
    }

    // Moves the clock on and waits until every live ping chain waits again or has ended, so
    // that a ping the step started has been answered.
    void advance(std::chrono::milliseconds step)
    {
        // The time goes forward before the waits are released: a ping woken by the next line reads
        // nowMillis for its client_datetime and would otherwise carry the time before the step.
        nowMillis += step.count();
        clock.advance(step);
        // A chain with a request under way is counted by pingChains() but is not waiting, so the
        // two numbers meet only when no ping is in flight. With no chain left both are 0.
        QTRY_COMPARE_WITH_TIMEOUT(clock.waiting(), util->pingChains(), 10000);
    }

    void pointApisAt(const QString &host)
    {
        // Changes the configuration in the harness's container in place, so that a util already
        // built sends its next requests to the new host. The other three hosts are handed over
        // again with their fake addresses, and the flavor name is kept.
        FlavorConfig &config = h.container.read<FlavorConfig>();
        config.configure(config.name(),
                         {{hostkeys::apiHost, h.service.baseUrl(FakeHost::api)},
                          {hostkeys::apisHost, host},
                          {hostkeys::webHost, h.service.baseUrl(FakeHost::web)},
                          {hostkeys::userActApiHost, h.service.baseUrl(FakeHost::userAct)}});
    }
};

// The crash report travels as JSON text in the query parameter "datas", not in the request body. A
// request without the parameter gives an empty object.
QJsonObject crashBody(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.queryValue(QStringLiteral("datas")).value_or(QString()).toUtf8()).object();
}

} // namespace

// Test functions build their own Fixture, so scripted replies, recorded requests and the clock
// start afresh for each data row.
class tst_viewer_log : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openAndCloseRecords()
    {
        Fixture f(FakeViewerReports{.books = {QStringLiteral("B")}, .transactionId = QStringLiteral("T-77")});
        f.log(QStringLiteral("B"), ViewerLogMode::open);
        const RecordedRequest open
            = f.h.service.lastRequest(FakeHost::apis, QStringLiteral("/v3/viewer/log/book/open/B"));
        QCOMPARE(open.method, QByteArray("POST"));
        // An open carries no reading position: its body is an empty JSON object, not an empty
        // body.
        QCOMPARE(open.body, QByteArray("{}"));
        QCOMPARE(open.header("session-id"), kSession.toUtf8());
        QCOMPARE(f.util->transactionId(), QStringLiteral("T-77"));
        QCOMPARE(f.util->currentContentId(), QStringLiteral("B"));

        // The window lost focus while the page reported where the member is.
        f.util->isBackground = true;
        f.util->location = QStringLiteral("epubcfi(/6/4)");
        f.util->viewPercent = 42;
        // 1999 ms past the start checks that the seconds are cut, not rounded: the close has to
        // say 1718000001, not 1718000002.
        f.nowMillis = kStartMillis + 1999;
        f.log(QStringLiteral("B"), ViewerLogMode::close);
        // The background flag moves the close to a path of its own, so the plain path must have
        // seen nothing; a record sent to both would count twice.
        QVERIFY(f.h.service.requests(FakeHost::apis, QStringLiteral("/v3/viewer/log/book/close/B")).isEmpty());
        const RecordedRequest close
            = f.h.service.lastRequest(FakeHost::apis, QStringLiteral("/v3/viewer/log/book/close/B/background/"));
        QCOMPARE(close.method, QByteArray("POST"));
        // Comparing the whole object also catches a field too many. The percent is a JSON number
        // while the time is text, and the transaction id is the one the open was answered with.
        QCOMPARE(bodyOf(close),
                 (QJsonObject{{QStringLiteral("view_percent"), 42},
                              {QStringLiteral("client_datetime"), QStringLiteral("1718000001")},
                              {QStringLiteral("location"), QStringLiteral("epubcfi(/6/4)")},
                              {QStringLiteral("transaction_id"), QStringLiteral("T-77")}}));
        // After the close no item is current, which is also the state in which no ping may follow.
        QVERIFY(!f.util->currentContentId());
    }

    void pingsFollowTheServiceInterval_data()
    {
        QTest::addColumn<std::optional<qint64>>("durationTime");
        QTest::addColumn<QString>("before"); // what happens before the ping is due
        QTest::addColumn<int>("pingsAt30s");
        QTest::addColumn<int>("pingsAt60s");

        // The two counts are running totals from the opening at t=0: one ping by 30 s, a second by
        // 60 s.
        QTest::newRow("duration 30") << std::optional<qint64>(30) << QString() << 1 << 2;
        // Without a duration, or with 0, the service asks for no pings. A 0 taken as an interval
        // would mean pinging without a pause.
        QTest::newRow("no duration") << std::optional<qint64>() << QString() << 0 << 0;
        QTest::newRow("duration 0") << std::optional<qint64>(0) << QString() << 0 << 0;
        QTest::newRow("closed first") << std::optional<qint64>(30) << QStringLiteral("close") << 0 << 0;
        QTest::newRow("reset first") << std::optional<qint64>(30) << QStringLiteral("reset") << 0 << 0;
        // Only pings of B are counted, so the row shows that opening C ends the chain of B; what C
        // sends does not matter here.
        QTest::newRow("other book opened") << std::optional<qint64>(30) << QStringLiteral("open C") << 0 << 0;
    }

    void pingsFollowTheServiceInterval()
    {
        QFETCH(std::optional<qint64>, durationTime);
        QFETCH(QString, before);
        QFETCH(int, pingsAt30s);
        QFETCH(int, pingsAt60s);

        // Both books are known to the service, so the open of C in the last row succeeds and
        // starts a chain of its own.
        Fixture f(FakeViewerReports{.books = {QStringLiteral("B"), QStringLiteral("C")}, .durationTime = durationTime});
        f.log(QStringLiteral("B"), ViewerLogMode::open);
        f.util->location = QStringLiteral("loc-1");
        f.advance(10s);
        // This happens at t=10, between the opening and its first ping at t=30, so the waiting
        // chain has to notice that it is no longer wanted.
        if (before == QLatin1String("close"))
            f.log(QStringLiteral("B"), ViewerLogMode::close);
        else if (before == QLatin1String("reset"))
            f.util->reset();
        else if (before == QLatin1String("open C"))
            f.log(QStringLiteral("C"), ViewerLogMode::open);
        // 10 s and 20 s add up to the first due time of 30 s; the next step of 30 s reaches the
        // second at 60 s.
        f.advance(20s);
        QCOMPARE(f.pings(QStringLiteral("B")).size(), pingsAt30s);
        f.advance(30s);
        QCOMPARE(f.pings(QStringLiteral("B")).size(), pingsAt60s);
        if (pingsAt30s > 0) {
            // Built when the ping went out: the state of that moment.
            const QJsonObject first = bodyOf(f.pings(QStringLiteral("B")).first());
            QCOMPARE(first.value(QStringLiteral("client_datetime")).toString(), QStringLiteral("1718000030"));
            QCOMPARE(first.value(QStringLiteral("location")).toString(), QStringLiteral("loc-1"));
            QCOMPARE(first.value(QStringLiteral("transaction_id")).toString(), QStringLiteral("T-1"));
        }
    }

    // Reopening the item while its ping waits: only the newest opening pings.
    void reopeningKeepsOnePingPerInterval()
    {
        Fixture f(FakeViewerReports{.books = {QStringLiteral("B")}, .durationTime = 30});
        f.log(QStringLiteral("B"), ViewerLogMode::open); // t=0: ping due at 30
        f.advance(10s);
        f.log(QStringLiteral("B"), ViewerLogMode::open); // t=10: ping due at 40
        f.advance(20s); // t=30
        // The ping of the first opening would have been due now. None means that the second
        // opening took over its chain.
        QCOMPARE(f.pings(QStringLiteral("B")).size(), 0);
        f.advance(10s); // t=40
        QCOMPARE(f.pings(QStringLiteral("B")).size(), 1);
        f.advance(20s); // t=60
        // A surviving first chain would ping at 30 and 60, the new one pings at 40 and 70, so
        // nothing may be added at 60.
        QCOMPARE(f.pings(QStringLiteral("B")).size(), 1);
        f.advance(10s); // t=70
        QCOMPARE(f.pings(QStringLiteral("B")).size(), 2);
        // The replaced chain has to end, not just stay silent: one left waiting would still be
        // counted here.
        QCOMPARE(f.util->pingChains(), 1);
    }

    void failedPingIsRetriedOrDropped_data()
    {
        QTest::addColumn<QString>("failure"); // a status, or "refused"
        QTest::addColumn<bool>("retried");

        // An answer of 302, 400 or 404 ends the chain, while a 500 or a connection that is refused
        // leaves the ping waiting for another try.
        QTest::newRow("404") << QStringLiteral("404") << false;
        QTest::newRow("400") << QStringLiteral("400") << false;
        QTest::newRow("302") << QStringLiteral("302") << false;
        QTest::newRow("500") << QStringLiteral("500") << true;
        QTest::newRow("refused") << QStringLiteral("refused") << true;
    }

    void failedPingIsRetriedOrDropped()
    {
        QFETCH(QString, failure);
        QFETCH(bool, retried);

        Fixture f(FakeViewerReports{.books = {QStringLiteral("B")}, .durationTime = 30});
        const QString pingPath = viewerLogPath(QStringLiteral("book"), QStringLiteral("ping"), QStringLiteral("B"));
        const bool refused = failure == QLatin1String("refused");
        // Scripted before the book is opened, and for the ping path alone, so the open still
        // succeeds and delivers the interval of 30 s.
        if (!refused)
            f.h.service.on(FakeHost::apis, "POST", pingPath, FakeReply::json(QJsonObject{}, failure.toInt()));
        f.util->viewPercent = 7;
        f.log(QStringLiteral("B"), ViewerLogMode::open);
        // Redirected only after the open, which needs the real service to start the chain. From
        // here on the ping meets a closed port.
        if (refused)
            f.pointApisAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        f.advance(30s);
        // A refused ping does not reach the service and counts 0 here. For the others just "more
        // than 0" is asked, and the number serves as the base for the later comparisons.
        const qsizetype firstTries = f.pings(QStringLiteral("B")).size();
        QCOMPARE(firstTries > 0, !refused);
        // A ping to be retried keeps its chain alive during the wait; a dropped one ends it, and
        // the item gets no further pings.
        QCOMPARE(f.util->pingChains(), retried ? 1 : 0);

        // The retry sends what the failed ping carried, not the state of its own moment.
        f.util->viewPercent = 99;
        // The cause of the failure is removed before the retry is due, so a retry that goes out
        // succeeds and is recorded.
        if (refused)
            f.pointApisAt(f.h.service.baseUrl(FakeHost::apis));
        else
            f.h.service.on(FakeHost::apis, "POST", pingPath, FakeReply::json(QJsonObject{}));
        // The two steps pin the retry to 60 s after the failure: still nothing at 59 s, the retry
        // one second later. A dropped ping adds nothing at either point.
        f.advance(59s);
        QCOMPARE(f.pings(QStringLiteral("B")).size(), firstTries);
        f.advance(1s);
        const QList<RecordedRequest> pings = f.pings(QStringLiteral("B"));
        QCOMPARE(pings.size(), retried ? firstTries + 1 : firstTries);
        if (retried) {
            // The failed ping was built at t=30 with 7 percent and the retry leaves at t=90 with
            // 99 set. A body built anew would show 99 and 1718000090.
            const QJsonObject body = bodyOf(pings.last());
            QCOMPARE(body.value(QStringLiteral("view_percent")).toInt(), 7);
            QCOMPARE(body.value(QStringLiteral("client_datetime")).toString(), QStringLiteral("1718000030"));
        }
    }

    void crashReportOfAFailedDownload_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stackTrace");
        QTest::addColumn<std::optional<QString>>("stateCode");
        QTest::addColumn<QString>("expectedError");

        // Without an error the report still has its "error" field, as empty text, whereas a
        // missing state code leaves out "status_code" altogether.
        QTest::newRow("no error") << QString() << QString() << std::optional<QString>() << QString();
        QTest::newRow("error and state") << QStringLiteral("HTTP 410 gone") << QStringLiteral("#0 download()")
                                         << std::optional<QString>(QStringLiteral("410"))
                                         << QStringLiteral("HTTP 410 gone");
    }

    void crashReportOfAFailedDownload()
    {
        QFETCH(QString, error);
        QFETCH(QString, stackTrace);
        QFETCH(std::optional<QString>, stateCode);
        QFETCH(QString, expectedError);

        Fixture f;
        // Declared before the exception, which is given a pointer to it, so it is also destroyed
        // after it.
        LogStateNotifier notifier(f.h.container);
        // Made, not thrown: making it reports it.
        const BookDownloadFailException failure(QStringLiteral("B"), error, QStringLiteral("download failed"),
                                                &notifier, stackTrace, stateCode);
        // The constructor does not wait for the upload it starts, so the request has to be polled
        // for.
        QTRY_COMPARE(f.h.service.requests(FakeHost::api, QStringLiteral("/v2/log/crash")).size(), 1);
        const RecordedRequest sent = f.h.service.lastRequest(FakeHost::api, QStringLiteral("/v2/log/crash"));
        QCOMPARE(sent.method, QByteArray("POST"));
        QVERIFY(sent.body.isEmpty());
        QJsonObject expected{{QStringLiteral("message"), QStringLiteral("download failed")},
                             {QStringLiteral("mem_seq"), QStringLiteral("41017")},
                             {QStringLiteral("book_id"), QStringLiteral("B")},
                             {QStringLiteral("os"), QStringLiteral("tindral-mac")},
                             {QStringLiteral("version"), shell::PackageInfo::current().version},
                             {QStringLiteral("error"), expectedError},
                             {QStringLiteral("stack_trace"), stackTrace}};
        // The key is added just for rows with a state code. As whole objects are compared, a
        // status_code sent as null in the first row would fail.
        if (stateCode)
            expected.insert(QStringLiteral("status_code"), *stateCode);
        QCOMPARE(crashBody(sent), expected);
        // Keeps the version check from passing on two empty strings.
        QVERIFY(!shell::PackageInfo::current().version.isEmpty());
    }

    void crashReportMasksSecrets()
    {
        Fixture f;
        LogStateNotifier notifier(f.h.container);
        awaitTask(
            notifier.postCrashLog(QStringLiteral("B"), QStringLiteral("login of kim.member@example.com failed"), {},
                                  QStringLiteral("refused: session-id: %1 for kim.member@example.com").arg(kSession),
                                  QStringLiteral("at send(%1)").arg(kSession)));
        const RecordedRequest sent = f.h.service.lastRequest(FakeHost::api, QStringLiteral("/v2/log/crash"));
        const QString datas = sent.queryValue(QStringLiteral("datas")).value_or(QString());
        // The two checks for absent text below would pass on an empty string, so the report must
        // be there first.
        QVERIFY(!datas.isEmpty());
        QVERIFY2(!datas.contains(QStringLiteral("kim.member@example.com")), qPrintable(datas));
        QVERIFY2(!datas.contains(kSession), qPrintable(datas));
        // The address is replaced by *** and the words around it stay, so the report remains
        // readable.
        QCOMPARE(crashBody(sent).value(QStringLiteral("message")).toString(), QStringLiteral("login of *** failed"));
    }

    void failedCrashUploadIsLogged()
    {
        Fixture f;
        f.h.service.on(FakeHost::api, "POST", QStringLiteral("/v2/log/crash"),
                       FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("down")}}, 500));
        // Set up before the upload, so that its log lines are caught.
        ConsoleCapture console;
        LogStateNotifier notifier(f.h.container);
        awaitTask(notifier.postCrashLog(QStringLiteral("B"), QStringLiteral("m"), {},
                                        QStringLiteral("mail kim.member@example.com"), {}));
        QVERIFY(console.contains(QStringLiteral("[ERROR] Crash log upload failed")));
        // The failure names the request: its report, in the query, stays masked.
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(QStringLiteral("kim.member@example.com")), qPrintable(line));
    }

    void viewerLogFailureIsLoggedMasked()
    {
        // The service knows no book here, so the open of B meets a path without a reply.
        Fixture f(FakeViewerReports{.books = {}});
        ConsoleCapture console;
        f.log(QStringLiteral("B"), ViewerLogMode::open); // unscripted: 404
        QVERIFY(console.contains(QStringLiteral("[ERROR] Viewer log error")));
        QVERIFY(console.contains(QStringLiteral("status 404")));
        // A failed open brings no interval, so there is nothing to ping for.
        QCOMPARE(f.util->pingChains(), 0);
    }
};

// Runs with a QCoreApplication: the sockets and polled waits need an event loop, but there is no
// window and so no display is needed.
QTEST_GUILESS_MAIN(tst_viewer_log)

#include "tst_viewer_log.moc"
