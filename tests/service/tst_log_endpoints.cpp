/*
 * Checks the crash report call against a fake service: what is sent, how the reply is decoded, and
 * that nothing goes out without a session. Each _data slot fills a table, and Qt Test runs the
 * slot of the same name once per row. A row pairs the expected request with a lambda that makes
 * the real repository call, and the shared checker receives both.
 */
#include "service/models/member/member_models.h"
#include "service/rest/log_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Has to match the text the model in postCrashLog writes, key order included, since it is the
// expected datas value. The lambda sets no os, stack trace or status code: the first two come from
// the model's defaults, and status_code is left out while unset.
const char *const kCrashText
    = R"({"message":"download failed","mem_seq":"501","book_id":"1001","os":"tindral-mac","version":"1.4.0","error":"timeout","stack_trace":""})";

} // namespace

class TestLogEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // The whole crash report travels in the query; the POST has no body.
        QTest::newRow("postCrashLog") << Endpoint{
            .host = FakeHost::api,
            .method = "POST",
            .path = "/v2/log/crash",
            .query = {{"datas", kCrashText}},
            .session = "true",
            .headers = {{"Content-Length", "0"}},
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200})"),
            .call =
                [](Container &c, const FakeService &) {
                    CrashBodyModel crash;
                    crash.message = QStringLiteral("download failed");
                    crash.memSeq = QStringLiteral("501");
                    crash.bookId = QStringLiteral("1001");
                    crash.version = QStringLiteral("1.4.0");
                    crash.error = QStringLiteral("timeout");
                    // toText gives UTF-8 bytes while postCrashLog takes a QString, hence the
                    // conversion.
                    return compact(
                        awaitTask(logRepositoryProvider(c).postCrashLog(QString::fromUtf8(crash.toJson().toText()))));
                },
            .decoded = R"({"RESP_CD":200})"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // The crash report carries the "true" session marker: with no session stored it is refused
    // before anything is sent.
    void sessionlessCalls_data()
    {
        QTest::addColumn<Endpoint>("row");
        QTest::addColumn<bool>("sent");
        QTest::newRow("crash report") << Endpoint{
            .host = FakeHost::api,
            .method = "POST",
            .path = "/v2/log/crash",
            .call = [](Container &c, const FakeService &) {
                (void)awaitTask(logRepositoryProvider(c).postCrashLog(QStringLiteral("{}")));
                // Only satisfies the lambda's return type; the expectation of this row is the
                // false in the sent column.
                return QString();
            }} << false;
    }
    void sessionlessCalls()
    {
        QFETCH(Endpoint, row);
        QFETCH(bool, sent);
        checkWithoutSession(row, sent);
    }
};

QTEST_GUILESS_MAIN(TestLogEndpoints)
#include "tst_log_endpoints.moc"
