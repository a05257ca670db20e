/*
 * Runs the two mail authentication calls of the B2B repository against a fake service. Each table
 * row holds the expected request, a canned reply, a lambda that makes the call, and the text its
 * decoded result should give. QTest fills the table first, then runs the test slot once per row,
 * and checkEndpoint does the whole check there. A new call therefore needs only a new row.
 */
#include "service/rest/b2b_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestB2bEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // Both calls take the second API host as an argument.
        QTest::newRow("sendAuthEmail") << Endpoint{
            .method = "POST",
            .path = "/v1/b2b/auth_email/send/",
            .session = "true",
            .body = R"({"email":"reader@company.example"})",
            .reply = FakeReply::rawJson(R"({"code": "0000", "message": "인증 메일을 보냈습니다."})"),
            .call =
                [](Container &c, const FakeService &s) {
                    const QJsonObject body{{QStringLiteral("email"), QStringLiteral("reader@company.example")}};
                    const auto m = awaitTask(b2BRepositoryProvider(c).sendAuthEmail(apisHost(s), body));
                    // The expected text shows the form parts gives: both values in argument order,
                    // with " | " between them.
                    return parts({textOf(m.code), textOf(m.message)});
                },
            .decoded = "0000 | 인증 메일을 보냈습니다."};

        QTest::newRow("checkAuthEmail") << Endpoint{
            .method = "POST",
            .path = "/v1/b2b/auth_email/check/",
            .session = "true",
            .body = R"({"auth_code":"482913","email":"reader@company.example"})",
            .reply
            = FakeReply::rawJson(R"({"code": "E401", "result_code": "FAIL", "message": "인증 번호가 다릅니다."})"),
            .call =
                [](Container &c, const FakeService &s) {
                    // The email goes in first, yet the expected body starts with auth_code,
                    // because QJsonObject keeps its keys sorted.
                    const QJsonObject body{{QStringLiteral("email"), QStringLiteral("reader@company.example")},
                                           {QStringLiteral("auth_code"), QStringLiteral("482913")}};
                    const auto m = awaitTask(b2BRepositoryProvider(c).checkAuthEmail(apisHost(s), body));
                    // This row reads resultCode, so FAIL is expected and the E401 in code does not
                    // appear.
                    return parts({textOf(m.resultCode), textOf(m.message)});
                },
            .decoded = "FAIL | 인증 번호가 다릅니다."};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }
};

QTEST_GUILESS_MAIN(TestB2bEndpoints)
#include "tst_b2b_endpoints.moc"
