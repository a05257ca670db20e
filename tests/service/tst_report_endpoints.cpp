/*
 * Checks the log, user-action, partner-log and install-host calls against a fake service, from the
 * request that is sent to the value that comes back. The first test is driven by a table: a row
 * pairs the expected request and a canned reply with a lambda that makes the repository call and
 * flattens its result to text. The second makes seven such calls with no session stored and
 * separates those that go out from those that throw. The last one covers a tracking id that can't
 * be put in a header.
 */
#include "service/models/member/member_models.h"
#include "service/rest/external_repository.h"
#include "service/rest/install_repository.h"
#include "service/rest/log_repository.h"
#include "service/rest/user_act_repository.h"

#include "endpoint_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Objects are written without spaces so that a row can compare plain text: the reply {"RESP_CD":
// 200} becomes {"RESP_CD":200}. QJsonObject keeps its keys sorted, so an expected object with
// several keys must list them in that order. Other kinds of value, arrays included, go through
// textOf.
QString compact(const QJsonValue &value)
{
    return value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)) : textOf(value);
}

// Shared by the postUserAct row and the "act" case of sessionlessCalls. It leaves div and os
// unset, yet the row expects "pcv" and "mac" in the body, so those two values must be filled in
// without the caller's help.
UserActModel pageView()
{
    UserActModel act;
    // Too large for 32 bits, so the expected body also shows that the number is sent with all its
    // digits and without an exponent.
    act.clientDate = 1718000000123;
    act.event = QStringLiteral("pageview");
    act.memSeq = QStringLiteral("501");
    act.url = QStringLiteral("/my_shelf/all");
    act.query.sectionType = QStringLiteral("shelf");
    // Held as a JSON value, so the number goes out as 1001 without quotes, unlike mem_seq, which
    // is the text "501".
    act.query.contentValue = QJsonValue(1001);
    return act;
}

// The expected value of the datas parameter. Its keys aren't in alphabetical order, so a crash
// report serialised through QJsonObject would give a different text. It also has os and an empty
// stack_trace, which the crash row never sets.
const char *const kCrashText = R"({"message":"download failed","mem_seq":"501","book_id":"1001","os":"tindral-mac","version":"1.4.0","error":"timeout","stack_trace":""})";
// Serves both as the argument and as the expected body in the connect rows, which is how they show
// that the text is passed on unchanged.
const char *const kConnectText = R"({"client_date":1718000000123,"div":"pvc","event":"connect","mem_seq":"501","os":"mac","url":""})";

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without that ending.
class TestReportEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Designated initialisers must follow the declaration order of Endpoint, so a new field has to
    // go in its proper place in a row. A field that a row leaves out keeps its default, as .host
    // does in postAppSessionLog.
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // The whole crash report travels in the query; the POST has no body.
        QTest::newRow("postCrashLog") << Endpoint{
            .host = FakeHost::api, .method = "POST", .path = "/v2/log/crash", .query = {{"datas", kCrashText}}, .session = "true",
            .headers = {{"Content-Length", "0"}}, .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call = [](Container &c, const FakeService &) {
                CrashBodyModel crash;
                crash.message = QStringLiteral("download failed");
                crash.memSeq = QStringLiteral("501");
                crash.bookId = QStringLiteral("1001");
                crash.version = QStringLiteral("1.4.0");
                crash.error = QStringLiteral("timeout");
                // postCrashLog takes finished text rather than the model, so the row serialises
                // the report itself, and the key order in kCrashText is the one toText produces.
                return compact(awaitTask(logRepositoryProvider(c).postCrashLog(QString::fromUtf8(crash.toJson().toText()))));
            },
            .decoded = R"({"RESP_CD":200})"};

        // User actions: all to the root of the user-action host.
        QTest::newRow("postUserAct") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "true", .trackingId = kStoredUserActId.toUtf8(),
            .body = R"({"client_date":1718000000123,"div":"pcv","event":"pageview","mem_seq":"501","os":"mac","url":"/my_shelf/all","query":{"section_type":"shelf","content_value":1001}})",
            .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call = [](Container &c, const FakeService &) { return compact(awaitTask(userActRepositoryProvider(c).postUserAct(pageView()))); },
            .decoded = R"({"status":"ok"})"};

        // Here the query comes before the url in the body, the reverse of postUserAct. The member
        // number isn't set below and is expected as an empty string, not as a missing key.
        QTest::newRow("postUserActMap") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "true", .trackingId = kStoredUserActId.toUtf8(),
            .body = R"({"client_date":1718000000123,"div":"pcv","event":"click","mem_seq":"","os":"mac","query":{"button":"read"},"url":"/main_webview"})",
            .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call = [](Container &c, const FakeService &) {
                UserActMapModel act;
                act.clientDate = 1718000000123;
                act.div = QString::fromLatin1(UserActMapModel::kPageDiv);
                act.event = QStringLiteral("click");
                act.query = QJsonObject{{QStringLiteral("button"), QStringLiteral("read")}};
                act.url = QStringLiteral("/main_webview");
                return compact(awaitTask(userActRepositoryProvider(c).postUserActMap(act)));
            },
            .decoded = R"({"status":"ok"})"};

        // The uneven spacing in the body is deliberate: parsing the text and writing it out again
        // would lose it, and the row would fail.
        QTest::newRow("postUserActMa") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "false", .trackingId = kStoredUserActId.toUtf8(),
            .body = R"({"div":"pcv", "event" : "ma"})", .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call = [](Container &c, const FakeService &) {
                return compact(awaitTask(userActRepositoryProvider(c).postUserActMa(QStringLiteral(R"({"div":"pcv", "event" : "ma"})"))));
            },
            .decoded = R"({"status":"ok"})"};

        // The tracking id of the link takes the place of the "false" marker: one header, one value.
        QTest::newRow("postUserActConnect") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "false", .trackingId = "TR-link-42",
            .headers = {{"previous-id", "UA-20240611-01"}}, .body = kConnectText, .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call = [](Container &c, const FakeService &) {
                return compact(awaitTask(userActRepositoryProvider(c).postUserActConnect(
                    QString::fromUtf8(kConnectText), QStringLiteral("TR-link-42"), QStringLiteral("UA-20240611-01"))));
            },
            .decoded = R"({"status":"ok"})"};

        // An absent previous id must leave the header out altogether, not send it empty. The empty
        // reply is accepted too and shows up as "null".
        QTest::newRow("postUserActConnect, no previous id") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "false", .trackingId = "TR-link-42",
            .absentHeaders = {"previous-id"}, .body = kConnectText, .reply = FakeReply::empty(),
            .call = [](Container &c, const FakeService &) {
                return textOf(awaitTask(userActRepositoryProvider(c).postUserActConnect(QString::fromUtf8(kConnectText),
                                                                                        QStringLiteral("TR-link-42"), std::nullopt)));
            },
            .decoded = "null"};

        // With no id from a link, the "false" marker itself stays as the header value. The stored
        // user-action id, which the rows before the connect calls expect, isn't used in its place.
        QTest::newRow("postUserActConnect, no ids") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .session = "false", .trackingId = "false",
            .absentHeaders = {"previous-id"}, .body = kConnectText, .reply = FakeReply::empty(),
            .call = [](Container &c, const FakeService &) {
                (void)awaitTask(userActRepositoryProvider(c).postUserActConnect(QString::fromUtf8(kConnectText), std::nullopt, std::nullopt));
                // The result is discarded, so this fixed word only shows that the call returned
                // without throwing; the row's real checks are on the request.
                return QStringLiteral("done");
            },
            .decoded = "done"};

        // The partner log drops whatever the reply holds.
        QTest::newRow("postAppSessionLog") << Endpoint{
            .method = "POST", .path = "/v1/external/kovanet/log/app-session/", .session = "true", .body = R"({"session_seconds":1830})",
            .reply = FakeReply::rawJson(R"([1, {"any": "thing"}])"),
            .call = [](Container &c, const FakeService &) {
                awaitTask(externalRepositoryProvider(c).postAppSessionLog(VanetLogModel{1830}));
                return QStringLiteral("done");
            },
            .decoded = "done"};

        // Install host: no marker headers at all.
        QTest::newRow("getReaderVersion") << Endpoint{
            .host = FakeHost::install, .method = "GET", .path = "/fpcv-reader/version.json",
            .reply = FakeReply::rawJson(R"({"release": {"epub": {"name": "epub_reader_2.3.1.zip", "version": "2.3.1"},
                "webtoon": {"name": "webtoon_reader_1.0.4.zip", "version": "1.0.4"}}, "stage": {}})"),
            .call = [](Container &c, const FakeService &) {
                // The reply has a "stage" key but no "dev", so dev must stay empty, which gives
                // the final "false". The release parts are dereferenced without a check because
                // the canned reply contains them.
                const auto m = awaitTask(installRepositoryProvider(c).getReaderVersion());
                return parts({textOf(m.release->epub->version), textOf(m.release->webtoon->name), textOf(m.dev.has_value())});
            },
            .decoded = "2.3.1 | webtoon_reader_1.0.4.zip | false"};

        QTest::newRow("getJsVersion") << Endpoint{
            .host = FakeHost::install, .method = "GET", .path = "/lib/version.json",
            .reply = FakeReply::rawJson(R"({"release": {"epubjs": {"size": 48213, "name": "epubjs_0.9.zip", "version": "0.9"},
                "comic": {"size": 1024, "name": "comic_1.1.zip", "version": "1.1"}}})"),
            .call = [](Container &c, const FakeService &) {
                const auto m = awaitTask(installRepositoryProvider(c).getJsVersion());
                return parts({textOf(m.release->epubjs->size), textOf(m.release->comic->version)});
            },
            .decoded = "48213 | 1.1"};

        QTest::newRow("getDesktopVersion") << Endpoint{
            .host = FakeHost::install, .method = "GET", .path = "/tindral/tindral_desktop_version.json",
            .reply = FakeReply::rawJson(R"({"versions": {"1.4.0": {"macos": "1.4.0", "windows": "1.3.9"}}, "min": {"macos": "1.2.0"}})"),
            .call = [](Container &c, const FakeService &) {
                // The two platforms have different versions under the same key, so mixing them up
                // would give 1.4.0 instead of the expected 1.3.9.
                const auto m = awaitTask(installRepositoryProvider(c).getDesktopVersion());
                return parts({textOf(m.versions->value(QStringLiteral("1.4.0")).windows), textOf(m.min->macos)});
            },
            .decoded = "1.3.9 | 1.2.0"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // Calls without the "true" session marker go out with no session stored; the others are
    // refused before anything is sent.
    void sessionlessCalls_data()
    {
        // The call column holds a short key that run() turns into a repository call, and sent says
        // whether a request must reach the service.
        QTest::addColumn<FakeHost>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("sent");
        QTest::newRow("reader versions") << FakeHost::install << "/fpcv-reader/version.json" << "reader" << true;
        QTest::newRow("script versions") << FakeHost::install << "/lib/version.json" << "js" << true;
        QTest::newRow("desktop version") << FakeHost::install << "/tindral/tindral_desktop_version.json" << "desktop" << true;
        QTest::newRow("user action of a page") << FakeHost::userAct << "/" << "ma" << true;
        QTest::newRow("tracking connect") << FakeHost::userAct << "/" << "connect" << true;
        // This row and the next are the calls whose endpoint rows above expect the "true" marker.
        QTest::newRow("user action") << FakeHost::userAct << "/" << "act" << false;
        QTest::newRow("crash report") << FakeHost::api << "/v2/log/crash" << "crash" << false;
    }
    void sessionlessCalls()
    {
        QFETCH(FakeHost, host);
        QFETCH(QString, path);
        QFETCH(QString, call);
        QFETCH(bool, sent);
        HttpHarness h;
        // A named local, so that it lasts until the calls below are done. It is built on
        // h.service, so it must come after h, and it is then destroyed first.
        const HostsFileOverride hosts(h.service);
        h.prefs.userActId = kStoredUserActId;
        // Install calls are GET and the others POST. An empty object is enough as a reply because
        // the results are thrown away.
        h.service.on(host, call == QLatin1String("crash") ? "POST" : (host == FakeHost::install ? "GET" : "POST"), path,
                     FakeReply::rawJson("{}"));
        Container &c = h.container;
        // A lambda, because one branch calls it directly and the other inside a macro that expects
        // it to throw. The last else handles "crash", so a new key in the table needs its own
        // branch or it would post a crash log.
        const auto run = [&] {
            if (call == QLatin1String("reader"))
                (void)awaitTask(installRepositoryProvider(c).getReaderVersion());
            else if (call == QLatin1String("js"))
                (void)awaitTask(installRepositoryProvider(c).getJsVersion());
            else if (call == QLatin1String("desktop"))
                (void)awaitTask(installRepositoryProvider(c).getDesktopVersion());
            else if (call == QLatin1String("ma"))
                (void)awaitTask(userActRepositoryProvider(c).postUserActMa(QStringLiteral("{}")));
            else if (call == QLatin1String("connect"))
                (void)awaitTask(userActRepositoryProvider(c).postUserActConnect(QStringLiteral("{}"), QStringLiteral("TR-1"), std::nullopt));
            else if (call == QLatin1String("act"))
                (void)awaitTask(userActRepositoryProvider(c).postUserAct(pageView()));
            else
                (void)awaitTask(logRepositoryProvider(c).postCrashLog(QStringLiteral("{}")));
        };
        if (sent) {
            run();
            QVERIFY(!h.service.lastRequest(host, path).method.isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(HttpRequestError, run());
            // Asks for requests to every host and path, so one sent to the wrong place before the
            // exception would fail the test too.
            QVERIFY(h.service.requests().isEmpty());
        }
    }

    // A tracking id that arrived with a link never reaches the wire with a line break.
    void aTrackingIdWithALineBreakIsRefused()
    {
        HttpHarness h;
        // With a reply in place, a request that did go out would be answered normally, and the
        // missing exception would then fail the test.
        h.service.on(FakeHost::userAct, "POST", QStringLiteral("/"), FakeReply::rawJson("{}"));
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 awaitTask(userActRepositoryProvider(h.container)
                                               .postUserActConnect(QStringLiteral("{}"), QStringLiteral("TR-1\r\nX-Evil: 1"), std::nullopt)));
        QVERIFY(h.service.requests().isEmpty());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReportEndpoints)
#include "tst_report_endpoints.moc"
