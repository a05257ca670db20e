/*
 * Checks the partner log call from one table row, which holds the expected request, a canned reply
 * and a lambda making the call; the test slot passes it whole to checkEndpoint.
 */
#include "service/rest/external_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestExternalEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        // QFETCH finds this column by its name and type, so both must match the variable it
        // declares.
        QTest::addColumn<Endpoint>("row");

        // The partner log drops whatever the reply holds.
        QTest::newRow("postAppSessionLog")
            << Endpoint{.method = "POST",
                        .path = "/v1/external/kovanet/log/app-session/",
                        .session = "true",
                        .body = R"({"session_seconds":1830})",
                        .reply = FakeReply::rawJson(R"([1, {"any": "thing"}])"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // The 1830 here must equal session_seconds in the row's body. The
                                // call's result is unused, so "done" only shows that the await
                                // returned without throwing.
                                awaitTask(externalRepositoryProvider(c).postAppSessionLog(VanetLogModel{1830}));
                                return QStringLiteral("done");
                            },
                        .decoded = "done"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }
};

QTEST_GUILESS_MAIN(TestExternalEndpoints)
#include "tst_external_endpoints.moc"
