/*
 * Sends the review point request through the review repository to a fake service and checks the
 * request and the decoded reply. Another review call needs just another Endpoint row, since
 * checkEndpoint does the comparing.
 */
#include "service/rest/review_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestReviewEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        QTest::newRow("getReviewPoint") << Endpoint{
            .method = "GET",
            .path = "/v3/review/point/1001/",
            .session = "true",
            .reply
            = FakeReply::rawJson(R"({"review_seq": 5, "content_seq": "1001", "content_point": 4, "read_yn": "Y"})"),
            .call =
                [](Container &c, const FakeService &) {
                    // The chosen fields are joined into one text, here 5, 4 and "Y" as "5 | 4 |
                    // Y"; content_seq is in the reply but not compared.
                    const auto m = awaitTask(reviewRepositoryProvider(c).getReviewPoint(QStringLiteral("1001")));
                    return parts({textOf(m.reviewSeq), textOf(m.contentPoint), textOf(m.readYn)});
                },
            .decoded = "5 | 4 | Y"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }
};

QTEST_GUILESS_MAIN(TestReviewEndpoints)
#include "tst_review_endpoints.moc"
