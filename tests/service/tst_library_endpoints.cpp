/*
 * Checks the requests the library repository sends for shelves, reading progress and series, and
 * how the replies become models. In the first table a row pairs the path, query, session and body
 * of a request with a canned reply, a lambda that makes the call, and the text its fields should
 * flatten to. checkEndpoint runs those rows one at a time. The second table goes to
 * checkReplyShape and covers replies whose content is absent, empty or of another type than usual.
 */
#include "service/rest/library_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestLibraryEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // No row names a host, so Endpoint's default applies. A row without a query or body likewise
    // keeps the default for it.
    void endpointsSendAndDecode_data()
    {
        QTest::addColumn<Endpoint>("row");

        // All on the second API host, the area's own.
        QTest::newRow("getLibraryInfo") << Endpoint{
            .method = "GET",
            .path = "/v3/library/info/",
            .query = {{"library_seq", "77"}},
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"library_seq": 77, "member_nickname": "책벌레", "is_pre_reader": "Y", "library_memo": null,
                "pagora_goal": {"goal_count": 30, "pagora_count": 12}})"),
            .call =
                [](Container &c, const FakeService &) {
                    // The id is passed as text and lands in the library_seq query item, while the
                    // reply carries it as the number 77.
                    const auto m = awaitTask(libraryRepositoryProvider(c).getLibraryInfo(QStringLiteral("77")));
                    // libraryMemo goes in without textOf. The null memo in the reply must end up
                    // as an empty part, which leaves the two bars in the decoded text with nothing
                    // between them. "Y" for is_pre_reader comes out as true.
                    return parts({textOf(m.librarySeq), textOf(m.memberNickname), textOf(m.isPreReader), m.libraryMemo,
                                  textOf(m.pagoraGoal->pagoraCount)});
                },
            .decoded = "77 | 책벌레 | true |  | 12"};

        QTest::newRow("getLastReadBook") << Endpoint{
            .method = "GET",
            .path = "/v3/library/bookread/last_readed/",
            .session = "true",
            .reply = FakeReply::rawJson(R"({"timestamp": 1718000000, "library_book_count": 12,
                "content_info": {"book_id": "1001", "content_name": "네 자매의 겨울", "episode": {"episode_uuid": "ep-1"}}})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(libraryRepositoryProvider(c).getLastReadBook());
                    // The book sits inside content_info and the episode one level deeper, while
                    // library_book_count is read from the outer object. The timestamp is not
                    // compared.
                    return parts({textOf(m.contentInfo->bookId), textOf(m.contentInfo->contentName),
                                  textOf(m.contentInfo->episode->episodeUuid), textOf(m.libraryBookCount)});
                },
            .decoded = "1001 | 네 자매의 겨울 | ep-1 | 12"};

        // Every id of the shelf reply stays a book of its own.
        QTest::newRow("postLibraryBooks")
            << Endpoint{.method = "POST",
                        .path = "/v3/library/books/",
                        .session = "true",
                        .body = R"({"books":["1001","1002"],"certificate":"Y"})",
                        .reply = FakeReply::rawJson(
                            R"({"bookshelf_seq": 3, "bookshelf_name": "기본 책장", "books": ["1001", "1002"]})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // The second member of the body is the certificate flag. It is
                                // sent as the text "Y" and not as a JSON true, as the expected
                                // body shows.
                                const auto m = awaitTask(libraryRepositoryProvider(c).postLibraryBooks(
                                    LibraryBookBody{{QStringLiteral("1001"), QStringLiteral("1002")}, true}));
                                // The reply lists bare id strings, but the model holds book
                                // objects, so "1002" must come back as the bookId of element 1.
                                return parts({textOf(m.bookshelfSeq), textOf(m.bookshelfName),
                                              textOf(m.books->at(0).bookId), textOf(m.books->at(1).bookId)});
                            },
                        .decoded = "3 | 기본 책장 | 1001 | 1002"};

        QTest::newRow("postBookRead") << Endpoint{
            .method = "POST",
            .path = "/v3/library/bookread/",
            .query = {{"is_update_read_at", "true"}},
            .session = "true",
            .body = R"({"books":["1001"]})",
            .reply = FakeReply::rawJson(R"({"count": 1, "content_info": [{"book_id": "1001", "read_percent": "37"}]})"),
            .call =
                [](Container &c, const FakeService &) {
                    // The flag travels in the query as is_update_read_at, and the ids travel in
                    // the body. The certificate flag isn't set here, so its key must be missing
                    // from the body, unlike in postLibraryBooks.
                    const auto m = awaitTask(
                        libraryRepositoryProvider(c).postBookRead(true, LibraryBookBody{{QStringLiteral("1001")}}));
                    // In this reply book_id fills bookSeq, whereas getLastReadBook puts the same
                    // key into bookId. Renaming either member means checking both models.
                    return parts({textOf(m.count), textOf(m.contentInfo->at(0).bookSeq),
                                  textOf(m.contentInfo->at(0).readPercent)});
                },
            .decoded = "1 | 1001 | 37"};

        QTest::newRow("postEpisodeRead") << Endpoint{
            .method = "POST",
            .path = "/v3/library/bookread/episode/",
            .session = "true",
            .body = R"({"episode_uuid":"ep-1"})",
            .reply = FakeReply::rawJson(R"({"episode_uuid": "ep-1", "view_percent": 40, "file_size": "2048"})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(libraryRepositoryProvider(c).postEpisodeRead(QStringLiteral("ep-1")));
                    // view_percent is a JSON number and file_size is text in this reply; both
                    // print as plain digits.
                    return parts({textOf(m.episodeUuid), textOf(m.viewPercent), textOf(m.fileSize)});
                },
            .decoded = "ep-1 | 40 | 2048"};

        // This path starts with /contents where most rows use /v3, and the body carries a single
        // book_id rather than a books list.
        QTest::newRow("postEpisodeReadAll") << Endpoint{
            .method = "POST",
            .path = "/contents/library/bookread/episode/all/",
            .session = "true",
            .body = R"({"book_id":"1001"})",
            .reply = FakeReply::rawJson(R"([{"episode_uuid": "ep-1", "view_percent": 100}, {"episode_uuid": "ep-2"}])"),
            .call =
                [](Container &c, const FakeService &) {
                    // The reply is a bare array with no envelope around it, so the call returns a
                    // list directly. The second entry has no view_percent; an entry with fields
                    // missing must still decode, and just its id is compared.
                    const auto m = awaitTask(libraryRepositoryProvider(c).postEpisodeReadAll(QStringLiteral("1001")));
                    return parts(
                        {textOf(m.at(0).episodeUuid), textOf(m.at(0).viewPercent), textOf(m.at(1).episodeUuid)});
                },
            .decoded = "ep-1 | 100 | ep-2"};

        // The book id becomes part of the path, in front of the closing slash, and not a query
        // item.
        QTest::newRow("getBookSeries") << Endpoint{
            .method = "GET",
            .path = "/v3/library/books/series/1001/",
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"series_master_seq": 9, "series_name": "모래바람 연대기", "is_series_completed": true,
                "series_list": [{"book_id": "1001"}, {"book_id": "1002"}]})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(libraryRepositoryProvider(c).getBookSeries(QStringLiteral("1001")));
                    // Element 1 of the series is read, so the text shows that the list keeps its
                    // order and goes past the requested book 1001 to 1002.
                    return parts({textOf(m.seriesMasterSeq), textOf(m.seriesName), textOf(m.seriesList->at(1).bookId)});
                },
            .decoded = "9 | 모래바람 연대기 | 1002"};

        QTest::newRow("getReadingEpisodes")
            << Endpoint{.method = "GET",
                        .path = "/contents/library/bookread/episode/reading/",
                        .session = "true",
                        .reply = FakeReply::rawJson(R"({"episode_uuid": ["ep-1", "ep-7"]})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // Here episode_uuid holds a list, while the episode replies above
                                // use the same key for one id. textOf prints a list in square
                                // brackets, separated by commas.
                                return textOf(awaitTask(libraryRepositoryProvider(c).getReadingEpisodes()).episodeUuid);
                            },
                        .decoded = "[ep-1, ep-7]"};

        QTest::newRow("getReadingBooks") << Endpoint{
            .method = "GET",
            .path = "/v3/library/bookread/reading/",
            .session = "true",
            .reply = FakeReply::rawJson(
                R"({"code": "0000", "result_code": "OK", "message": "성공", "books": ["1001", "1003"]})"),
            .call =
                [](Container &c, const FakeService &) {
                    const auto m = awaitTask(libraryRepositoryProvider(c).getReadingBooks());
                    // The code is text and keeps its four zeros; read as a number it would shrink
                    // to 0. result_code is in the reply but not compared.
                    return parts({textOf(m.code), textOf(m.message), textOf(m.books)});
                },
            .decoded = "0000 | 성공 | [1001, 1003]"};
    }
    void endpointsSendAndDecode()
    {
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // These rows leave out the session and body and vary just the reply. Together they separate
    // three outcomes for a list: absent, present but empty, and a failed read.
    void replyShapes_data()
    {
        QTest::addColumn<Endpoint>("row");
        QTest::newRow("book read without content") << Endpoint{
            .method = "POST",
            .path = "/v3/library/bookread/",
            .reply = FakeReply::rawJson(R"({"count": 0})"),
            .call =
                [](Container &c, const FakeService &) {
                    // An absent content_info must leave the optional unset and not turn into an
                    // empty list. The {} passes a body with no ids.
                    return textOf(
                        awaitTask(libraryRepositoryProvider(c).postBookRead(true, {})).contentInfo.has_value());
                },
            .decoded = "false"};
        QTest::newRow("book read whose content is an object")
            << Endpoint{.method = "POST",
                        .path = "/v3/library/bookread/",
                        .reply = FakeReply::rawJson(R"({"content_info": {"book_id": "1001"}})"),
                        .call =
                            [](Container &c, const FakeService &) {
                                // An object in place of the list counts as present but empty,
                                // hence 0. This is softer than readArray, which throws on an
                                // object. value() would throw if the optional were unset, so this
                                // row can't be confused with the one before.
                                const auto m = awaitTask(libraryRepositoryProvider(c).postBookRead(true, {}));
                                return textOf(qint64(m.contentInfo.value().size()));
                            },
                        .decoded = "0"};
        QTest::newRow("book read with an element that is not an object") << Endpoint{
            .method = "POST",
            .path = "/v3/library/bookread/",
            .reply = FakeReply::rawJson(R"({"content_info": [{"book_id": "1001"}, "1002"]})"),
            .call =
                [](Container &c, const FakeService &) {
                    // One bad element spoils the whole list: the text "1002" next to a good object
                    // must not be skipped to give a size of 1. The lambda can only return a
                    // number, so the expected "fails" stands for a call that doesn't get that far.
                    return textOf(
                        qint64(awaitTask(libraryRepositoryProvider(c).postBookRead(true, {})).contentInfo->size()));
                },
            .decoded = "fails"};
        QTest::newRow("all episodes read, empty reply list") << Endpoint{
            .method = "POST",
            .path = "/contents/library/bookread/episode/all/",
            .reply = FakeReply::rawJson("[]"),
            .call =
                [](Container &c, const FakeService &) {
                    // An empty array is a valid answer and gives a list of size 0, not an error.
                    return textOf(qint64(
                        awaitTask(libraryRepositoryProvider(c).postEpisodeReadAll(QStringLiteral("1001"))).size()));
                },
            .decoded = "0"};
    }
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        checkReplyShape(row);
    }
};

// Provides a main with a QCoreApplication, so the test has an event loop but needs no display. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryEndpoints)
#include "tst_library_endpoints.moc"
