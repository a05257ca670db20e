/*
 * Runs the content repository's calls against a fake service and checks the request that goes out
 * and the values decoded from the reply. Each Endpoint row holds the expected request, a canned
 * reply, a call that flattens the result to text, and the text expected; the test functions pass
 * the row to a shared checker. The last test makes the deep-link call directly and reads the
 * recorded headers instead.
 */
#include "service/rest/content_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestContentEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // The reads take the second API host as an argument; the deep link uses the area's own
        // host and needs no session.
        QTest::newRow("getBookSummary") << Endpoint{
            .method = "GET",
            .path = "/v3/content/summary/book/1001/",
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"book_id": "1001", "content_seq": 555, "content_name": "네 자매의 겨울", "file_type_code": 288})"),
            .call =
                [](Container &c, const FakeService &s) {
                    // The reply has book_id but no book_seq, so the leading "1001" in the expected
                    // text shows that bookSeq is filled from book_id.
                    const auto m
                        = awaitTask(contentRepositoryProvider(c).getBookSummary(apisHost(s), QStringLiteral("1001")));
                    return parts({textOf(m.bookSeq), textOf(m.contentSeq), textOf(m.contentName)});
                },
            .decoded = "1001 | 555 | 네 자매의 겨울"};

        // The reply carries two book ids. The one in the nested book, "1001", has to win over the
        // outer "9999".
        QTest::newRow("getEpisodeSummary") << Endpoint{
            .method = "GET",
            .path = "/contents/content/summary/episode/ep-1/",
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"episode_uuid": "ep-1", "title": "1화", "book_id": "9999", "book": {"book_id": "1001"}})"),
            .call =
                [](Container &c, const FakeService &s) {
                    const auto m = awaitTask(
                        contentRepositoryProvider(c).getEpisodeSummary(apisHost(s), QStringLiteral("ep-1")));
                    return parts({textOf(m.episodeUuid), textOf(m.title), textOf(m.bookId)});
                },
            .decoded = "ep-1 | 1화 | 1001"};

        QTest::newRow("getEpisodes") << Endpoint{
            .method = "GET",
            .path = "/contents/content/b1/episodes/",
            .query = {{"page", "1"}, {"size", "1"}, {"ordering", "sort_number"}},
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"count": 24, "final_yn": "N", "results": [{"episode_uuid": "ep-1", "episode_read": {"read_percent": 100}}]})"),
            .call =
                [](Container &c, const FakeService &s) {
                    // The sort key goes out as the "ordering" parameter, and the two trailing ones
                    // as page and size.
                    const auto m = awaitTask(contentRepositoryProvider(c).getEpisodes(
                        apisHost(s), QStringLiteral("b1"), QStringLiteral("sort_number"), 1, 1));
                    // count is the number the server reports, 24, not the length of results, which
                    // has one entry here. Both results and episodeRead are dereferenced unchecked,
                    // so the canned reply must contain them.
                    return parts({textOf(m.count), textOf(m.results->at(0).episodeUuid),
                                  textOf(m.results->at(0).episodeRead->readPercent)});
                },
            .decoded = "24 | ep-1 | 100"};

        QTest::newRow("postContentDeep") << Endpoint{
            .host = FakeHost::api,
            .method = "POST",
            .path = "/v3/content/deep",
            .session = "false",
            .body = R"({"key":"k-1","value":"sso-address"})",
            .reply = FakeReply::rawJson(R"({"result": "ok"})"),
            .call =
                [](Container &c, const FakeService &) {
                    // QJsonObject keeps its keys sorted, so "key" is written before "value", as in
                    // the expected body text.
                    const QJsonObject body{{QStringLiteral("key"), QStringLiteral("k-1")},
                                           {QStringLiteral("value"), QStringLiteral("sso-address")}};
                    // This reply is not mapped to a model. It comes back as JSON, and the compact
                    // form drops the space after the colon in the canned text.
                    return compact(awaitTask(contentRepositoryProvider(c).postContentDeep(body)));
                },
            .decoded = R"({"result":"ok"})"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    void replyShapes_data()
    {
        QTest::addColumn<Endpoint>("row");
        // An empty reply has to fail the call instead of giving a summary with unset fields, which
        // a caller could take for a real book.
        QTest::newRow("book summary without a body") << Endpoint{
            .method = "GET",
            .path = "/v3/content/summary/book/1001/",
            .reply = FakeReply::empty(),
            .call =
                [](Container &c, const FakeService &s) {
                    return textOf(
                        awaitTask(contentRepositoryProvider(c).getBookSummary(apisHost(s), QStringLiteral("1001")))
                            .bookId);
                },
            .decoded = "fails"};
        // The same rule holds for the episode summary.
        QTest::newRow("episode summary without a body") << Endpoint{
            .method = "GET",
            .path = "/contents/content/summary/episode/ep-1/",
            .reply = FakeReply::empty(),
            .call =
                [](Container &c, const FakeService &s) {
                    return textOf(
                        awaitTask(contentRepositoryProvider(c).getEpisodeSummary(apisHost(s), QStringLiteral("ep-1")))
                            .episodeUuid);
                },
            .decoded = "fails"};
    }
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        checkReplyShape(row);
    }

    // The deep-link call carries the "false" marker, so it needs no stored session.
    void theDeepLinkCallNeedsNoSession()
    {
        HttpHarness h;
        h.service.on(FakeHost::api, "POST", QStringLiteral("/v3/content/deep"),
                     FakeReply::rawJson(R"({"result": "ok"})"));
        // Indexing a QJsonValue that is not an object gives an undefined value, so an unexpected
        // reply fails the comparison below instead of crashing.
        const QJsonValue reply = awaitTask(
            contentRepositoryProvider(h.container).postContentDeep({{QStringLiteral("key"), QStringLiteral("k")}}));
        QCOMPARE(reply[QStringLiteral("result")].toString(), QStringLiteral("ok"));
        const RecordedRequest sent = h.service.lastRequest(FakeHost::api, QStringLiteral("/v3/content/deep"));
        // The marker itself travels as the Session header. The missing session-id shows that no
        // stored session was attached to the request.
        QCOMPARE(sent.header("Session"), QByteArray("false"));
        QVERIFY(!sent.header("session-id"));
    }
};

QTEST_GUILESS_MAIN(TestContentEndpoints)
#include "tst_content_endpoints.moc"
