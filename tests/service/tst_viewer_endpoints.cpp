/*
 * Checks the viewer repository's HTTP calls from both ends: the request a call sends and the
 * values decoded from the reply. A table row pairs an expected method, path, query, session flag
 * and body with a canned reply, a lambda that makes the call, and the text its result must give.
 * The row functions fill the table that endpointsSendAndDecode runs through checkEndpoint, while a
 * second, smaller table feeds checkReplyShape with replies that are empty, malformed or refused.
 * The lambdas wait for the task through awaitTask and flatten the fields they read into one
 * string, joined by " | ", so a row can state its result as plain text. One further test works
 * without a table and covers a call made with no session.
 */
#include "service/rest/viewer_repository.h"

#include "endpoint_table.h"

#include <QTest>

using namespace tindral;
using namespace tindral::test;

namespace {

// Shared by the ping and background rows, whose expected bodies spell out these same five values,
// so a change here must be made in both. The transaction id and the 60 match what the "opening
// without a body" row gets back, as a ping that follows that opening would carry them.
ViewerLogModel pingLog()
{
    ViewerLogModel log;
    log.viewPercent = 42;
    // Epoch seconds held as text: the expected bodies have "client_datetime" in quotes, while
    // view_percent and duration_time are bare numbers.
    log.clientDatetime = QStringLiteral("1718000000");
    log.location = QStringLiteral("/6/8!/4/2:0");
    log.transactionId = QStringLiteral("tx-9");
    log.durationTime = 60;
    return log;
}

// Shared by postViewerPcLog and postReadingBookLog, which expect the same ten-key body and differ
// in the path. An edit here changes both expected bodies.
ViewerPCLogModel pcLog()
{
    ViewerPCLogModel log;
    log.memSeq = 501;
    // Zero is a value here, not an absence: the expected bodies contain "view_time":0, so a
    // serializer that dropped zeros would fail both rows.
    log.viewTime = 0;
    log.viewPercent = 10;
    log.bookType = 1;
    log.librarySeq = 77;
    log.readAt = QStringLiteral("2024-06-11 09:30:00");
    log.bookSeq = QStringLiteral("1001");
    log.mode = QStringLiteral("open");
    // Taken from the model's constants, while the expected bodies write them out as "F" and
    // "readingbooklog". A changed constant therefore shows up as a failing row instead of passing
    // unnoticed.
    log.osDiv = QString::fromLatin1(ViewerPCLogModel::kOsDiv);
    log.method = QString::fromLatin1(ViewerPCLogModel::kReadingBookMethod);
    return log;
}

// The location is a parameter so that the bulk row can build two bookmarks that differ in one
// field and tell their order apart. Preview, chapter, sync time and the pushed flag stay unset,
// and the expected bodies carry them as explicit nulls.
EpisodeBookmarkModel episodeBookmark(const QString &location)
{
    EpisodeBookmarkModel bookmark;
    bookmark.episodeUuid = QStringLiteral("ep-1");
    bookmark.location = location;
    bookmark.deleteYn = false;
    bookmark.updatedAt = 1718000000;
    return bookmark;
}

// Leaves updatedAt unset, unlike episodeBookmark, so the expected bodies hold "updated_at":null.
// The non-ASCII preview also checks that the text goes out as itself and not as escape sequences.
EpisodeHighlightModel episodeHighlight()
{
    EpisodeHighlightModel highlight;
    highlight.episodeUuid = QStringLiteral("ep-1");
    highlight.preview = QStringLiteral("첫 문장");
    highlight.deleteYn = false;
    highlight.color = QStringLiteral("yellow");
    highlight.location = QStringLiteral("12");
    return highlight;
}

// Answers both getViewer and postViewer. Its sync_time, 1718000500, differs from the 1718000000
// that postViewer sends, so a decoded 1718000500 can only have come from the reply. The percentage
// is quoted here, where getViewerHistory's reply has a bare number; both must decode to a number.
const char *const kViewerReply
    = R"({"RESP_CD": 200, "RESP_MSG": "OK", "RESP_DATA": {"book_id": "1001", "sync_time": 1718000500,
    "bookmark": [{"location": "/6/4!/4/2:0", "delete_yn": "N"}], "history": [{"location": "/6/8!/4/2:0", "location_percent": "37.5"}]}})";

// Used by the getBookDownload row and again by the test without a session, where it is registered
// but must not be fetched.
const char *const kDownloadReply
    = R"({"file_id": "f-1001", "file_type_code": 288, "resource_url": "files/1001.zip", "expire": 86400})";

// Book-level reading data: a host argument, the first API host here.
void addBookRows()
{
    // The last argument, 0, must still appear as sync_time=0 in the query; a first sync is not
    // sent as a missing parameter.
    QTest::newRow("getViewer") << Endpoint{
        .host = FakeHost::api,
        .method = "GET",
        .path = "/v3/viewer/1001",
        .query = {{"sync_time", "0"}},
        .session = "true",
        .reply = FakeReply::rawJson(kViewerReply),
        .call =
            [](Container &c, const FakeService &s) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getViewer(apiHost(s), QStringLiteral("1001"), 0));
                // The nested values are dereferenced without a check, so the canned reply has to
                // contain each one read here, including at least one bookmark and one history
                // entry.
                return parts({textOf(m.respCd), textOf(m.respData->bookId), textOf(m.respData->syncTime),
                              textOf(m.respData->bookmark->at(0).location),
                              textOf(m.respData->history->at(0).locationPercent)});
            },
        .decoded = "200 | 1001 | 1718000500 | /6/4!/4/2:0 | 37.5"};

    // The id travels twice, in the path and as book_id in the body, and the call takes them
    // separately. Fields left unset on the model, such as history, are absent from the expected
    // body, whereas the episode models write null for theirs.
    QTest::newRow("postViewer") << Endpoint{
        .host = FakeHost::api,
        .method = "POST",
        .path = "/v3/viewer/1001",
        .session = "true",
        .body
        = R"({"book_id":"1001","bookmark":[{"location":"/6/4!/4/2:0","delete_yn":"N","updated_at":1718000000}],"sync_time":1718000000})",
        .reply = FakeReply::rawJson(kViewerReply),
        .call =
            [](Container &c, const FakeService &s) {
                ViewerModel body;
                body.bookId = QStringLiteral("1001");
                Bookmark bookmark;
                bookmark.location = QStringLiteral("/6/4!/4/2:0");
                // A false flag goes out as the letter "N" in the expected body, not as a JSON
                // boolean.
                bookmark.deleteYn = false;
                bookmark.updatedAt = 1718000000;
                body.bookmark = QList<Bookmark>{bookmark};
                body.syncTime = 1718000000;
                const auto m
                    = awaitTask(viewerRepositoryProvider(c).postViewer(apiHost(s), body, QStringLiteral("1001")));
                return parts({textOf(m.respMsg), textOf(m.respData->syncTime)});
            },
        .decoded = "OK | 1718000500"};

    // The reply has no RESP_MSG, and the percentage is the bare number 12.5. The entry read comes
    // from series_history and belongs to book 1002, not to the 1001 that was asked for.
    QTest::newRow("getViewerHistory") << Endpoint{
        .host = FakeHost::api,
        .method = "GET",
        .path = "/v3/viewer/history/1001",
        .session = "true",
        .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": {"last_sync": 1718000100, "is_series": true,
            "series_history": [{"book_id": "1002", "location": "/6/2!/4/2:0", "location_percent": 12.5}]}})"),
        .call =
            [](Container &c, const FakeService &s) {
                const auto m
                    = awaitTask(viewerRepositoryProvider(c).getViewerHistory(apiHost(s), QStringLiteral("1001")));
                return parts({textOf(m.respData->lastSync), textOf(m.respData->isSeries),
                              textOf(m.respData->seriesHistory->at(0).bookId),
                              textOf(m.respData->seriesHistory->at(0).locationPercent)});
            },
        .decoded = "1718000100 | true | 1002 | 12.5"};

    // Here the reply data is not mapped to a model. The mixed array [1, "kept as it came"] has to
    // come back with its elements and order intact, printed as compact JSON, which is why the
    // space after the comma is gone in the decoded text.
    QTest::newRow("postViewerHistory") << Endpoint{
        .host = FakeHost::api,
        .method = "POST",
        .path = "/v3/viewer/history/1001",
        .session = "true",
        .body = R"({"location":"/6/8!/4/2:0","updated_at":1718000000})",
        .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": [1, "kept as it came"]})"),
        .call =
            [](Container &c, const FakeService &s) {
                // The body is a plain JSON object supplied by the caller, so its key names are
                // spelled here and no model decides them.
                const QJsonObject body{{QStringLiteral("location"), QStringLiteral("/6/8!/4/2:0")},
                                       {QStringLiteral("updated_at"), 1718000000}};
                const auto m = awaitTask(
                    viewerRepositoryProvider(c).postViewerHistory(apiHost(s), body, QStringLiteral("1001")));
                return parts({textOf(m.respCd), textOf(*m.respData)});
            },
        .decoded = R"(200 | [1,"kept as it came"])"};
}

// PDF books.
void addPdfRows()
{
    // Location is nested: the outer "location" is an object whose own "location" holds the page.
    // The percentage arrives as "45.5%" and must lose its sign to decode as 45.5, and delete_yn
    // "N" becomes false.
    QTest::newRow("getPdfSavingNote") << Endpoint{
        .method = "GET",
        .path = "/v3/viewer/pdf/savingnote/2002/",
        .query = {{"updated", "1718000000"}},
        .session = "true",
        .reply
        = FakeReply::rawJson(R"({"location": {"location": "14", "location_percent": "45.5%"}, "updated": 1718000900,
            "bookmark": [{"bookmark_seq": 3, "positionbook": "14", "delete_yn": "N"}]})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m
                    = awaitTask(viewerRepositoryProvider(c).getPdfSavingNote(QStringLiteral("2002"), 1718000000));
                return parts({textOf(m.location->location), textOf(m.location->locationPercent), textOf(m.updated),
                              textOf(m.bookmark->at(0).bookmarkSeq), textOf(m.bookmark->at(0).deleteYn)});
            },
        .decoded = "14 | 45.5 | 1718000900 | 3 | false"};

    // The book id is in the list entries and not in the path. The unset bookmark_seq is left out
    // of the body, and the reply supplies it as 9, so the decoded value shows that the reply was
    // read.
    QTest::newRow("postPdfBookmark") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/pdf/bookmark/",
        .session = "true",
        .body = R"({"bookmarks":[{"book_seq":"2002","positionbook":"14","delete_yn":"Y","updated":1718000000}]})",
        .reply = FakeReply::rawJson(R"({"bookmarks": [{"bookmark_seq": 9, "book_seq": "2002"}]})"),
        .call =
            [](Container &c, const FakeService &) {
                PdfBookmark bookmark;
                bookmark.bookSeq = QStringLiteral("2002");
                bookmark.positionbook = QStringLiteral("14");
                // True is the counterpart of the "N" rows: it must be sent as "Y".
                bookmark.deleteYn = true;
                bookmark.updated = 1718000000;
                const auto m = awaitTask(
                    viewerRepositoryProvider(c).postPdfBookmark(ViewerPdfBookmarkModel{QList<PdfBookmark>{bookmark}}));
                return parts({textOf(m->bookmarks->at(0).bookmarkSeq)});
            },
        .decoded = "9"};

    // The timestamp is in milliseconds and stays text in both directions: 1718000000123 is quoted
    // in the body and in the reply, and is compared as a string.
    QTest::newRow("postPdfLastPage") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/pdf/last_page/",
        .session = "true",
        .body = R"({"book_seq":"2002","location":"15","last_date_ms":"1718000000123"})",
        .reply = FakeReply::rawJson(R"({"book_seq": "2002", "location": "15", "last_date_ms": "1718000000123"})"),
        .call =
            [](Container &c, const FakeService &) {
                // Filled by position, so the order of book, location and time matters: all three
                // are strings, and a swap would compile and show up only in the body comparison.
                const ViewerPdfLastPageModel body{QStringLiteral("2002"), QStringLiteral("15"),
                                                  QStringLiteral("1718000000123")};
                const auto m = awaitTask(viewerRepositoryProvider(c).postPdfLastPage(body));
                return parts({textOf(m.bookSeq), textOf(m.location), textOf(m.lastDateMs)});
            },
        .decoded = "2002 | 15 | 1718000000123"};
}

// Episodes of serials. The bulk calls send a bare array, in list order, and read one back.
void addEpisodeRows()
{
    // The quoted "80" decodes to a number and prints as 80.0. This reply gives delete_yn as a JSON
    // boolean, where the bookmark replies use letters; both forms have to decode to a bool.
    QTest::newRow("getEpisodeHistory") << Endpoint{
        .method = "GET",
        .path = "/contents/viewer/episode/history/ep-1/",
        .query = {{"sync_time", "1718000000"}},
        .session = "true",
        .reply = FakeReply::rawJson(
            R"({"episode_uuid": "ep-1", "location_percent": "80", "location": "31", "delete_yn": false})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getEpisodeHistory(QStringLiteral("ep-1"),
                                                                                       QStringLiteral("1718000000")));
                return parts(
                    {textOf(m.episodeUuid), textOf(m.locationPercent), textOf(m.location), textOf(m.deleteYn)});
            },
        .decoded = "ep-1 | 80.0 | 31 | false"};

    // The call takes limit before offset, and the unequal values 100 and 2 reveal a swap. The page
    // counts as the last one: next is null, and offset 2 plus one result also reaches the count of
    // 3.
    QTest::newRow("getEpisodeBookmarks") << Endpoint{
        .method = "GET",
        .path = "/contents/viewer/episode/bookmark/ep-1/",
        .query = {{"sync_time", "1718000000"}, {"limit", "100"}, {"offset", "2"}},
        .session = "true",
        .reply = FakeReply::rawJson(
            R"({"count": 3, "next": null, "results": [{"episode_uuid": "ep-1", "location": "7", "delete_yn": "Y"}]})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getEpisodeBookmarks(QStringLiteral("ep-1"), 100, 2,
                                                                                         QStringLiteral("1718000000")));
                return parts({textOf(m.count), textOf(m.isLastPage()), textOf(m.results->at(0).location),
                              textOf(m.results->at(0).deleteYn)});
            },
        .decoded = "3 | true | 7 | true"};

    // An offset of 0 is still sent. The reply keeps count (1) and total_highlight_count (4) apart
    // so that reading the wrong one shows, and next is passed on as the text it holds.
    QTest::newRow("getEpisodeHighlights") << Endpoint{
        .method = "GET",
        .path = "/contents/viewer/episode/highlight/ep-1/",
        .query = {{"sync_time", "1718000000"}, {"limit", "100"}, {"offset", "0"}},
        .session = "true",
        .reply = FakeReply::rawJson(R"({"count": 1, "total_highlight_count": 4, "next": "page-2",
            "results": [{"episode_uuid": "ep-1", "color": "yellow", "location": "12"}]})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getEpisodeHighlights(
                    QStringLiteral("ep-1"), 100, 0, QStringLiteral("1718000000")));
                return parts({textOf(m.totalHighlightCount), textOf(m.next), textOf(m.results->at(0).color)});
            },
        .decoded = "4 | page-2 | yellow"};

    // The percentage is sent as the string "37.5" although the model holds a number, and the flag
    // as a bare false instead of "N". The reply's sync_time is a date text that must become epoch
    // seconds: 2024-06-11 09:30:00, read as nine hours ahead of UTC, is 00:30:00 UTC, which gives
    // 1718065800.
    QTest::newRow("postEpisodeHistory") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/history/",
        .session = "true",
        .body
        = R"({"episode_uuid":"ep-1","location_percent":"37.5","location":"31","sync_time":null,"delete_yn":false,"updated_at":1718000000})",
        .reply = FakeReply::rawJson(
            R"({"episode_uuid": "ep-1", "location_percent": 37.5, "sync_time": "2024-06-11 09:30:00"})"),
        .call =
            [](Container &c, const FakeService &) {
                EpisodeHistoryModel body;
                body.episodeUuid = QStringLiteral("ep-1");
                body.locationPercent = 37.5;
                body.location = QStringLiteral("31");
                body.deleteYn = false;
                body.updatedAt = 1718000000;
                const auto m = awaitTask(viewerRepositoryProvider(c).postEpisodeHistory(body));
                return parts({textOf(m.episodeUuid), textOf(m.locationPercent), textOf(m.syncTime)});
            },
        .decoded = "ep-1 | 37.5 | 1718065800"};

    // A numeric sync_time is taken as it is, in contrast to the date text in the
    // postEpisodeHistory reply. The request sends null for it, so the decoded 1718000100 comes
    // from the reply.
    QTest::newRow("postEpisodeBookmark") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/bookmark/",
        .session = "true",
        .body
        = R"({"episode_uuid":"ep-1","location":"7","preview":null,"chapter":null,"sync_time":null,"delete_yn":"N","updated_at":1718000000,"is_pushed":null})",
        .reply = FakeReply::rawJson(R"({"episode_uuid": "ep-1", "location": "7", "sync_time": 1718000100})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m
                    = awaitTask(viewerRepositoryProvider(c).postEpisodeBookmark(episodeBookmark(QStringLiteral("7"))));
                return parts({textOf(m.location), textOf(m.syncTime)});
            },
        .decoded = "7 | 1718000100"};

    // The request's memo is null and the reply's is not, so the decoded memo shows that the result
    // is built from the reply and is not the submitted highlight handed back.
    QTest::newRow("postEpisodeHighlight") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/highlight/",
        .session = "true",
        .body
        = R"({"episode_uuid":"ep-1","preview":"첫 문장","delete_yn":"N","memo":null,"sync_time":null,"color":"yellow","location":"12","updated_at":null,"is_pushed":null})",
        .reply = FakeReply::rawJson(R"({"episode_uuid": "ep-1", "memo": "메모", "sync_time": 1718000100})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).postEpisodeHighlight(episodeHighlight()));
                return parts({textOf(m.memo), textOf(m.syncTime)});
            },
        .decoded = "메모 | 1718000100"};

    // Locations 7 and 3 are deliberately out of numeric order: a body or result that had been
    // sorted would not match. The two raw strings join into one array, the comma between the
    // elements being the last character of the first string.
    QTest::newRow("postEpisodeBookmarksBulk") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/bookmark/bulk-create/",
        .session = "true",
        .body
        = R"([{"episode_uuid":"ep-1","location":"7","preview":null,"chapter":null,"sync_time":null,"delete_yn":"N","updated_at":1718000000,"is_pushed":null},)"
          R"({"episode_uuid":"ep-1","location":"3","preview":null,"chapter":null,"sync_time":null,"delete_yn":"N","updated_at":1718000000,"is_pushed":null}])",
        .reply = FakeReply::rawJson(R"([{"location": "7", "sync_time": 5}, {"location": "3", "sync_time": 6}])"),
        .call =
            [](Container &c, const FakeService &) {
                const QList<EpisodeBookmarkModel> bookmarks{episodeBookmark(QStringLiteral("7")),
                                                            episodeBookmark(QStringLiteral("3"))};
                // The third part reads the second element's sync time, 6, so that both position
                // and content are checked; the first element's is 5.
                const auto m = awaitTask(viewerRepositoryProvider(c).postEpisodeBookmarksBulk(bookmarks));
                return parts({textOf(m.at(0).location), textOf(m.at(1).location), textOf(m.at(1).syncTime)});
            },
        .decoded = "7 | 3 | 6"};

    // An empty list is not a reason to skip the request: the POST is still expected, with "[]" as
    // its body, and the empty array in the reply decodes to a list of size 0.
    QTest::newRow("postEpisodeBookmarksBulk, empty") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/bookmark/bulk-create/",
        .session = "true",
        .body = "[]",
        .reply = FakeReply::rawJson("[]"),
        .call =
            [](Container &c, const FakeService &) {
                // The cast turns Qt's list size into a plain 64-bit integer for textOf.
                return textOf(qint64(awaitTask(viewerRepositoryProvider(c).postEpisodeBookmarksBulk({})).size()));
            },
        .decoded = "0"};

    // The reply element has just two fields, so an element with the rest missing must still
    // decode. Its color, pink, differs from the yellow that was sent, and "Y" becomes true.
    QTest::newRow("postEpisodeHighlightsBulk") << Endpoint{
        .method = "POST",
        .path = "/contents/viewer/episode/highlight/bulk-create/",
        .session = "true",
        .body
        = R"([{"episode_uuid":"ep-1","preview":"첫 문장","delete_yn":"N","memo":null,"sync_time":null,"color":"yellow","location":"12","updated_at":null,"is_pushed":null}])",
        .reply = FakeReply::rawJson(R"([{"color": "pink", "delete_yn": "Y"}])"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).postEpisodeHighlightsBulk({episodeHighlight()}));
                return parts({textOf(m.at(0).color), textOf(m.at(0).deleteYn)});
            },
        .decoded = "pink | true"};
}

// Downloads and series navigation.
void addDownloadAndNavigationRows()
{
    // This reply names the address resource_url, and it must land in downloadUrl. The numeric type
    // code 288 decodes to an enum value, printed as FileTypeCode.epub.
    QTest::newRow("getBookDownload") << Endpoint{
        .method = "GET",
        .path = "/v3/viewer/download/1001/",
        .session = "true",
        .reply = FakeReply::rawJson(kDownloadReply),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getBookDownload(QStringLiteral("1001")));
                return parts({textOf(m.fileId), textOf(m.fileTypeCode), textOf(m.downloadUrl), textOf(m.expire)});
            },
        .decoded = "f-1001 | FileTypeCode.epub | files/1001.zip | 86400"};

    // Two things are checked at once. The slash in the id "ep/1" must be escaped to %2F so that it
    // stays within one path segment, and when the reply holds both download_url and resource_url,
    // download_url wins.
    QTest::newRow("getEpisodeDownload") << Endpoint{
        .method = "GET",
        .path = "/v3/viewer/episode/down-pc/ep%2F1/",
        .session = "true",
        .reply
        = FakeReply::rawJson(R"({"file_id": "f-ep", "download_url": "files/ep.zip", "resource_url": "unused.zip"})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getEpisodeDownload(QStringLiteral("ep/1")));
                return parts({textOf(m.fileId), textOf(m.downloadUrl)});
            },
        .decoded = "f-ep | files/ep.zip"};

    // The result is an optional around a "data" wrapper, hence the two arrows before the fields.
    // The neighbour's order_num, 2, follows the current series_order, 1.
    QTest::newRow("getViewerNext") << Endpoint{
        .method = "GET",
        .path = "/v3/viewer/next/1001/",
        .session = "true",
        .reply = FakeReply::rawJson(
            R"({"data": {"file_type_code": 288, "series_order": 1, "after_book": {"book_id": "1002", "order_num": 2}}})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getViewerNext(QStringLiteral("1001")));
                return parts({textOf(m->data->seriesOrder), textOf(m->data->afterBook->bookId),
                              textOf(m->data->afterBook->orderNum)});
            },
        .decoded = "1 | 1002 | 2"};

    // A null QString leaves its path segment empty, which gives the double slash, and the request
    // is still sent. The empty reply then becomes a result without a value instead of a failure.
    QTest::newRow("getViewerNext, no book id")
        << Endpoint{.method = "GET",
                    .path = "/v3/viewer/next//",
                    .session = "true",
                    .reply = FakeReply::empty(),
                    .call =
                        [](Container &c, const FakeService &) {
                            return textOf(awaitTask(viewerRepositoryProvider(c).getViewerNext(QString())).has_value());
                        },
                    .decoded = "false"};

    // The neighbour's book id sits one level down, in next.book.book_id, and has to be lifted to
    // bookId on the episode itself. The "previous" entry has no book object, and that must not
    // stop the decoding.
    QTest::newRow("getEpisodeNext") << Endpoint{
        .method = "GET",
        .path = "/contents/viewer/episode/next/ep-2/",
        .session = "true",
        .reply = FakeReply::rawJson(R"({"previous": {"episode_uuid": "ep-1", "sort_number": 1},
            "next": {"episode_uuid": "ep-3", "sort_number": 3, "book": {"book_id": "1001", "file_type_code": 911}}})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).getEpisodeNext(QStringLiteral("ep-2")));
                return parts({textOf(m->previous->episodeUuid), textOf(m->next->episodeUuid), textOf(m->next->bookId)});
            },
        .decoded = "ep-1 | ep-3 | 1001"};

    // The arguments and the path run in opposite orders: the call takes id and then kind, while
    // the path has "book" before 1001. Both are strings, so the compiler would not catch a swap.
    QTest::newRow("getViewerTransaction")
        << Endpoint{.method = "GET",
                    .path = "/v3/viewer/transaction/book/1001/",
                    .session = "true",
                    .reply = FakeReply::rawJson(R"({"data": {"status": true}})"),
                    .call =
                        [](Container &c, const FakeService &) {
                            const auto m = awaitTask(viewerRepositoryProvider(c).getViewerTransaction(
                                QStringLiteral("1001"), QStringLiteral("book")));
                            return textOf(m.data->status);
                        },
                    .decoded = "true"};
}

// Reading logs: the path puts kind, mode and id in that order.
void addReadingLogRows()
{
    // With no log given, the body is an empty JSON object and not an absent body. The call takes
    // id, kind and mode, which the path rearranges: "1001", "book", "open" becomes book/open/1001.
    QTest::newRow("postViewerLog, opening without a body")
        << Endpoint{.method = "POST",
                    .path = "/v3/viewer/log/book/open/1001",
                    .session = "true",
                    .body = "{}",
                    .reply = FakeReply::rawJson(R"({"transaction_id": "tx-9", "duration_time": 60})"),
                    .call =
                        [](Container &c, const FakeService &) {
                            const auto m = awaitTask(viewerRepositoryProvider(c).postViewerLog(
                                std::nullopt, QStringLiteral("1001"), QStringLiteral("book"), QStringLiteral("open")));
                            return parts({textOf(m.transactionId), textOf(m.durationTime)});
                        },
                    .decoded = "tx-9 | 60"};

    // Same method as the opening, now with a log, so the body holds its fields. The reply's 120
    // differs from the 60 that was sent, which proves the returned duration is the service's.
    QTest::newRow("postViewerLog, ping") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/log/episode/ping/ep-1",
        .session = "true",
        .body
        = R"({"view_percent":42,"client_datetime":"1718000000","location":"/6/8!/4/2:0","transaction_id":"tx-9","duration_time":60})",
        .reply = FakeReply::rawJson(R"({"transaction_id": "tx-9", "duration_time": 120})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).postViewerLog(
                    pingLog(), QStringLiteral("ep-1"), QStringLiteral("episode"), QStringLiteral("ping")));
                return textOf(m.durationTime);
            },
        .decoded = "120"};

    // The arguments and body match the ping row's in form; what changes is the path, which gains
    // "background/" after the id and ends with a slash, where postViewerLog's path has none.
    QTest::newRow("postViewerLogBackground") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/log/episode/ping/u1/background/",
        .session = "true",
        .body
        = R"({"view_percent":42,"client_datetime":"1718000000","location":"/6/8!/4/2:0","transaction_id":"tx-9","duration_time":60})",
        .reply = FakeReply::rawJson(R"({"transaction_id": "tx-9", "duration_time": 300})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).postViewerLogBackground(
                    pingLog(), QStringLiteral("u1"), QStringLiteral("episode"), QStringLiteral("ping")));
                return textOf(m.durationTime);
            },
        .decoded = "300"};

    // Book id and mode are passed on their own for the path, although the log also carries them in
    // its body. The path must be built from the arguments, id first and then mode.
    QTest::newRow("postViewerPcLog") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/pc/1001/open/",
        .session = "true",
        .body
        = R"({"mem_seq":501,"view_time":0,"view_percent":10,"book_type":1,"library_seq":77,"read_at":"2024-06-11 09:30:00","book_seq":"1001","mode":"open","os_div":"F","method":"readingbooklog"})",
        .reply = FakeReply::rawJson(R"({"ignored": true})"),
        .call =
            [](Container &c, const FakeService &) {
                // Nothing is read from the reply, whose one field has no meaning here. Reaching
                // "done" shows that the task finished without throwing, since a failed call leaves
                // awaitTask as an exception.
                awaitTask(viewerRepositoryProvider(c).postViewerPcLog(pcLog(), QStringLiteral("1001"),
                                                                      QStringLiteral("open")));
                return QStringLiteral("done");
            },
        .decoded = "done"};

    // Takes the log alone, with no path arguments, and unlike postViewerPcLog gives back a decoded
    // result. final_seq is absent from the request, so 88 must come from the reply.
    QTest::newRow("postReadingBookLog") << Endpoint{
        .method = "POST",
        .path = "/v3/viewer/readingbooklog/",
        .session = "true",
        .body
        = R"({"mem_seq":501,"view_time":0,"view_percent":10,"book_type":1,"library_seq":77,"read_at":"2024-06-11 09:30:00","book_seq":"1001","mode":"open","os_div":"F","method":"readingbooklog"})",
        .reply = FakeReply::rawJson(R"({"final_seq": 88, "book_seq": "1001", "view_percent": 10, "mode": "open"})"),
        .call =
            [](Container &c, const FakeService &) {
                const auto m = awaitTask(viewerRepositoryProvider(c).postReadingBookLog(pcLog()));
                return parts({textOf(m.finalSeq), textOf(m.bookSeq), textOf(m.mode)});
            },
        .decoded = "88 | 1001 | open"};
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: the data slot runs first,
// then the test slot runs once for each row it added.
class TestViewerEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endpointsSendAndDecode_data()
    {
        // The column has to exist before the row functions run, because QTest::newRow appends to
        // the table being built for this data slot. A new row function must also be called here,
        // or its rows are not run.
        QTest::addColumn<Endpoint>("row");
        addBookRows();
        addPdfRows();
        addEpisodeRows();
        addDownloadAndNavigationRows();
        addReadingLogRows();
    }
    void endpointsSendAndDecode()
    {
        // The variable name is also the lookup key: it must stay equal to the column name "row"
        // given in the data slot, and its type must match the column's.
        QFETCH(Endpoint, row);
        checkEndpoint(row);
    }

    // What a reply of an unexpected shape gives: nothing, an empty list or a failure, as each
    // method promises.
    void replyShapes_data()
    {
        // These rows set no session or query and, for the POST calls, no body, because the reply
        // is what matters here. The decoded text "fails" marks rows where the call itself has to
        // fail; the others state a value.
        QTest::addColumn<Endpoint>("row");
        QTest::newRow("pdf bookmark without a reply body")
            << Endpoint{.method = "POST",
                        .path = "/v3/viewer/pdf/bookmark/",
                        .reply = FakeReply::empty(),
                        .call =
                            [](Container &c, const FakeService &) {
                                return textOf(awaitTask(viewerRepositoryProvider(c).postPdfBookmark({})).has_value());
                            },
                        .decoded = "false"};
        // Like the PDF bookmark call above, this one treats an empty reply as "nothing there" and
        // gives a result without a value.
        QTest::newRow("episode next without a reply body") << Endpoint{
            .method = "GET",
            .path = "/contents/viewer/episode/next/ep-9/",
            .reply = FakeReply::empty(),
            .call =
                [](Container &c, const FakeService &) {
                    return textOf(
                        awaitTask(viewerRepositoryProvider(c).getEpisodeNext(QStringLiteral("ep-9"))).has_value());
                },
            .decoded = "false"};
        // The same empty reply counts as a failure here: this method returns a plain model instead
        // of an optional, so it has no way to say that nothing came.
        QTest::newRow("download without a reply body") << Endpoint{
            .method = "GET",
            .path = "/v3/viewer/download/1001/",
            .reply = FakeReply::empty(),
            .call =
                [](Container &c, const FakeService &) {
                    return textOf(
                        awaitTask(viewerRepositoryProvider(c).getBookDownload(QStringLiteral("1001"))).fileId);
                },
            .decoded = "fails"};
        // One bad element spoils the whole list. Skipping the 7 would give a size of 1 and
        // accepting it a size of 2, and neither is the expected outcome.
        QTest::newRow("bulk reply with an element that is not an object") << Endpoint{
            .method = "POST",
            .path = "/contents/viewer/episode/highlight/bulk-create/",
            .reply = FakeReply::rawJson(R"([{"color": "pink"}, 7])"),
            .call =
                [](Container &c, const FakeService &) {
                    return textOf(qint64(awaitTask(viewerRepositoryProvider(c).postEpisodeHighlightsBulk({})).size()));
                },
            .decoded = "fails"};
        // The lambda reads respCd, which this reply does have, so the failure has to arise while
        // the string in RESP_DATA is being decoded and not from the field that is read.
        QTest::newRow("wrapped data that is not an object") << Endpoint{
            .host = FakeHost::api,
            .method = "GET",
            .path = "/v3/viewer/1001",
            .reply = FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": "none"})"),
            .call =
                [](Container &c, const FakeService &s) {
                    return textOf(
                        awaitTask(viewerRepositoryProvider(c).getViewer(apiHost(s), QStringLiteral("1001"), 5)).respCd);
                },
            .decoded = "fails"};
        // Absent data differs from data of the wrong kind: the wrapper still decodes, its code 204
        // can be read, and respData is simply without a value.
        QTest::newRow("wrapper without data")
            << Endpoint{.host = FakeHost::api,
                        .method = "GET",
                        .path = "/v3/viewer/history/1001",
                        .reply = FakeReply::rawJson(R"({"RESP_CD": 204})"),
                        .call =
                            [](Container &c, const FakeService &s) {
                                const auto m = awaitTask(
                                    viewerRepositoryProvider(c).getViewerHistory(apiHost(s), QStringLiteral("1001")));
                                return parts({textOf(m.respCd), textOf(m.respData.has_value())});
                            },
                        .decoded = "204 | false"};
        // The error status is to reach the caller as an HttpRequestError and not be turned into an
        // empty history. This row expects the number itself instead of "fails", so it also pins
        // which status the exception carries.
        QTest::newRow("episode history that the service does not hold")
            << Endpoint{.method = "GET",
                        .path = "/contents/viewer/episode/history/ep-9/",
                        .reply = FakeReply::rawJson(R"({"detail": "Not found."})", 404),
                        .call =
                            [](Container &c, const FakeService &) {
                                const auto failure = [&]() -> std::optional<int> {
                                    // The exception is caught inside the lambda so that its status
                                    // can become the row's text. An exception of another type is
                                    // not caught here and leaves the lambda.
                                    try {
                                        (void)awaitTask(viewerRepositoryProvider(c).getEpisodeHistory(
                                            QStringLiteral("ep-9"), QStringLiteral("0")));
                                    } catch (const HttpRequestError &error) {
                                        return error.statusCode();
                                    }
                                    return std::nullopt;
                                }();
                                // If nothing is thrown, the row yields "0", which cannot be
                                // mistaken for the expected 404.
                                return textOf(failure.value_or(0));
                            },
                        .decoded = "404"};
    }
    void replyShapes()
    {
        QFETCH(Endpoint, row);
        // Goes through checkReplyShape instead of checkEndpoint, as these rows leave out request
        // details that the main table spells out.
        checkReplyShape(row);
    }

    // The download call needs a session, and this harness is given none. The call must then fail
    // with the repository's usual HTTP error before a request goes out.
    void aMarkedCallWithoutASessionIsNotSent()
    {
        HttpHarness h;
        // A valid reply is registered first, so that a request sent by mistake would succeed. The
        // exception below can then not be blamed on an unknown path.
        h.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/1001/"),
                     FakeReply::rawJson(kDownloadReply));
        QVERIFY_THROWS_EXCEPTION(
            HttpRequestError, awaitTask(viewerRepositoryProvider(h.container).getBookDownload(QStringLiteral("1001"))));
        // The exception alone would not show where the call stopped; the empty request list proves
        // that nothing reached the service.
        QVERIFY(h.service.requests().isEmpty());
    }
};

// Runs the class under a QCoreApplication, so the test needs no display. The moc include has to
// follow because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestViewerEndpoints)
#include "tst_viewer_endpoints.moc"
