/*
 * Checks when the HTTP client repeats a request, when it stops, and how it is routed. A typical
 * test registers replies, sends one call through a client tied to the harness container and
 * compares the back-offs noted in the harness's delays with the number of requests the server saw.
 * Two tests build a client with buildHttpClient instead, to watch a real back-off timer or the end
 * of a client's life. Replies, cancel tokens and expected warnings have to be set up before the
 * call, because a fetch starts as soon as it is called.
 */
#include "service/http/custom_interceptor.h"
#include "service/http/dio_provider.h"
#include "service/http/retry_policy.h"
#include "service/util/detached.h"
#include "support/await_task.h"
#include "support/broken_tls_server.h"
#include "support/http_harness.h"
#include "support/loopback_proxy.h"
#include "support/probe_client.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tindral;
using namespace tindral::test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {
using Waits = QList<milliseconds>;
// Used to register replies and look up requests in the status test, which spells the same path out
// again when it builds its call, so both have to change together.
const QString kPath = QStringLiteral("/v3/viewer/pdf/last_page/");

// Gives one JSON reply per status, in order. The rows count on the last reply being served again:
// a list holding only 500 has to answer four attempts.
QList<FakeReply> repliesOf(const QList<int> &statuses)
{
    QList<FakeReply> replies;
    for (const int status : statuses)
        replies << FakeReply::json(QJsonObject{{QStringLiteral("status"), status}}, status);
    return replies;
}

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    // Listening on port 0 makes the system pick a free port, and closing gives it up again, so a
    // connection to it is refused. The result is 0 when listening failed, which the caller has to
    // check.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), as a server that no longer listens reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
// Fetches through `client`, its only holder, and notes the end; the failure is dropped.
QCoro::Task<void> fetchDropping(std::shared_ptr<HttpClient> client, QUrl url, std::shared_ptr<CancelToken> token,
                                std::shared_ptr<bool> ended)
{
    // The parameters are taken by value because they then live in the coroutine frame; references
    // could dangle once the caller has gone on while the fetch is suspended.
    HttpRequest request;
    request.url = std::move(url);
    request.cancelToken = std::move(token);
    try {
        // A failed or cancelled fetch throws at the co_await below. Catching it here lets the
        // coroutine finish normally and reach the line that sets the flag.
        QCoro::Task<HttpResponse> fetching = client->fetch(std::move(request));
        co_await std::move(fetching);
    } catch (const HttpRequestError &) {
    }
    *ended = true;
}

// Counts the attempts of a request as the client starts each one.
class AttemptCounter final : public HttpInterceptor
{
public:
    void onRequest(HttpRequest &) override { ++attempts; }
    int attempts = 0;
};

// Managers of ended clients, parked on the application until the event loop deletes them.
qsizetype parkedManagers()
{
    // Looks at direct children only, so a manager owned by an object deeper in the application's
    // tree is not counted.
    return QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly).size();
}
} // namespace

// Registers FakeReply as a meta type, for its use as a test data column. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(tindral::test::FakeReply)

class TestHttpRetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The statuses column serves as the list of replies. Waits are one fewer than attempts in each
    // row, as no wait follows the last try.
    void retriesTheRetryableStatuses_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<Waits>("waits");

        // Each of these statuses is answered once and followed by 200, so the call succeeds on
        // attempt 2 after a single wait of 1 s.
        for (const int status :
             {408, 429, 440, 460, 499, 500, 502, 503, 504, 520, 521, 522, 523, 524, 525, 527, 598, 599})
            QTest::addRow("%d then 200", status) << QList<int>{status, 200} << 2 << true << Waits{seconds(1)};
        // The list holds 501, 505 and 526, close neighbours of retried codes, so a rule that
        // retried the whole 5xx range would fail here.
        for (const int status : {400, 401, 403, 404, 409, 422, 501, 505, 526})
            QTest::addRow("%d is final", status) << QList<int>{status} << 1 << false << Waits{};
        // Uses up all three retries: the waits grow from 1 s to 3 s, and the fourth and last
        // attempt succeeds.
        QTest::newRow("three failures then 200")
            << QList<int>{500, 502, 504, 200} << 4 << true << Waits{seconds(1), seconds(2), seconds(3)};
        // The fourth 500 finds no retry left and becomes the caller's failure.
        QTest::newRow("four failures give up")
            << QList<int>{500} << 4 << false << Waits{seconds(1), seconds(2), seconds(3)};
        // The failure of a retry is judged afresh: 503 earns a second try, whose 404 stops the
        // call with two retries unused.
        QTest::newRow("a final status ends the retries") << QList<int>{503, 404} << 2 << false << Waits{seconds(1)};
    }
    void retriesTheRetryableStatuses()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(bool, succeeds);
        HttpHarness h;
        // The call is marked with session(), so without a stored id it would be refused before the
        // first attempt.
        h.prefs.sessionId = QStringLiteral("S-1");
        h.service.on(FakeHost::apis, "POST", kPath, repliesOf(statuses));

        const ProbeClient client = makeRepository<ProbeClient>(h.container);
        const auto failure = httpFailureOf(
            client.untyped(RestRequest::post("/v3/viewer/pdf/last_page/").json(QJsonObject{}).session()));
        QCOMPARE(!failure.has_value(), succeeds);
        // The caller gets the failure of the last attempt and not the first: for 503 and then 404
        // that is 404.
        if (failure)
            QCOMPARE(failure->statusCode(), std::optional<int>(statuses.last()));
        const QList<RecordedRequest> sent = h.service.requests(FakeHost::apis, kPath);
        QCOMPARE(sent.size(), attempts);
        QTEST(h.delays->waits, "waits");
        // Every attempt carries the session, though only the first had the marker.
        for (const RecordedRequest &request : sent) {
            QCOMPARE(request.header("session-id"), QByteArray("S-1"));
            QVERIFY(!request.header("Session"));
        }
    }

    void aRefusedConnectionIsRetriedAndLoggedOnlyAsNetworkError()
    {
        ConsoleCapture console;
        HttpHarness h;
        const quint16 port = closedPort();
        // Stops here if no port could be found, since the address built from port 0 would not test
        // a refused connection.
        QVERIFY(port != 0);
        const ProbeClient client = makeRepository<ProbeClient>(h.container);
        const auto failure = httpFailureOf(
            client.untyped(RestRequest::get("/v1/x/").host(QStringLiteral("http://127.0.0.1:%1").arg(port))));
        QVERIFY(failure);
        // A refused connection counts as a passing failure and gets the full series of waits.
        QCOMPARE(failure->kind(), HttpErrorKind::connectionError);
        QCOMPARE(h.delays->waits, (Waits{seconds(1), seconds(2), seconds(3)}));
        // The call failed on all four attempts, yet a network error leaves no line in the console.
        QVERIFY(console.lines().isEmpty());
    }

    // Behind a proxy that intercepts TLS, or one that answers in plain text, the network is up:
    // the failure is a TLS one, warned about, and retried as before.
    void aTlsFailureIsItsOwnKindRetriedAndWarned_data()
    {
        // The enum travels as an int, so the column needs no meta type of its own; the test
        // converts it back.
        QTest::addColumn<int>("mode");
        QTest::newRow("plain HTTP answer") << int(BrokenTlsServer::Mode::plainHttp);
        QTest::newRow("untrusted certificate") << int(BrokenTlsServer::Mode::untrustedCertificate);
    }
    void aTlsFailureIsItsOwnKindRetriedAndWarned()
    {
        QFETCH(int, mode);
        ConsoleCapture console;
        HttpHarness h;
        BrokenTlsServer server(BrokenTlsServer::Mode{mode});
        QVERIFY(server.isListening());
        // The origin is escaped because its dots would otherwise match any character. The pattern
        // wants "failed" right after the origin, so a warning that went on with the path and its
        // token at that point would not match.
        const QRegularExpression warning(
            QStringLiteral("^TLS handshake with %1 failed: ").arg(QRegularExpression::escape(server.origin())));
        // Counting from 0 to kMaxRetries inclusive announces one warning per attempt, 4 for three
        // retries. QTest fails a test when an announced message does not come, so this also checks
        // that every attempt warns.
        for (int attempt = 0; attempt <= RetryPolicy::kMaxRetries; ++attempt)
            QTest::ignoreMessage(QtWarningMsg, warning);

        const ProbeClient client = makeRepository<ProbeClient>(h.container);
        const auto failure = httpFailureOf(client.untyped(RestRequest::get("/v1/x/?token=t").host(server.origin())));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::tlsFailure);
        QCOMPARE(failure->causeKind(), HttpErrorCause::tls);
        // This sets it apart from the refused connection above: a failure that counts as a network
        // error would vanish from the log.
        QVERIFY(!CustomInterceptor::isNetworkError(*failure));
        QCOMPARE(h.delays->waits, (Waits{seconds(1), seconds(2), seconds(3)}));
        // Connections are counted here, because a broken handshake leaves no HTTP request to
        // count.
        QCOMPARE(server.connections(), RetryPolicy::kMaxRetries + 1);
        // Kept in the log as a failure of its own, not as the discarded network line.
        QVERIFY(console.contains(QStringLiteral("[HttpRequestError: tlsFailure]")));
    }

    void aStalledServerFailsByTimeOut()
    {
        ConsoleCapture console;
        // The second value is the transfer time-out: at 300 ms, four stalled attempts take about
        // 1.2 s together.
        HttpHarness h({seconds(3), milliseconds(300)});
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/stalled/"), FakeReply::stalled());

        QElapsedTimer elapsed;
        elapsed.start();
        const auto failure
            = httpFailureOf(makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v1/stalled/")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::receiveTimeout);
        // A time-out is retried like any network failure.
        QCOMPARE(h.delays->waits, (Waits{seconds(1), seconds(2), seconds(3)}));
        QCOMPARE(h.service.requests(FakeHost::apis, QStringLiteral("/v1/stalled/")).size(), 4);
        QVERIFY(console.lines().isEmpty());
        // A generous bound that still catches time-outs far longer than the 300 ms set, without
        // depending on how fast the machine is.
        QVERIFY(elapsed.elapsed() < 20'000);
    }

    void aMalformedJsonReplyIsNotRetried()
    {
        HttpHarness h;
        // The body breaks off after the colon, so the reply does arrive and only its parsing
        // fails.
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/broken/"), FakeReply::rawJson("{\"a\": "));
        const auto failure
            = httpFailureOf(makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v1/broken/")));
        QVERIFY(failure);
        // The cause is format and not a network one, which is why no back-off follows: the failure
        // lies in the content of the reply.
        QCOMPARE(failure->causeKind(), HttpErrorCause::format);
        QVERIFY(h.delays->waits.isEmpty());
    }

    // A reply that is not a download is held in memory: past the body limit it fails as
    // unreadable, once, without being fetched again. A download's body goes to its file and
    // knows no such limit. "limit" 0 is the built-in one.
    void aReplyPastTheBodyLimitFailsAndIsNotRetried_data()
    {
        // 256 * 1024 is 262144 bytes, small enough to go past quickly in a test.
        constexpr qint64 kLimit = qint64{256} * 1024;
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("succeeds");
        // withLength decides whether the size is declared up front. Without it the client can
        // notice the excess only while the body is coming in.
        const auto body = [](qint64 size, bool withLength) {
            return FakeReply::generated(size, 3, {.withLength = withLength, .chunkBytes = 16 * 1024});
        };
        // One byte over, 262145, is already too much, while the row "at the limit" sends exactly
        // 262144 and succeeds, so the limit itself is still allowed.
        QTest::newRow("declared past the limit") << kLimit << body(kLimit + 1, true) << false << false;
        QTest::newRow("no length, past the limit") << kLimit << body(kLimit + 1, false) << false << false;
        // A 500 is normally retried, but the body of 524288 bytes is past the limit, and that
        // decides: one request and a format failure.
        QTest::newRow("an error reply past the limit")
            << kLimit << FakeReply::text(QByteArray(kLimit * 2, 'e'), 500) << false << false;
        QTest::newRow("at the limit") << kLimit << body(kLimit, true) << false << true;
        // 2 to the power of 40 bytes is one TiB, so the test can end only if the client breaks off
        // by itself. The qint64 keeps the shift by 40 from overflowing an int.
        QTest::newRow("without end, built-in limit")
            << qint64(0) << FakeReply::generated(qint64{1} << 40, 3, {.withLength = false, .chunkBytes = 256 * 1024})
            << false << false;
        // Four times the limit, 1 MiB, which would fail as an ordinary reply.
        QTest::newRow("a download past the limit") << kLimit << body(kLimit * 4, true) << true << true;
    }
    void aReplyPastTheBodyLimitFailsAndIsNotRetried()
    {
        QFETCH(qint64, limit);
        QFETCH(FakeReply, reply);
        QFETCH(bool, download);
        QFETCH(bool, succeeds);
        HttpClientSettings settings{.connectTimeout = HttpHarness::kConnectTimeout,
                                    .transferTimeout = HttpHarness::kTransferTimeout};
        // For 0 the field is left alone and keeps its built-in value; writing 0 would set a limit
        // of zero instead.
        if (limit > 0)
            settings.maxReplyBytes = limit;
        HttpHarness h(settings);
        const QString path = QStringLiteral("/v1/large/");
        h.service.on(FakeHost::apis, "GET", path, reply);
        HttpRequest request;
        request.url = QUrl(h.service.baseUrl(FakeHost::apis) + path);
        // Deletes the downloaded file together with its folder when the test ends.
        QTemporaryDir folder;

        std::optional<HttpRequestError> failure;
        // Catching by hand brings a download and a fetch to the same optional failure, so both
        // share the checks below.
        try {
            if (download)
                awaitTask(dioProvider(h.container)->download(request, folder.filePath(QStringLiteral("large")), {}));
            else
                awaitTask(dioProvider(h.container)->fetch(request));
        } catch (const HttpRequestError &error) {
            failure = error;
        }

        QCOMPARE(!failure.has_value(), succeeds);
        if (failure) {
            // The kind is only unknown here, so the cause checked next is what marks the body as
            // the reason. On a mismatch the failure's own text is printed.
            QVERIFY2(failure->kind() == HttpErrorKind::unknown, failure->what());
            QCOMPARE(failure->causeKind(), HttpErrorCause::format);
        }
        QVERIFY(h.delays->waits.isEmpty());
        // One request shows that nothing was fetched again, not even after the reply with status
        // 500.
        QCOMPARE(h.service.requests(FakeHost::apis, path).size(), 1);
    }

    // A redirect the request's rule refuses is refused again on every try.
    void aRefusedRedirectIsNotRetried()
    {
        HttpHarness h;
        // The second fake host has another origin than the first, which is what the rule on the
        // request will object to.
        const QString elsewhere = h.service.baseUrl(FakeHost::install) + QStringLiteral("/elsewhere");
        FakeReply moved = FakeReply::empty(302);
        moved.headers.append({"Location", elsewhere.toUtf8()});
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/moved/"), moved);
        HttpRequest request;
        request.url = QUrl(h.service.baseUrl(FakeHost::apis) + QStringLiteral("/v1/moved/"));
        // Allows redirects only within the origin of the request, so the Location registered above
        // is refused.
        request.redirects = RedirectRule::sameOrigin;

        std::optional<HttpRequestError> failure;
        try {
            awaitTask(dioProvider(h.container)->fetch(request));
        } catch (const HttpRequestError &error) {
            failure = error;
        }

        QVERIFY(failure);
        QCOMPARE(failure->causeKind(), HttpErrorCause::redirect);
        QVERIFY(h.delays->waits.isEmpty());
        QCOMPARE(h.service.requests(FakeHost::apis, QStringLiteral("/v1/moved/")).size(), 1);
        // The target saw no request at all, so the redirect was refused before it was followed and
        // not afterwards.
        QVERIFY(h.service.requests(FakeHost::install, QStringLiteral("/elsewhere")).isEmpty());
    }

    // The sent column is the number of requests that reach the service: none when the token is
    // cancelled beforehand, one in the other two rows.
    void aCancelledRequestIsNeverRetried_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("sent");
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<Waits>("waits");
        QTest::newRow("before sending") << "before" << 0 << HttpErrorKind::cancel << Waits{};
        QTest::newRow("while in flight") << "inFlight" << 1 << HttpErrorKind::cancel << Waits{};
        // The wait ends, the retry is dropped and the failure that caused it goes on.
        QTest::newRow("during a back-off") << "backOff" << 1 << HttpErrorKind::badResponse << Waits{seconds(1)};
    }
    void aCancelledRequestIsNeverRetried()
    {
        QFETCH(QString, when);
        QFETCH(int, sent);
        HttpHarness h;
        const QString path = QStringLiteral("/v1/cancel/");
        // The in-flight row needs a reply that does not finish by itself. The others get a 503,
        // which would be retried if the cancel did not prevent it.
        h.service.on(FakeHost::apis, "GET", path,
                     when == QLatin1String("inFlight") ? FakeReply::stalled() : FakeReply::json(QJsonObject{}, 503));
        auto token = std::make_shared<CancelToken>();
        if (when == QLatin1String("before"))
            token->cancel();
        // Cancels from within the recorded back-off, so the moment is exact and needs no real
        // waiting.
        if (when == QLatin1String("backOff"))
            h.delays->during = [token] { token->cancel(); };
        // The token is also the timer's context object: if it is destroyed first, the callback is
        // dropped, so the raw pointer is valid whenever the callback runs.
        if (when == QLatin1String("inFlight"))
            QTimer::singleShot(100, token.get(), [token = token.get()] { token->cancel(); });

        const auto failure = httpFailureOf(
            makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v1/cancel/").cancelToken(token)));
        QVERIFY(failure);
        QTEST(failure->kind(), "kind");
        QTEST(h.delays->waits, "waits");
        // Polled and not read just once, so a request that the service records a little later
        // still counts.
        QTRY_COMPARE_WITH_TIMEOUT(h.service.requests(FakeHost::apis, path).size(), sent, 10000);
    }

    // On the real timer a cancel ends the request at once, inside the cancel itself: a holder that
    // cancels as it goes at shutdown leaves no request waiting on a timer that never fires.
    void aCancelEndsTheRealBackOffAtOnce()
    {
        HttpHarness h;
        RecordingCrashReporter reporter;
        const QString path = QStringLiteral("/v1/unavailable/");
        h.service.on(FakeHost::apis, "GET", path, FakeReply::json(QJsonObject{}, 503));
        // Built directly and not through dioProvider, so the retry here waits on a real timer.
        const std::shared_ptr<HttpClient> client
            = buildHttpClient(h.container, std::nullopt, {HttpHarness::kConnectTimeout, HttpHarness::kTransferTimeout});
        auto counter = std::make_unique<AttemptCounter>();
        // Taken before the move: ownership passes to the client, but the object stays at its
        // address, and the client lives to the end of the test.
        const AttemptCounter &counted = *counter;
        client->addInterceptor(std::move(counter));
        HttpRequest request;
        request.url = QUrl(h.service.baseUrl(FakeHost::apis) + path);
        request.cancelToken = CancelToken::create();
        // Kept aside because the request, with its own copy of the pointer, is moved into the
        // fetch below.
        const std::shared_ptr<CancelToken> token = request.cancelToken;

        QCoro::Task<HttpResponse> fetching = client->fetch(std::move(request));
        // The failure capture reports the 503 in the same step in which the retry, next in the
        // chain, starts its 1 s back-off.
        QTRY_COMPARE_WITH_TIMEOUT(reporter.events.size(), 1, 10000);
        QCOMPARE(h.service.requests(FakeHost::apis, path).size(), 1);
        // Still pending after its only reply has failed, so the fetch must be sitting in the
        // back-off.
        QVERIFY(!fetching.isReady());
        token->cancel();
        // No event loop runs between the cancel and this line, so the fetch can only have finished
        // inside the cancel call.
        QVERIFY(fetching.isReady());

        QVERIFY(httpFailureOf(std::move(fetching)));
        // Started after the back-off's timer and longer than it: a retry the cancel left behind
        // would have started before this fires.
        QTimer after;
        after.setSingleShot(true);
        // A coarse timer, the default, may be off by 5 percent. At 1200 ms that is 60 ms, a good
        // part of the 200 ms margin.
        after.setTimerType(Qt::PreciseTimer);
        QSignalSpy fired(&after, &QTimer::timeout);
        // The first delay is 1 s, so this fires after 1200 ms, and the wait below allows up to 5 s
        // for it.
        after.start(RetryPolicy::kRetryDelays.front() + milliseconds(200));
        QVERIFY(fired.wait(5000));
        // The counter rises as an attempt starts, so it would show a second try even before the
        // service had recorded it.
        QCOMPARE(counted.attempts, 1);
        QCOMPARE(h.service.requests(FakeHost::apis, path).size(), 1);
    }

    // A client whose last holder is its own request, cancelled in flight: the abort ends the
    // request inside the reply's signal, and the client goes with it without deleting that reply
    // under its running call.
    void aClientHeldOnlyByItsRequestEndsCleanlyOnCancel()
    {
        HttpHarness h;
        const QString path = QStringLiteral("/v1/held/");
        h.service.on(FakeHost::apis, "GET", path, FakeReply::stalled());
        const std::shared_ptr<CancelToken> token = CancelToken::create();
        auto ended = std::make_shared<bool>(false);
        // The client is handed over as a temporary, so once this statement is done only the
        // running coroutine holds it. The token and the flag stay shared with the test, which
        // cancels through one and watches the other.
        runDetached(fetchDropping(buildHttpClient(h.container, std::nullopt,
                                                  {HttpHarness::kConnectTimeout, HttpHarness::kTransferTimeout}),
                                  QUrl(h.service.baseUrl(FakeHost::apis) + path), token, ended),
                    QStringLiteral("held client"));
        // Waits until the service has the request, so that the cancel hits a reply in flight and
        // not a request still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(h.service.requests(FakeHost::apis, path).size(), 1, 10000);

        token->cancel();
        // Once the flag is set the coroutine is at its end, and its hold on the client goes with
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(*ended, 10000);
        // The manager's own deletion, from the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(parkedManagers(), 0, 10000);
    }

    void aRetriedFormKeepsItsBoundaryAndFields()
    {
        HttpHarness h;
        const QString path = QStringLiteral("/v1/memberinfo/pc_viewer_device");
        // Two replies in order: the 503 forces one retry, and the second attempt gets the text OK.
        h.service.on(FakeHost::api, "POST", path, {FakeReply::text("busy", 503), FakeReply::text("OK")});
        // Kept by the test so that both recorded attempts can be compared with the same boundary
        // and fields.
        const HttpFormData form(
            {{QStringLiteral("chanCode"), QStringLiteral("38")}, {QStringLiteral("osDiv"), QStringLiteral("F")}});

        const QString reply = awaitTask(makeRepository<ProbeClient>(h.container)
                                            .text(RestRequest::post("/v1/memberinfo/pc_viewer_device")
                                                      .host(h.service.baseUrl(FakeHost::api))
                                                      .form(form)));
        QCOMPARE(reply, QStringLiteral("OK"));
        const QList<RecordedRequest> sent = h.service.requests(FakeHost::api, path);
        QCOMPARE(sent.size(), 2);
        for (const RecordedRequest &request : sent) {
            // The service splits the body by the boundary named in this header, so the header and
            // the body of a retry have to agree on it.
            QCOMPARE(request.header("Content-Type"), "multipart/form-data; boundary=" + form.boundary());
            QCOMPARE(request.formFields, form.fields());
        }
    }

    void theProxyValueRoutesRequestsThroughTheProxy()
    {
        HttpHarness h;
        LoopbackProxy proxy;
        const QString path = QStringLiteral("/v3/library/info/");
        h.service.on(FakeHost::apis, "GET", path,
                     FakeReply::json(QJsonObject{{QStringLiteral("via"), QStringLiteral("service")}}));
        ProxyServerState &proxyState = h.container.read<ProxyServerState>();
        // Held until the comparison below: if this client were freed, a new one could land on the
        // same address and look like the old one.
        const std::shared_ptr<HttpClient> direct = dioProvider(h.container);

        // Changing the state makes the provider give out another client, so the proxied one has to
        // be read after this line.
        proxyState.setValue(proxy.value());
        const std::shared_ptr<HttpClient> proxied = dioProvider(h.container);
        QVERIFY(proxied != direct);
        QCOMPARE(proxied->proxy().type(), QNetworkProxy::HttpProxy);
        // The repository is made after the change as well, so its call runs on the proxied client.
        const QJsonValue reply
            = awaitTask(makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v3/library/info/")));
        QCOMPARE(reply.toObject().value(QStringLiteral("via")), QJsonValue(QStringLiteral("service")));
        // An HTTP proxy receives the full URL in the request line, so the expected target is the
        // whole address and not just the path.
        QCOMPARE(proxy.targets(), QStringList{h.service.baseUrl(FakeHost::apis) + path});

        // An empty text and no value at all both mean no proxy, and either has to replace the
        // proxied client.
        for (const std::optional<QString> &none : {std::optional<QString>(QString()), std::optional<QString>()}) {
            proxyState.setValue(none);
            QVERIFY(dioProvider(h.container) != proxied);
            awaitTask(makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v3/library/info/")));
            // Still 1, from the call above: the calls in this loop go straight to the service.
            QCOMPARE(proxy.targets().size(), 1);
        }
        // One call through the proxy and two direct ones make 3, so the proxied call reached the
        // service too.
        QCOMPARE(h.service.requests(FakeHost::apis, path).size(), 3);
    }

    // An empty host column marks a value that has to be rejected; the 0 beside it is a filler that
    // is not compared.
    void proxyValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "proxy.local:8080"
                                       << "proxy.local" << 8080;
        QTest::newRow("address") << "10.0.0.2:3128"
                                 << "10.0.0.2" << 3128;
        // The brackets keep the colons of the address apart from the one before the port and are
        // not part of the host name.
        QTest::newRow("bracketed IPv6") << "[::1]:8888"
                                        << "::1" << 8888;
        QTest::newRow("no port") << "proxy.local" << QString() << 0;
        // A port has 16 bits and ends at 65535. Cut down to 16 bits, 70000 would quietly turn into
        // 4464.
        QTest::newRow("port out of range") << "proxy.local:70000" << QString() << 0;
        QTest::newRow("no host") << ":8080" << QString() << 0;
    }
    void proxyValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<QNetworkProxy> proxy = proxyFromValue(value);
        QCOMPARE(proxy.has_value(), !host.isEmpty());
        if (proxy) {
            QCOMPARE(proxy->hostName(), host);
            // port() returns a 16-bit type, and QCOMPARE wants both sides to have the same type,
            // hence the cast.
            QCOMPARE(int(proxy->port()), port);
        }
    }
};

// Creates a QCoreApplication without any GUI. The tests need it for their event loop, and
// parkedManagers() reads it through instance().
QTEST_GUILESS_MAIN(TestHttpRetry)
#include "tst_http_retry.moc"
