/*
 * Checks what the user-action repository sends and what it gives back. Two tables describe calls
 * as Endpoint rows, which hold the expected request, the reply of the fake service and a lambda
 * that makes the call. checkEndpoint runs the rows of the first table against request and result,
 * and checkWithoutSession runs those of the second to see whether a request leaves when no session
 * is stored. The last test uses the harness directly, because it expects an exception and no
 * request.
 */
#include "service/rest/user_act_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Builds the action used by both tables. It leaves div and os unset, yet the expected body has
// "pcv" and "mac", so those values are filled in outside this function.
UserActModel pageView()
{
    UserActModel act;
    // Milliseconds since the epoch do not fit in 32 bits, so this value would also show a
    // narrowing on the way to the body.
    act.clientDate = 1718000000123;
    act.event = QStringLiteral("pageview");
    act.memSeq = QStringLiteral("501");
    act.url = QStringLiteral("/my_shelf/all");
    act.query.sectionType = QStringLiteral("shelf");
    // Held as a JSON value, so the number goes out as 1001 without quotes, while mem_seq above is
    // text and keeps them.
    act.query.contentValue = QJsonValue(1001);
    return act;
}

// Serves as both the argument and the expected body in the connect rows, so the text must go out
// with the content it came in with.
const char *const kConnectText
    = R"({"client_date":1718000000123,"div":"pvc","event":"connect","mem_seq":"501","os":"mac","url":""})";

} // namespace

// Rows are built before the test function runs, so a row cannot hold a container. Its lambda
// captures nothing and gets the container as an argument when the call is made.
class TestUserActEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // All to the root of the user-action host.
        QTest::newRow("postUserAct") << Endpoint{
            .host = FakeHost::userAct,
            .method = "POST",
            .path = "/",
            .session = "true",
            .trackingId = kStoredUserActId.toUtf8(),
            .body
            = R"({"client_date":1718000000123,"div":"pcv","event":"pageview","mem_seq":"501","os":"mac","url":"/my_shelf/all","query":{"section_type":"shelf","content_value":1001}})",
            .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call =
                [](Container &c, const FakeService &) {
                    // The raw reply has a space after the colon and the expected result has none,
                    // because compact writes the decoded value without spaces.
                    return compact(awaitTask(userActRepositoryProvider(c).postUserAct(pageView())));
                },
            .decoded = R"({"status":"ok"})"};

        // The query is a free JSON object here, where postUserAct has named fields such as
        // sectionType, so the keys inside it reach the body as the caller wrote them.
        QTest::newRow("postUserActMap") << Endpoint{
            .host = FakeHost::userAct,
            .method = "POST",
            .path = "/",
            .session = "true",
            .trackingId = kStoredUserActId.toUtf8(),
            .body
            = R"({"client_date":1718000000123,"div":"pcv","event":"click","mem_seq":"","os":"mac","query":{"button":"read"},"url":"/main_webview"})",
            .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call =
                [](Container &c, const FakeService &) {
                    UserActMapModel act;
                    // mem_seq and os are not set. The expected body shows what becomes of them:
                    // mem_seq goes out as empty text instead of being left out, and os as "mac".
                    act.clientDate = 1718000000123;
                    act.div = QString::fromLatin1(UserActMapModel::kPageDiv);
                    act.event = QStringLiteral("click");
                    act.query = QJsonObject{{QStringLiteral("button"), QStringLiteral("read")}};
                    act.url = QStringLiteral("/main_webview");
                    return compact(awaitTask(userActRepositoryProvider(c).postUserActMap(act)));
                },
            .decoded = R"({"status":"ok"})"};

        // Takes finished JSON text instead of a model. The uneven spacing appears in both the
        // argument and the expected body. The session marker is "false", but the stored tracking
        // id is still sent.
        QTest::newRow("postUserActMa") << Endpoint{
            .host = FakeHost::userAct,
            .method = "POST",
            .path = "/",
            .session = "false",
            .trackingId = kStoredUserActId.toUtf8(),
            .body = R"({"div":"pcv", "event" : "ma"})",
            .reply = FakeReply::rawJson(R"({"status": "ok"})"),
            .call =
                [](Container &c, const FakeService &) {
                    return compact(awaitTask(userActRepositoryProvider(c).postUserActMa(
                        QStringLiteral(R"({"div":"pcv", "event" : "ma"})"))));
                },
            .decoded = R"({"status":"ok"})"};

        // The tracking id of the link takes the place of the "false" marker: one header, one value.
        QTest::newRow("postUserActConnect")
            << Endpoint{.host = FakeHost::userAct,
                        .method = "POST",
                        .path = "/",
                        .session = "false",
                        .trackingId = "TR-link-42",
                        .headers = {{"previous-id", "UA-20240611-01"}},
                        .body = kConnectText,
                        .reply = FakeReply::rawJson(R"({"status": "ok"})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // The two ids are both optional text, so swapping them would
                                // compile. The tracking id comes first, and the second one goes
                                // out as the previous-id header.
                                return compact(awaitTask(userActRepositoryProvider(c).postUserActConnect(
                                    QString::fromUtf8(kConnectText), QStringLiteral("TR-link-42"),
                                    QStringLiteral("UA-20240611-01"))));
                            },
                        .decoded = R"({"status":"ok"})"};

        // Without a previous id the header must be absent, not present with an empty value.
        QTest::newRow("postUserActConnect, no previous id")
            << Endpoint{.host = FakeHost::userAct,
                        .method = "POST",
                        .path = "/",
                        .session = "false",
                        .trackingId = "TR-link-42",
                        .absentHeaders = {"previous-id"},
                        .body = kConnectText,
                        .reply = FakeReply::empty(),
                        .call =
                            [](Container &c, const FakeService &) {
                                // An empty reply is a valid outcome for this call: it gives no
                                // value, which textOf shows as "null", and does not throw.
                                return textOf(awaitTask(userActRepositoryProvider(c).postUserActConnect(
                                    QString::fromUtf8(kConnectText), QStringLiteral("TR-link-42"), std::nullopt)));
                            },
                        .decoded = "null"};

        // With no tracking id given, the header falls back to the "false" marker and not to the
        // stored id that the first three rows expect.
        QTest::newRow("postUserActConnect, no ids")
            << Endpoint{.host = FakeHost::userAct,
                        .method = "POST",
                        .path = "/",
                        .session = "false",
                        .trackingId = "false",
                        .absentHeaders = {"previous-id"},
                        .body = kConnectText,
                        .reply = FakeReply::empty(),
                        .call =
                            [](Container &c, const FakeService &) {
                                (void)awaitTask(userActRepositoryProvider(c).postUserActConnect(
                                    QString::fromUtf8(kConnectText), std::nullopt, std::nullopt));
                                // Reached only if the call did not throw, so "done" stands for a
                                // normal return. The returned value is left out of this row.
                                return QStringLiteral("done");
                            },
                        .decoded = "done"};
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
        // These rows set just the host, method, path and call. What matters is whether a request
        // goes out, so there is no expected body or decoded value.
        QTest::addColumn<Endpoint>("row");
        QTest::addColumn<bool>("sent");
        QTest::newRow("user action of a page") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .call = [](Container &c, const FakeService &) {
                (void)awaitTask(userActRepositoryProvider(c).postUserActMa(QStringLiteral("{}")));
                return QString();
            }} << true;
        QTest::newRow("tracking connect") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .call = [](Container &c, const FakeService &) {
                (void)awaitTask(userActRepositoryProvider(c).postUserActConnect(QStringLiteral("{}"),
                                                                                QStringLiteral("TR-1"), std::nullopt));
                return QString();
            }} << true;
        // postUserAct carries the "true" marker in the first table, so it is the row here that
        // must be refused without a session.
        QTest::newRow("user action") << Endpoint{
            .host = FakeHost::userAct, .method = "POST", .path = "/", .call = [](Container &c, const FakeService &) {
                (void)awaitTask(userActRepositoryProvider(c).postUserAct(pageView()));
                return QString();
            }} << false;
    }
    void sessionlessCalls()
    {
        QFETCH(Endpoint, row);
        QFETCH(bool, sent);
        checkWithoutSession(row, sent);
    }

    // A tracking id that arrived with a link never reaches the wire with a line break.
    void aTrackingIdWithALineBreakIsRefused()
    {
        HttpHarness h;
        // A good reply is registered, so if the id were accepted the call would succeed and the
        // expected exception would not come.
        h.service.on(FakeHost::userAct, "POST", QStringLiteral("/"), FakeReply::rawJson("{}"));
        // In a header, a line break ends the value, so the text after it would be read as a header
        // of its own. The id is refused as a bad argument instead of being cut or escaped.
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 awaitTask(userActRepositoryProvider(h.container)
                                               .postUserActConnect(QStringLiteral("{}"),
                                                                   QStringLiteral("TR-1\r\nX-Evil: 1"), std::nullopt)));
        // The exception alone would not prove this: the refusal has to come before the request is
        // sent.
        QVERIFY(h.service.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUserActEndpoints)
#include "tst_user_act_endpoints.moc"
