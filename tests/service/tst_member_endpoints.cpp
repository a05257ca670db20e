/*
 * Runs the member repository calls against a fake service, one table row per call. Each row states
 * the request that must go out, the canned reply, and the text expected once the reply is decoded.
 * The row's lambda makes the real call and reduces the result to one string, so checkEndpoint can
 * treat untyped JSON and typed models alike. Adding a call means adding a row; the test slot
 * itself stays the same.
 */
#include "service/rest/member_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestMemberEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        // Designated initializers must follow the order in which Endpoint declares its members, so
        // keep the order used here when extending a row. Rows that leave out .host take the
        // default of Endpoint; refreshSession is the one row that names it.
        QTest::addColumn<Endpoint>("row");

        // The callers read the untyped replies into the member models.
        QTest::newRow("getMyInfo") << Endpoint{
            .method = "GET",
            .path = "/v3/member/myinfo",
            .session = "true",
            .reply = FakeReply::rawJson(R"({"data": {"member_seq": 501, "library_seq": 77}})"),
            .call =
                [](Container &c, const FakeService &) {
                    // The member fields sit one level down, under data. Indexing a QJsonValue by a
                    // missing key gives Undefined, and toObject turns that into an empty object,
                    // so a reply without data would reach fromJson empty.
                    const QJsonValue reply = awaitTask(memberRepositoryProvider(c).getMyInfo());
                    const auto m = MemberInfoModel::fromJson(reply[QStringLiteral("data")].toObject());
                    return parts({textOf(m.memberSeq), textOf(m.librarySeq)});
                },
            .decoded = "501 | 77"};

        QTest::newRow("getMemberStatus") << Endpoint{
            .method = "GET",
            .path = "/v1/member/status/",
            .session = "true",
            .reply = FakeReply::rawJson(R"({"free_payment_yn": "N", "is_kovanet_mediapack_logging": "Y"})"),
            .call =
                [](Container &c, const FakeService &) {
                    // Unlike getMyInfo, this reply has no data wrapper, so the top-level object
                    // goes straight into the model. The model keeps both flags as text: "N" and
                    // "Y" come out unchanged, not as false and true.
                    const auto m = MemberStatusModel::fromJson(
                        awaitTask(memberRepositoryProvider(c).getMemberStatus()).toObject());
                    return parts({textOf(m.freePaymentYn), textOf(m.isKovanetMediapackLogging)});
                },
            .decoded = "N | Y"};

        // The reply is handed back undecoded; compact drops the space after the colon, which is
        // why the expected text has none.
        QTest::newRow("logout") << Endpoint{
            .method = "DELETE",
            .path = "/v3/member/logout/",
            .session = "true",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call = [](Container &c,
                       const FakeService &) { return compact(awaitTask(memberRepositoryProvider(c).logout())); },
            .decoded = R"({"RESP_CD":200})"};

        // The session refresh goes to the first API host, as JSON.
        QTest::newRow("refreshSession") << Endpoint{
            .host = FakeHost::api,
            .method = "POST",
            .path = "/v3/member/session/refresh/",
            .session = "true",
            .body = R"({"chan_code":"38","os_div":"F","os_ver":"mac","app_ver":"1.4.0","model_name":"Quillbook7,2"})",
            .reply = FakeReply::rawJson(R"({"data": {"session_id": "S-8b21"}, "host": "api", "time": 1718000000})"),
            .call =
                [](Container &c, const FakeService &s) {
                    // The caller passes the base URL, so the row asks the fake service for the
                    // address of its api host. The body holds only the five keys shown because the
                    // device model leaves out an unset uuid and company.
                    const auto m = awaitTask(
                        memberRepositoryProvider(c).refreshSession(s.baseUrl(FakeHost::api), thisComputer()));
                    // data is dereferenced without a check, so the canned reply of this row must
                    // keep its data object.
                    return parts({textOf(m.data->sessionId), textOf(m.time)});
                },
            .decoded = "S-8b21 | 1718000000"};

        QTest::newRow("postMemberHistory")
            << Endpoint{.method = "POST",
                        .path = "/v3/member/history/",
                        .session = "true",
                        .body = R"({"service_type":1,"service_id":"1001","detail":{"view_percent":37}})",
                        .reply = FakeReply::rawJson(R"({"ok": true})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // Only the service id and the detail are given; the service_type
                                // of 1 in the expected body is the model's own default.
                                const MemberHistoryBody body{QStringLiteral("1001"),
                                                             QJsonObject{{QStringLiteral("view_percent"), 37}}};
                                return compact(awaitTask(memberRepositoryProvider(c).postMemberHistory(body)));
                            },
                        .decoded = R"({"ok":true})"};

        // A return address with its own query travels as one value.
        QTest::newRow("getSso") << Endpoint{
            .method = "GET",
            .path = "/v1/member/sso/pagora/",
            .query = {{"next", "https://web.example/v3/product?tab=1&plan=a b"}},
            .session = "true",
            .reply = FakeReply::json(
                QJsonObject{{QStringLiteral("sso_auth_url"), QStringLiteral("https://auth.example/sso?t=1")}}),
            .call =
                [](Container &c, const FakeService &) {
                    // Left unescaped, the & in the address would end the next parameter early and
                    // make plan a parameter of its own. The expected query lists one pair with the
                    // raw text, so escaping has to bring back the ?, the & and the space
                    // unchanged.
                    const QJsonValue reply = awaitTask(memberRepositoryProvider(c).getSso(
                        QStringLiteral("https://web.example/v3/product?tab=1&plan=a b")));
                    return reply[QStringLiteral("sso_auth_url")].toString();
                },
            .decoded = "https://auth.example/sso?t=1"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }
};

QTEST_GUILESS_MAIN(TestMemberEndpoints)
#include "tst_member_endpoints.moc"
