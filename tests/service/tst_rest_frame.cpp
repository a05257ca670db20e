/*
 * Exercises the layer that all the repositories share: how a RestRequest becomes a path, query,
 * headers and body, and how a reply or an error status becomes a value or an exception. Most tests
 * register a reply with the fake service, send a request through ProbeClient, then compare the
 * recorded request or the decoded result. Requests that must be refused are checked twice, by
 * exception type and by an empty request record. The last three tests turn to the real
 * repositories, to see which host each one takes and whether they share one HTTP client.
 */
#include "service/http/flavor_config.h"
#include "service/json/json_fields.h"
#include "service/models/base/envelopes.h"
#include "service/rest/b2b_repository.h"
#include "service/rest/content_repository.h"
#include "service/rest/device_repository.h"
#include "service/rest/external_repository.h"
#include "service/rest/install_repository.h"
#include "service/rest/library_repository.h"
#include "service/rest/log_repository.h"
#include "service/rest/member_info_repository.h"
#include "service/rest/member_repository.h"
#include "service/rest/review_repository.h"
#include "service/rest/user_act_repository.h"
#include "service/rest/viewer_repository.h"
#include "support/http_harness.h"
#include "support/probe_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {
// The smallest model that can show how fields are read. Both fields are optional, so a reply with
// only a name, as in the list test, still decodes.
struct Sample
{
    std::optional<QString> name;
    std::optional<qint64> count;

    static Sample fromJson(const QJsonObject &json)
    {
        // The tests below fix what readInt does here: 3.9 is read as 3, and a text value throws
        // JsonTypeError.
        return {json::readString(json, QStringLiteral("name")), json::readInt(json, QStringLiteral("count"))};
    }
};

// True only if the task ends with Error or a class derived from it. Success and a different
// exception both give false, so a failed check doesn't tell which of the two happened.
template<class Error, class T>
bool failsWith(QCoro::Task<T> task)
{
    // A QCoro task can't be copied, so it is moved on. The pointer is null if the task finished
    // normally, and the function then falls through to false.
    const std::exception_ptr failure = failureOf(std::move(task));
    try {
        // The type of a stored exception can only be found by throwing it again and seeing which
        // handler takes it.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const Error &) {
        return true;
    } catch (...) {
    }
    return false;
}
} // namespace

// Each test builds its own HttpHarness, so registered replies and recorded requests don't carry
// over from one test or table row to the next.
class TestRestFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The paths are in encoded form. "a/b" becomes a%2Fb and so remains one segment, where a bare
    // slash would have made two and reached a different endpoint.
    void pathArgumentsStayInsideTheirSegment_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");
        QTest::newRow("slash") << "a/b"
                               << "/v3/viewer/next/a%2Fb/";
        // The dots are left as they are. Encoding the slashes is enough, since the whole argument
        // is then one long segment and no longer a step up the path.
        QTest::newRow("climbing out") << "../../v1/member/logout"
                                      << "/v3/viewer/next/..%2F..%2Fv1%2Fmember%2Flogout/";
        QTest::newRow("query inside") << "x?y=1&z"
                                      << "/v3/viewer/next/x%3Fy%3D1%26z/";
        QTest::newRow("fragment") << "#top"
                                  << "/v3/viewer/next/%23top/";
        // The percent sign is encoded even if it looks like part of an escape, so 50%2F becomes
        // 50%252F and decodes to the original text instead of "50/".
        QTest::newRow("percent") << "50%2F"
                                 << "/v3/viewer/next/50%252F/";
        QTest::newRow("backslash and space") << "a\\b c"
                                             << "/v3/viewer/next/a%5Cb%20c/";
        // Non-ASCII text is encoded as UTF-8, with three bytes for each of these syllables: ED 95
        // 9C and EA B8 80.
        QTest::newRow("korean") << QStringLiteral("한글") << "/v3/viewer/next/%ED%95%9C%EA%B8%80/";
        // Dots are refused only when they make up the whole argument, as the next test shows.
        QTest::newRow("dots inside a name") << "a..b"
                                            << "/v3/viewer/next/a..b/";
        // An empty argument isn't refused; it leaves an empty segment, seen as two slashes in a
        // row.
        QTest::newRow("empty") << ""
                               << "/v3/viewer/next//";
    }
    void pathArgumentsStayInsideTheirSegment()
    {
        QFETCH(QString, argument);
        QFETCH(QString, path);
        HttpHarness h;
        // The reply is registered under the encoded path, so a request with a decoded or
        // differently encoded path wouldn't get the "hit" answer.
        h.service.on(FakeHost::apis, "GET", path,
                     FakeReply::json(QJsonObject{{QStringLiteral("name"), QStringLiteral("hit")}}));
        const Sample sample = awaitTask(
            makeRepository<ProbeClient>(h.container).model<Sample>(RestRequest::get("/v3/viewer/next/{}/", argument)));
        QCOMPARE(sample.name, QStringLiteral("hit"));
        QCOMPARE(h.service.lastRequest(FakeHost::apis, path).path, path);
    }

    // Encoding can't protect these two. URL rules treat %2E as the same as a dot, so
    // /v3/viewer/download/../ could still be shortened to /v3/viewer/, and the argument has to be
    // refused instead.
    void dotSegmentArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
    }
    void dotSegmentArgumentsAreRefused()
    {
        QFETCH(QString, argument);
        HttpHarness h;
        QVERIFY(failsWith<RestArgumentError>(
            makeRepository<ProbeClient>(h.container).untyped(RestRequest::get("/v3/viewer/download/{}/", argument))));
        // The error has to come before sending, so the service must not have seen a single
        // request.
        QVERIFY(h.service.requests().isEmpty());
    }

    // Three arguments fill three placeholders from left to right, and each is encoded separately:
    // "u/1" becomes u%2F1, while the slashes of the template stay.
    void severalArgumentsFillTheirPlacesInOrder()
    {
        HttpHarness h;
        const QString path = QStringLiteral("/v3/viewer/log/episode/ping/u%2F1/background/");
        h.service.on(FakeHost::apis, "POST", path, FakeReply::json(QJsonObject{}));
        awaitTask(makeRepository<ProbeClient>(h.container)
                      .nothing(RestRequest::post("/v3/viewer/log/{}/{}/{}/background/", QStringLiteral("episode"),
                                                 QStringLiteral("ping"), QStringLiteral("u/1"))
                                   .json(QJsonObject{})));
        QCOMPARE(h.service.lastRequest(FakeHost::apis, path).body, QByteArray("{}"));
    }

    // Covers the value types a query accepts. The char literal matters because C++ prefers
    // converting a pointer to bool over building a QString, and it must still arrive as
    // sort_number, not as true.
    void queryValuesAreEncodedWholeAndInOrder()
    {
        HttpHarness h;
        const QString path = QStringLiteral("/contents/content/b1/episodes/");
        h.service.on(FakeHost::apis, "GET", path, FakeReply::json(QJsonObject{}));
        // Contains the characters that would end or split a query value if left bare: an
        // ampersand, a hash, a space and a plus. It must arrive as one value.
        const QString next = QStringLiteral("https://web.example/page?a=1&b=2 c+d#x");
        awaitTask(makeRepository<ProbeClient>(h.container)
                      .untyped(RestRequest::get("/contents/content/{}/episodes/", QStringLiteral("b1"))
                                   .query(QStringLiteral("page"), 1)
                                   .query(QStringLiteral("size"), qint64(1))
                                   .query(QStringLiteral("ordering"), "sort_number")
                                   .query(QStringLiteral("flag"), true)
                                   .query(QStringLiteral("absent"), std::optional<QString>())
                                   .query(QStringLiteral("next"), next)));
        const RecordedRequest sent = h.service.lastRequest(FakeHost::apis, path);
        // Six parameters are set but five are expected, since the empty optional is dropped rather
        // than sent as an empty value. Comparing lists also checks the order.
        const QList<QPair<QString, QString>> expected{{QStringLiteral("page"), QStringLiteral("1")},
                                                      {QStringLiteral("size"), QStringLiteral("1")},
                                                      {QStringLiteral("ordering"), QStringLiteral("sort_number")},
                                                      {QStringLiteral("flag"), QStringLiteral("true")},
                                                      {QStringLiteral("next"), next}};
        QCOMPARE(sent.query, expected);
    }

    // The kind column selects the branch that builds the body in the test, and body is what must
    // arrive, byte for byte.
    void bodiesAreSentAsBuilt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("absent model") << "emptyObject" << QByteArray("{}") << QByteArray("application/json");
        QTest::newRow("model") << "object" << QByteArray(R"({"book_id":"b1"})") << QByteArray("application/json");
        QTest::newRow("empty list") << "emptyArray" << QByteArray("[]") << QByteArray("application/json");
        QTest::newRow("list") << "array" << QByteArray(R"([{"a":1},{"a":2}])") << QByteArray("application/json");
        // The odd spacing would be lost if the text were parsed and written again, so this row
        // shows that it isn't.
        QTest::newRow("text, unchanged") << "text" << QByteArray(R"({"div":"pvc", "x" : 1})")
                                         << QByteArray("application/json");
        QTest::newRow("no body") << "none" << QByteArray() << QByteArray();
    }
    void bodiesAreSentAsBuilt()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        HttpHarness h;
        h.service.on(FakeHost::apis, "POST", QStringLiteral("/v2/log/crash"), FakeReply::json(QJsonObject{}));
        // The branches ignore what json() and text() return, so this relies on them changing the
        // request in place. The kind "none" matches no branch and leaves the request without a
        // body.
        RestRequest request = RestRequest::post("/v2/log/crash");
        if (kind == QLatin1String("emptyObject"))
            request.json(QJsonObject{});
        else if (kind == QLatin1String("object"))
            request.json(QJsonObject{{QStringLiteral("book_id"), QStringLiteral("b1")}});
        else if (kind == QLatin1String("emptyArray"))
            request.json(QJsonArray{});
        else if (kind == QLatin1String("array"))
            request.json(QJsonArray{QJsonObject{{QStringLiteral("a"), 1}}, QJsonObject{{QStringLiteral("a"), 2}}});
        else if (kind == QLatin1String("text"))
            request.text(QString::fromUtf8(body));
        awaitTask(makeRepository<ProbeClient>(h.container).untyped(request));
        const RecordedRequest sent = h.service.lastRequest(FakeHost::apis, QStringLiteral("/v2/log/crash"));
        QCOMPARE(sent.body, body);
        // The length is counted in bytes and is expected even without a body, where it must be 0.
        QCOMPARE(sent.header("Content-Length"), QByteArray::number(body.size()));
        // An empty expected type means the header isn't checked, not that it must be missing.
        if (!contentType.isEmpty())
            QCOMPARE(sent.header("Content-Type"), contentType);
    }

    void repliesAreReadIntoModels()
    {
        HttpHarness h;
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/model/"),
                     FakeReply::rawJson(R"({"name": "n", "count": 3.9})"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/list/"),
                     FakeReply::rawJson(R"([{"name": "a"}, {"name": "b"}])"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/wrapper/"),
                     FakeReply::rawJson(R"({"RESP_CD": 0, "RESP_DATA": {"name": "w"}})"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/text/"), FakeReply::text("OK 확인"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/scalar/"), FakeReply::rawJson("42"));
        const ProbeClient client = makeRepository<ProbeClient>(h.container);

        const Sample sample = awaitTask(client.model<Sample>(RestRequest::get("/model/")));
        QCOMPARE(sample.name, QStringLiteral("n"));
        // The fraction is cut off, not rounded: 3.9 gives 3.
        QCOMPARE(sample.count, qint64(3));

        const QList<Sample> list = awaitTask(client.list<Sample>(RestRequest::get("/list/")));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].name, QStringLiteral("a"));
        QCOMPARE(list[1].name, QStringLiteral("b"));

        QCOMPARE(awaitTask(client.text(RestRequest::get("/text/"))), QStringLiteral("OK 확인"));
        // The same JSON reply read as text comes back exactly as sent, with its spaces, so no
        // parsing takes place on this route.
        QCOMPARE(awaitTask(client.text(RestRequest::get("/model/"))), QStringLiteral(R"({"name": "n", "count": 3.9})"));
        QCOMPARE(awaitTask(client.untyped(RestRequest::get("/scalar/"))), QJsonValue(42));
    }

    // Sets the readers side by side on the same replies. An empty reply is an error for model, no
    // value for optionalModel and Undefined for untyped, and optionalModel treats a JSON null like
    // an empty reply.
    void absentAndMisshapenReplies()
    {
        HttpHarness h;
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/empty/"), FakeReply::empty());
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/null/"), FakeReply::rawJson("null"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/array/"), FakeReply::rawJson("[1]"));
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/wrong-field/"),
                     FakeReply::rawJson(R"({"count": "many"})"));
        const ProbeClient client = makeRepository<ProbeClient>(h.container);

        QVERIFY(failsWith<RestReplyError>(client.model<Sample>(RestRequest::get("/empty/"))));
        QVERIFY(!awaitTask(client.optionalModel<Sample>(RestRequest::get("/empty/"))).has_value());
        QVERIFY(!awaitTask(client.optionalModel<Sample>(RestRequest::get("/null/"))).has_value());
        QVERIFY(awaitTask(client.untyped(RestRequest::get("/empty/"))).isUndefined());
        // This reader ignores the shape of the reply, so the array that model rejects just below
        // passes here.
        awaitTask(client.nothing(RestRequest::get("/array/")));
        QVERIFY(failsWith<RestReplyError>(client.model<Sample>(RestRequest::get("/array/"))));
        // The reply is a list, but its element is the number 1 and not an object, so the failure
        // is in the element.
        QVERIFY(failsWith<RestReplyError>(client.list<Sample>(RestRequest::get("/array/"))));
        // A reply of the right overall shape with a wrong field gives a different exception, the
        // one thrown by the field reader, so callers can't catch both as RestReplyError.
        QVERIFY(failsWith<json::JsonTypeError>(client.model<Sample>(RestRequest::get("/wrong-field/"))));
    }

    // An error body is kept as parsed JSON if it can be parsed and otherwise as text, so callers
    // see what the server said in either case.
    void failuresCarryStatusAndBody_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("JSON error body") << FakeReply::rawJson(R"({"errors": {"code": 10, "message": "없음"}})", 404)
                                         << 404
                                         << QJsonValue(QJsonObject{
                                                {QStringLiteral("errors"),
                                                 QJsonObject{{QStringLiteral("code"), 10},
                                                             {QStringLiteral("message"), QStringLiteral("없음")}}}});
        QTest::newRow("text error body") << FakeReply::text("denied", 403) << 403
                                         << QJsonValue(QStringLiteral("denied"));
        // A body that fails to parse must not hide the status: the 400 is still reported, with the
        // raw text as the body.
        QTest::newRow("malformed JSON error body")
            << FakeReply::rawJson("<html>", 400) << 400 << QJsonValue(QStringLiteral("<html>"));
        // A missing body is Undefined, which QJsonValue keeps apart from null and from an empty
        // string.
        QTest::newRow("no body") << FakeReply::empty(409) << 409 << QJsonValue(QJsonValue::Undefined);
    }
    void failuresCarryStatusAndBody()
    {
        QFETCH(FakeReply, reply);
        HttpHarness h;
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/b1/"), reply);
        const auto failure
            = httpFailureOf(makeRepository<ProbeClient>(h.container)
                                .model<Sample>(RestRequest::get("/v3/viewer/download/{}/", QStringLiteral("b1"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        // QTEST compares with the named column directly, which is why status and body aren't
        // fetched above. The fallback 0 matches no row, so a missing status fails.
        QTEST(failure->statusCode().value_or(0), "status");
        QTEST(failure->body(), "body");
    }

    void aHostArgumentReplacesTheBaseHost()
    {
        HttpHarness h;
        const QString path = QStringLiteral("/v3/viewer/b1");
        h.service.on(FakeHost::api, "GET", path,
                     FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": {"name": "book"}})"));
        const ProbeClient client = makeRepository<ProbeClient>(h.container);
        // Makes sure that the client's own host isn't the one the request names; if they were
        // equal, the rest of the test would prove nothing.
        QCOMPARE(client.baseUrl(), h.service.baseUrl(FakeHost::apis));
        // The wrapper needs a second reader for its RESP_DATA part, so this lambda binds the two
        // into one function that takes the whole object.
        const auto reader = [](const QJsonObject &json) {
            return BaseResponseModel<Sample>::fromJson(
                json, [](const QJsonValue &v) { return Sample::fromJson(v.toObject()); });
        };
        // The coroutine reaches client, reader and h through the lambda's captures, so the lambda
        // must outlive it. Keeping it in a named local and awaiting it in the same scope ensures
        // that.
        const auto task = [&]() -> QCoro::Task<BaseResponseModel<Sample>> {
            co_return co_await restdetail::fetchObject<BaseResponseModel<Sample>>(
                client.http(),
                RestRequest::get("/v3/viewer/{}", QStringLiteral("b1"))
                    .host(h.service.baseUrl(FakeHost::api))
                    .query(QStringLiteral("sync_time"), 0),
                client.baseUrl(), reader);
        };
        const BaseResponseModel<Sample> model = awaitTask(task());
        QCOMPARE(model.respCd, qint64(200));
        QCOMPARE(model.respData->name, QStringLiteral("book"));
        // A zero is a real value and is sent as "0", unlike an empty optional, which is dropped.
        QCOMPARE(h.service.lastRequest(FakeHost::api, path).queryValue(QStringLiteral("sync_time")),
                 QStringLiteral("0"));
        QVERIFY(h.service.requests(FakeHost::apis, path).isEmpty());
    }

    // The previous-id header is given no value, which is allowed, so the refusal comes from the
    // line break in tracking-id. In HTTP/1 such a break would end the header and start another
    // one.
    void aHeaderValueWithALineBreakIsRefused()
    {
        HttpHarness h;
        h.service.on(FakeHost::userAct, "POST", QStringLiteral("/"), FakeReply::json(QJsonObject{}));
        const RestRequest request = RestRequest::post("/")
                                        .host(h.service.baseUrl(FakeHost::userAct))
                                        .text(QStringLiteral("{}"))
                                        .header("tracking-id", QStringLiteral("t1\r\nSet-Cookie: x=1"))
                                        .header("previous-id", std::nullopt);
        QVERIFY(failsWith<RestArgumentError>(makeRepository<ProbeClient>(h.container).untyped(request)));
        QVERIFY(h.service.requests().isEmpty());
    }

    void everyAreaTakesItsHost()
    {
        HttpHarness h;
        // Must be in place before the rows are built, because the base addresses are read while
        // the list is being filled.
        const HostsFileOverride hostsFile(h.service);
        // The area name is a plain C string so that it can serve directly as the failure message
        // of QVERIFY2.
        struct Row
        {
            const char *area;
            QString baseUrl;
            FakeHost host;
        };
        Container &c = h.container;
        // Similar names don't imply the same host: member uses apis while member info uses api.
        const QList<Row> rows{
            {"viewer", viewerRepositoryProvider(c).baseUrl(), FakeHost::apis},
            {"library", libraryRepositoryProvider(c).baseUrl(), FakeHost::apis},
            {"content", contentRepositoryProvider(c).baseUrl(), FakeHost::api},
            {"review", reviewRepositoryProvider(c).baseUrl(), FakeHost::apis},
            {"member", memberRepositoryProvider(c).baseUrl(), FakeHost::apis},
            {"member info", memberInfoRepositoryProvider(c).baseUrl(), FakeHost::api},
            {"device", deviceRepositoryProvider(c).baseUrl(), FakeHost::api},
            {"business members", b2BRepositoryProvider(c).baseUrl(), FakeHost::api},
            {"logs", logRepositoryProvider(c).baseUrl(), FakeHost::api},
            {"user actions", userActRepositoryProvider(c).baseUrl(), FakeHost::userAct},
            {"partner logs", externalRepositoryProvider(c).baseUrl(), FakeHost::apis},
            {"install host", installRepositoryProvider(c).baseUrl(), FakeHost::install},
        };
        for (const Row &row : rows)
            QVERIFY2(row.baseUrl == h.service.baseUrl(row.host), row.area);
    }

    // With no hosts configured, the exception comes as soon as the repository is read, before any
    // request is made.
    void anAreaWithoutItsHostFailsWhenRead()
    {
        HttpHarness h;
        h.container.read<FlavorConfig>().configure({}, {});
        QVERIFY_THROWS_EXCEPTION(MissingHostError, (void)libraryRepositoryProvider(h.container));
        // The install host never comes from the configuration.
        QVERIFY(!installRepositoryProvider(h.container).baseUrl().isEmpty());
    }

    void aRebuiltClientReachesEveryArea()
    {
        HttpHarness h;
        // Holding the old client also keeps its memory in use, so the new one can't be created at
        // the same address and make the later comparison misleading.
        const std::shared_ptr<HttpClient> before = libraryRepositoryProvider(h.container).http();
        QCOMPARE(memberRepositoryProvider(h.container).http(), before);
        // Changing the proxy setting is what causes a new client to be built. Nothing is sent in
        // this test, so the address doesn't have to answer.
        h.container.read<ProxyServerState>().setValue(QStringLiteral("127.0.0.1:9"));
        QVERIFY(libraryRepositoryProvider(h.container).http() != before);
        // Both repositories are read again after the change and must get the same new client, not
        // one each.
        QCOMPARE(libraryRepositoryProvider(h.container).http(), memberRepositoryProvider(h.container).http());
    }
};

QTEST_GUILESS_MAIN(TestRestFrame)
#include "tst_rest_frame.moc"
