/*
 * Exercises the chain of interceptors that the shared HTTP client runs around a call, using a fake
 * service inside an HttpHarness. A typical test writes the stored preferences, registers a canned
 * reply, sends a call through ProbeClient and then compares what the service recorded with what
 * the delays, overlay, logout, console and crash recorders saw. Preferences, replies and recorders
 * have to be in place before the call, since they are read or filled while it runs. Two tests
 * destroy the harness while a client lives on, to check what remains of the chain. The masking of
 * logged data is tested on its own functions and then end to end.
 */
#include "service/http/custom_interceptor.h"
#include "service/http/dio_provider.h"
#include "service/http/log_redaction.h"
#include "service/http/network_state_notifier.h"
#include "support/http_harness.h"
#include "support/probe_client.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <latch>

using namespace tindral;
using namespace tindral::test;

namespace {
// Stands for an absent value in the QString columns. A null and an empty QString compare as equal,
// so a null string could not tell a missing header from an empty one.
const QString kNone = QStringLiteral("<none>");

// Turns a column value into a stored preference or a marker: kNone becomes nullopt, while other
// text, the empty string included, stays a present value.
std::optional<QString> optionalText(const QString &text)
{
    return text == kNone ? std::nullopt : std::optional<QString>(text);
}

// Gives kNone when the request had no such header, so one QTEST can check both a value and its
// absence. Latin-1 maps each byte to one character, so an unexpected byte shows in the comparison.
QString headerOrNone(const RecordedRequest &request, const QByteArray &name)
{
    const std::optional<QByteArray> value = request.header(name);
    return value ? QString::fromLatin1(*value) : kNone;
}
// Counts the steps it is run for, in counters that outlive the client.
class CountingInterceptor final : public HttpInterceptor
{
public:
    // Shared between the test and the interceptor, because addInterceptor takes the interceptor by
    // unique_ptr and leaves the test no handle of its own.
    struct Counts
    {
        int responses = 0;
        int errors = 0;
    };
    explicit CountingInterceptor(std::shared_ptr<Counts> counts)
        : m_counts(std::move(counts))
    {
    }
    void onResponse(const HttpRequest &, const HttpResponse &) override { ++m_counts->responses; }
    QCoro::Task<std::optional<HttpResponse>> onError(const HttpRequest &, const HttpRequestError &) override
    {
        // A QCoro task runs eagerly up to its first suspension, so the count rises at the call
        // even if the result is not awaited.
        ++m_counts->errors;
        // No replacement response is offered, so counting does not turn a failure into a success.
        co_return std::nullopt;
    }

private:
    std::shared_ptr<Counts> m_counts;
};
} // namespace

// No state is kept between the slots: one that needs a harness builds its own, so slots and rows
// can run alone. A slot ending in _data fills the table for the slot of the same name, which then
// runs once per row.
class TestHttpInterceptor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row gives the call and the stored preferences, then the five headers the service must
    // receive. In the marker columns "true" asks for the stored value, "false" is sent on as
    // written and kNone leaves the marker off.
    void headerRules_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sessionMarker");
        QTest::addColumn<QString>("storedSession");
        QTest::addColumn<QString>("trackingMarker");
        QTest::addColumn<QString>("storedTracking");
        QTest::addColumn<int>("adult"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("adultHeader");
        QTest::addColumn<QString>("tracking");

        const QString v = QStringLiteral("1.250610.1");
        // The -1 leaves the adult preference as the harness made it, and the GET still expects Y,
        // so the default is a sent flag and not a missing header.
        QTest::newRow("marked GET with a session")
            << QByteArray("GET") << "/v3/library/info/"
            << "true"
            << "S-1" << kNone << kNone << -1 << "S-1" << kNone << kNone << "Y" << kNone;
        QTest::newRow("Session false passes unchanged, no session needed")
            << QByteArray("POST") << "/v3/content/deep"
            << "false" << kNone << kNone << kNone << -1 << kNone << "false" << kNone << kNone << kNone;
        // A stored session is not enough by itself: without the marker no session-id goes out. The
        // adult flag does not depend on the marker and is still sent.
        QTest::newRow("unmarked call carries no session")
            << QByteArray("GET") << "/v1/device/list" << kNone << "S-1" << kNone << kNone << 1 << kNone << kNone
            << kNone << "Y" << kNone;
        // The version depends on the path beginning with /contents/ and the adult flag on the
        // method being GET. This row meets both conditions; the next one keeps the path but not
        // the method.
        QTest::newRow("contents GET: version and adult flag")
            << QByteArray("GET") << "/contents/viewer/episode/next/u1/"
            << "true"
            << "S-1" << kNone << kNone << 1 << "S-1" << kNone << v << "Y" << kNone;
        QTest::newRow("contents POST: version only")
            << QByteArray("POST") << "/contents/viewer/episode/history/"
            << "true"
            << "S-1" << kNone << kNone << 1 << "S-1" << kNone << v << kNone << kNone;
        // Here contents is the second segment, so a search for the word anywhere in the path would
        // add the version by mistake.
        QTest::newRow("contents as a later segment: no version")
            << QByteArray("GET") << "/v3/contents/"
            << "true"
            << "S-1" << kNone << kNone << 1 << "S-1" << kNone << kNone << "Y" << kNone;
        QTest::newRow("adult flag false") << QByteArray("GET") << "/v3/x/"
                                          << "true"
                                          << "S-1" << kNone << kNone << 0 << "S-1" << kNone << kNone << "N" << kNone;
        QTest::newRow("adult flag true") << QByteArray("GET") << "/v3/x/"
                                         << "true"
                                         << "S-1" << kNone << kNone << 1 << "S-1" << kNone << kNone << "Y" << kNone;
        // The stored flag is false, which a GET would send as N; for DELETE the header must be
        // missing altogether.
        QTest::newRow("DELETE has no adult flag")
            << QByteArray("DELETE") << "/v3/member/logout/"
            << "true"
            << "S-1" << kNone << kNone << 0 << "S-1" << kNone << kNone << kNone << kNone;
        QTest::newRow("tracking marker with a stored id") << QByteArray("POST") << "/"
                                                          << "true"
                                                          << "S-1"
                                                          << "true"
                                                          << "T-9" << -1 << "S-1" << kNone << kNone << kNone << "T-9";
        // Unlike a missing session, a missing tracking id does not stop the call: the marker is
        // removed and the request goes out without the header.
        QTest::newRow("tracking marker without a stored id")
            << QByteArray("POST") << "/"
            << "false" << kNone << "true" << kNone << -1 << kNone << "false" << kNone << kNone << kNone;
        QTest::newRow("tracking false passes unchanged")
            << QByteArray("POST") << "/"
            << "false" << kNone << "false"
            << "T-9" << -1 << kNone << "false" << kNone << kNone << "false";
        // Sent raw, the line break would end the Tracking-Id header and begin another one named
        // X-Evil. The value is dropped whole, and the call still succeeds.
        QTest::newRow("tracking id with a line break is not sent")
            << QByteArray("POST") << "/"
            << "false" << kNone << "true"
            << "T-9\r\nX-Evil: 1" << -1 << kNone << "false" << kNone << kNone << kNone;
    }
    void headerRules()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, sessionMarker);
        QFETCH(QString, storedSession);
        QFETCH(QString, trackingMarker);
        QFETCH(QString, storedTracking);
        QFETCH(int, adult);

        HttpHarness h;
        h.prefs.sessionId = optionalText(storedSession);
        h.prefs.userActId = optionalText(storedTracking);
        // Only 0 and 1 write the preference; -1 must not touch it, or the default would go
        // untested.
        if (adult >= 0)
            h.prefs.adultValid = adult == 1;
        h.service.on(FakeHost::apis, method, path, FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}}));

        // A method other than GET and POST falls through to DELETE, so a row with a new verb needs
        // its own branch here.
        RestRequest request = method == "GET" ? RestRequest::get(path.toUtf8().constData())
            : method == "POST"                ? RestRequest::post(path.toUtf8().constData())
                                              : RestRequest::del(path.toUtf8().constData());
        // For kNone the argument is nullopt and the call has no marker at all, which is a
        // different case from a marker of "false".
        request.header("Session", optionalText(sessionMarker)).header("Tracking-Id", optionalText(trackingMarker));
        const QJsonValue reply = awaitTask(makeRepository<ProbeClient>(h.container).untyped(request));
        // Shows that the call went through, so the lookup below has a recorded request to return.
        QCOMPARE(reply.toObject().value(QStringLiteral("ok")), QJsonValue(true));

        const RecordedRequest sent = h.service.lastRequest(FakeHost::apis, path);
        QCOMPARE(sent.method, method);
        // QTEST compares with the named column of the current row, so the five expected headers
        // need no QFETCH above.
        QTEST(headerOrNone(sent, "session-id"), "sessionId");
        QTEST(headerOrNone(sent, "Session"), "session");
        QTEST(headerOrNone(sent, "X-Api-Version"), "version");
        QTEST(headerOrNone(sent, "Show-Adult-Content"), "adultHeader");
        QTEST(headerOrNone(sent, "Tracking-Id"), "tracking");
        // Checked for every row, though only the stored id with the line break could produce this
        // header.
        QVERIFY(!sent.header("X-Evil"));
    }

    // Three stored values that count as no session: nothing at all, an empty string, and a text
    // whose line break cannot go into a header.
    void markedCallWithoutSessionIsRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("storedSession");
        QTest::newRow("absent") << kNone;
        QTest::newRow("empty") << QString();
        QTest::newRow("not a header value") << QStringLiteral("S-1\r\nX-Evil: 1");
    }
    // The interceptor ends the call with a failure of its own, so the service must see nothing,
    // and the retry, the log, the crash capture and the logout must stay idle.
    void markedCallWithoutSessionIsRefusedBeforeSending()
    {
        QFETCH(QString, storedSession);
        ConsoleCapture console;
        RecordingCrashReporter crashes;
        HttpHarness h;
        h.prefs.sessionId = optionalText(storedSession);
        // A working reply is registered on purpose: a call that slipped through would succeed, and
        // the missing failure would give it away.
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/library/info/"), FakeReply::json(QJsonObject{}));

        const auto failure
            = httpFailureOf(makeRepository<ProbeClient>(h.container)
                                .untyped(RestRequest::get("/v3/library/info/").query("library_seq", "7").session()));
        QVERIFY(failure);
        // The refusal is reported under badCertificate, with the reason only in cause(), so the
        // kind and the text are checked together.
        QCOMPARE(failure->kind(), HttpErrorKind::badCertificate);
        // The cause ends with the full address, query included, so the expected text starts from
        // the fake service's own base URL.
        const QString uri = h.service.baseUrl(FakeHost::apis) + QStringLiteral("/v3/library/info/?library_seq=7");
        QCOMPARE(failure->cause(), QStringLiteral("No session found. Please login again. \nuri: ") + uri);
        QVERIFY(h.service.requests().isEmpty());
        // An empty list shows that the retry did not treat the refusal as a passing failure; a
        // second try would lack the session just the same.
        QVERIFY(h.delays->waits.isEmpty());
        QVERIFY(!console.contains(QStringLiteral("HttpRequestError")));
        // Matters for the third row, where the rejected value itself begins with S-1.
        QVERIFY(!console.contains(QStringLiteral("S-1")));
        QVERIFY(crashes.events.isEmpty());
        QVERIFY(h.logout.calls.isEmpty());
    }

    // A client kept by a request still in flight outlives its container: it sends nothing more
    // and reaches none of its interceptors, which point into the container.
    void clientOutlivingItsContainerSendsNothing()
    {
        // Held by pointer so the test can end the harness, and the container in it, while the
        // client lives on.
        auto h = std::make_unique<HttpHarness>();
        const std::shared_ptr<HttpClient> client = dioProvider(h->container);
        HttpRequest request;
        // Built before the reset, because the base URL comes from the harness's own service.
        request.url = QUrl(h->service.baseUrl(FakeHost::apis) + QStringLiteral("/v3/library/info/"));
        h.reset();
        // The fetch has to end with a failure instead of hanging, so a caller that still awaits it
        // is released.
        const auto failure = httpFailureOf(client->fetch(request));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::cancel);
    }

    // The answer of a request already in flight arrives after the container has gone: it runs
    // none of the interceptors (a 5xx would reach the crash capture, the retry and the expiry
    // check; any answer the step added last) and still ends the request.
    void answerArrivingAfterTheContainerRunsNoInterceptor_data()
    {
        // Beside each status stands a console text that would betray a run of the interceptors,
        // one for a response and one for an error.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("interceptorTrace");
        QTest::newRow("success") << 200 << QStringLiteral("[RES]");
        QTest::newRow("server error") << 503 << QStringLiteral("onError data");
    }
    void answerArrivingAfterTheContainerRunsNoInterceptor()
    {
        QFETCH(int, status);
        QFETCH(QString, interceptorTrace);
        ConsoleCapture console;
        RecordingCrashReporter crashes;
        // Outlives the harness: the reply is held until the container is gone.
        FakeService outside;
        // The handler and the test share the latch, so it lasts as long as either of them still
        // needs it.
        auto release = std::make_shared<std::latch>(1);
        outside.setFallback(FakeHost::apis, [release, status](const RecordedRequest &) {
            // Blocks the thread that answers. That cannot be the test's own thread, which has to
            // go on and open the latch.
            release->wait();
            return std::optional<FakeReply>(FakeReply::json(QJsonObject{}, status));
        });
        // A latch of 1 may be counted down only once, as going below zero is undefined. The flag
        // stops the guard from doing it again after the normal path, while a failed check that
        // returns early still frees the waiting handler.
        bool released = false;
        const auto releaseOnce = qScopeGuard([&] {
            if (!released)
                release->count_down();
        });

        auto h = std::make_unique<HttpHarness>();
        const std::shared_ptr<HttpClient> client = dioProvider(h->container);
        const auto counts = std::make_shared<CountingInterceptor::Counts>();
        // The counts reveal a run of the chain even where it would leave no console text.
        client->addInterceptor(std::make_unique<CountingInterceptor>(counts));
        HttpRequest request;
        request.url = QUrl(outside.baseUrl(FakeHost::apis) + QStringLiteral("/v1/held/"));
        // The eager coroutine starts the request at once; its task is kept and awaited only after
        // the container has gone.
        QCoro::Task<HttpResponse> fetching = client->fetch(request);
        // The recorded request proves that the call is in flight. Resetting sooner could test a
        // request that was never sent, which is the case of the test above.
        QTRY_COMPARE_WITH_TIMEOUT(outside.requests().size(), 1, 10000);

        // The order matters: the container goes first and the latch opens after it, so the answer
        // cannot arrive while the interceptors still have their container.
        h.reset();
        released = true;
        release->count_down();
        const auto failure = httpFailureOf(std::move(fetching));
        // Only the status decides the outcome: 200 is below 300 and gives a response, 503 is not
        // and gives a failure.
        QCOMPARE(failure.has_value(), status >= 300);
        QCOMPARE(outside.requests().size(), 1); // no retry
        QVERIFY(crashes.events.isEmpty());
        QVERIFY(!console.contains(interceptorTrace));
        QCOMPARE(counts->responses, 0);
        QCOMPARE(counts->errors, 0);
    }

    void sessionExpiryGivesOneNoticeAndOneLogout_data()
    {
        // The body is kept as raw bytes, so a row can hold JSON of any shape or plain text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expires");
        QTest::newRow("numeric code") << 401 << QByteArray(R"({"errors": {"code": 700, "message": "expired"}})")
                                      << true;
        QTest::newRow("text code") << 400 << QByteArray(R"({"errors": {"code": "700"}})") << true;
        // Retried three times: the interceptor asks four times, the overlay shows one notice.
        QTest::newRow("on a retried status") << 500 << QByteArray(R"({"errors": {"code": 700}})") << true;
        // 7000 begins with 700, so a comparison by prefix would match it by mistake.
        QTest::newRow("another code") << 401 << QByteArray(R"({"errors": {"code": 7000}})") << false;
        QTest::newRow("code outside errors") << 401 << QByteArray(R"({"code": 700})") << false;
        // Cutting 700.5 down to an integer would give 700 and raise a false notice.
        QTest::newRow("fractional code") << 401 << QByteArray(R"({"errors": {"code": 700.5}})") << false;
        QTest::newRow("errors not an object") << 401 << QByteArray(R"({"errors": [700]})") << false;
        QTest::newRow("text body") << 401 << QByteArray("700") << false;
    }
    void sessionExpiryGivesOneNoticeAndOneLogout()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expires);
        HttpHarness h;
        h.prefs.sessionId = QStringLiteral("S-1");
        // The first byte picks the content type: the JSON rows begin with a brace, and the bare
        // 700 goes out as text.
        const FakeReply reply = body.startsWith('{') ? FakeReply::rawJson(body, status) : FakeReply::text(body, status);
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/status/"), reply);

        const auto failure = httpFailureOf(
            makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v1/member/status/").session()));
        QVERIFY(failure);
        // The caller still gets the original status, expired or not; the notice comes on top of
        // the failure and does not replace it.
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(h.overlay.shown, expires ? 1 : 0);
        QVERIFY(h.logout.calls.isEmpty()); // only the member's confirmation logs out

        // Done for the other rows too: with no notice shown, confirming must have no effect.
        h.overlay.confirm();
        // One entry holding true stands for one logout call made with the argument true.
        QCOMPARE(h.logout.calls, expires ? QList<bool>{true} : QList<bool>{});
    }

    // Calls the static reader directly, without a client, so the shape of the body is the only
    // thing that varies.
    void serverErrorCodeReadsOnlyTheErrorsCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expiry");
        QTest::newRow("700") << QByteArray(R"({"errors": {"code": 700}})") << true;
        QTest::newRow("\"700\"") << QByteArray(R"({"errors": {"code": "700"}})") << true;
        QTest::newRow("null code") << QByteArray(R"({"errors": {"code": null}})") << false;
        QTest::newRow("list body") << QByteArray(R"([{"errors": {"code": 700}}])") << false;
    }
    void serverErrorCodeReadsOnlyTheErrorsCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, expiry);
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // A list has to stay a list: object() on an array document returns an empty object, and
        // the list row would then pass without testing a list.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QCOMPARE(CustomInterceptor::serverErrorCode(value).has_value(), expiry);
    }

    // Follows one lasting 503 through the chain: a capture per attempt, three back-offs, then the
    // change of state, with the failure still handed to the caller.
    void persistent503MarksTheServiceUnavailable()
    {
        RecordingCrashReporter crashes;
        HttpHarness h;
        h.prefs.sessionId = QStringLiteral("S-1");
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/library/bookread/reading/"),
                     FakeReply::json(QJsonObject{}, 503));
        // Checked first, so the state seen at the end is known to come from this call.
        QCOMPARE(h.networkState().state(), NetworkState::connected);

        const auto failure = httpFailureOf(makeRepository<ProbeClient>(h.container)
                                               .untyped(RestRequest::get("/v3/library/bookread/reading/").session()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        QCOMPARE(failure->statusCode(), std::optional<int>(503));
        // One first try and three retries make 4 requests, all answered by the single registered
        // reply.
        QCOMPARE(h.service.requests(FakeHost::apis, QStringLiteral("/v3/library/bookread/reading/")).size(), 4);
        using std::chrono::seconds;
        QCOMPARE(h.delays->waits, (QList<std::chrono::milliseconds>{seconds(1), seconds(2), seconds(3)}));
        // The capture at the head of the chain sees every failed attempt.
        QCOMPARE(crashes.events.size(), 4);
        QCOMPARE(h.networkState().state(), NetworkState::serviceUnavailable);
        QCOMPARE(h.overlay.shown, 0);
    }

    // The rows lie on both sides of the 5xx range: 404 below it, 501 and 505 inside, 600 above. A
    // check for 500 and up without an upper bound would fail on 600.
    void onlyServerErrorsReachTheCrashReporter_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reported");
        QTest::newRow("404") << 404 << false;
        QTest::newRow("501") << 501 << true;
        QTest::newRow("505") << 505 << true;
        QTest::newRow("600") << 600 << false;
    }
    void onlyServerErrorsReachTheCrashReporter()
    {
        QFETCH(int, status);
        QFETCH(bool, reported);
        RecordingCrashReporter crashes;
        HttpHarness h;
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/x/"), FakeReply::json(QJsonObject{}, status));
        QVERIFY(httpFailureOf(makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v1/x/"))));
        // Compares only whether there are events, not how many, since a retried status would be
        // captured more than once.
        QCOMPARE(!crashes.events.isEmpty(), reported);
        if (reported)
            QVERIFY(crashes.events.first().text.contains(QString::number(status)));
    }

    // The masking functions run while the table is built, so a row holds the finished text beside
    // the expected one and the test slot only compares them.
    void loggedRequestDataIsMasked_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // Fields are masked by name, also inside the nested list, and the address within the
        // sentence in note is masked by its form. QJsonObject sorts its keys, hence book_id before
        // email in the result.
        const HttpBody json = HttpBody::json(
            R"({"email":"a@b.kr","book_id":"b1","nested":[{"session_id":"s"}],"note":"mail me at a@b.kr"})");
        QTest::newRow("JSON body") << redactedBody(
            json) << R"({"book_id":"b1","email":"***","nested":[{"session_id":"***"}],"note":"mail me at ***"})";
        // Plain text has no fields to mask by name, so only its size is given: 6 + 6 + 1 + 6 = 19
        // bytes.
        QTest::newRow("text body") << redactedBody(HttpBody::text("email=a@b.kr&code=1")) << "<19 bytes of text>";
        QTest::newRow("form") << redactedBody(HttpBody::formData(HttpFormData(
            {{QStringLiteral("uuid"), QStringLiteral("u-1")}, {QStringLiteral("osDiv"), QStringLiteral("F")}})))
                              << "[uuid: ***, osDiv: F]";
        QTest::newRow("no body") << redactedBody({}) << "null";
        // Names match without regard to case, so DEVICE_UDID is masked like udid while device_type
        // stays readable. Upper case sorts first in the result.
        QTest::newRow("device ids") << redactedBody(
            HttpBody::json(R"({"udid":"d-1","device_type":"pc","DEVICE_UDID":"d-1"})"))
                                    << R"({"DEVICE_UDID":"***","device_type":"pc","udid":"***"})";
        // With secret set the whole body is withheld, field names included. The length is 30 for
        // the four quoted texts plus 5 for braces, colons and comma, which gives 35.
        HttpBody signOn = HttpBody::json(R"({"key":"k-1","value":"sso-address"})");
        signOn.secret = true;
        QTest::newRow("secret body") << redactedBody(signOn) << "<35 bytes, not shown>";
        QTest::newRow("query") << redactedUrl(QUrl(QStringLiteral("http://h/p?session_id=s1&page=2&next=x")))
                               << "http://h/p?session_id=***&page=2&next=x";
        // The value of datas is itself JSON: its email is masked as in a body, and the result is
        // encoded again. Sorting moves email ahead of mem_seq, and colons and commas come back
        // unescaped.
        QTest::newRow("JSON in a query value")
            << redactedUrl(QUrl::fromEncoded(
                   "http://h/v2/log/crash?datas=%7B%22mem_seq%22%3A%221%22%2C%22email%22%3A%22a%40b.kr%22%7D"))
            << "http://h/v2/log/crash?datas=%7B%22email%22:%22***%22,%22mem_seq%22:%221%22%7D";
        HttpHeaders headers;
        headers.set("session-id", "s1");
        headers.set("Tracking-Id", "t1");
        QTest::newRow("headers") << redactedHeaders(headers) << "{session-id: ***, Tracking-Id: t1}";
    }
    void loggedRequestDataIsMasked()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // Sends four secrets by different routes through failing calls, then searches everything that
    // was logged or reported for them.
    void noSecretReachesALogLineOrTheCrashReporter()
    {
        // The four values are distinctive, so a hit in a line is hardly a chance match with a path
        // or a status.
        const QString session = QStringLiteral("SESSION-SECRET-5e1f");
        const QString email = QStringLiteral("kim.secret@example.com");
        const QString code = QStringLiteral("834291");
        const QString uuid = QStringLiteral("DEVICE-UUID-77aa");

        ConsoleCapture console;
        RecordingCrashReporter crashes;
        HttpHarness h;
        h.prefs.sessionId = session;
        // The 400 is final, while the 500 and 502 below are retried and reported, so the lines of
        // the retry and the crash capture are searched as well.
        h.service.on(FakeHost::apis, "POST", QStringLiteral("/v1/b2b/auth_email/check/"),
                     FakeReply::rawJson(R"({"errors": {"code": 400, "message": "wrong code"}})", 400));
        h.service.on(FakeHost::apis, "POST", QStringLiteral("/v1/memberinfo/pc_viewer_device"),
                     FakeReply::json(QJsonObject{}, 500));
        h.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/member/session/refresh/"),
                     FakeReply::json(QJsonObject{}, 502));

        const ProbeClient client = makeRepository<ProbeClient>(h.container);
        QVERIFY(httpFailureOf(
            client.untyped(RestRequest::post("/v1/b2b/auth_email/check/")
                               .json(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("auth_code"), code}})
                               .session())));
        // Takes the form route, where the uuid is a form field and not a JSON key.
        QVERIFY(httpFailureOf(client.text(RestRequest::post("/v1/memberinfo/pc_viewer_device")
                                              .form(HttpFormData({{QStringLiteral("uuid"), uuid},
                                                                  {QStringLiteral("chanCode"), QStringLiteral("38")}}))
                                              .session())));
        // Puts the uuid one object deeper and the address inside a sentence, so masking only
        // top-level names would not be enough.
        QVERIFY(httpFailureOf(client.untyped(
            RestRequest::post("/v3/member/session/refresh/")
                .json(QJsonObject{{QStringLiteral("device"), QJsonObject{{QStringLiteral("uuid"), uuid}}},
                                  {QStringLiteral("note"), QStringLiteral("contact ") + email}})
                .session())));
        // The secrets did reach the service.
        QCOMPARE(
            h.service.lastRequest(FakeHost::apis, QStringLiteral("/v1/b2b/auth_email/check/")).header("session-id"),
            session.toUtf8());

        // Without these two checks, an empty capture or a log that never mentions request data
        // would let the search below pass for nothing.
        QVERIFY(!console.lines().isEmpty());
        QVERIFY(console.contains(QStringLiteral("- Request Data:")));
        // Gathers console lines and crash events into one list, so a single loop searches both. A
        // text field added to CrashEvent has to be added here too, or it goes unsearched.
        QStringList seen = console.lines();
        for (const CrashEvent &event : crashes.events) {
            seen << event.text << event.stackTrace;
            for (const QVariant &extra : event.extras)
                seen << extra.toString();
            seen << event.tags.values();
        }
        for (const QString &line : seen) {
            for (const QString &secret : {session, email, code, uuid})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file,
// and its meta-object code must be compiled together with it.
QTEST_GUILESS_MAIN(TestHttpInterceptor)
#include "tst_http_interceptor.moc"
