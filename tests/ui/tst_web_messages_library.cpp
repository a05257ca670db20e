// The pages' library functions over the script channel, end to end: lists, details and counts of
// the stored books and episodes, read from the client's real database by a fake service page in
// an offscreen main web view.

#include "web_message_rows.h"

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

// Runs a table of page calls through the helpers of web_message_rows.h, which supply the columns
// and the check. Each row gives the stored data to start from, the function, its parameter as
// script text, a side effect to look for, the expected reply data and the id the reply carries.
// The effect column is empty where none is named, and its prefix, state: or request:, says where
// to look. The rows keep four outcomes apart that are easily confused: an object with empty
// values, an empty list, JSON null, and no reply at all.
class tst_web_messages_library : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // Qt Test pairs this with pageFunctions() by name, so the two have to be renamed together.
    void pageFunctions_data()
    {
        addPageFunctionColumns();

        // Lists and counts over the database.
        QTest::newRow("getBookDownloadInfoList by title")
            << "books3"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', sort: 'title', page: 1}")
            << "state:offline count 3"
            << QByteArray(R"([{"book_seq":"13","expire_day":null,"read_percent":0,"series_count":2,"is_download":true},
                {"book_seq":"11","expire_day":null,"read_percent":30,"series_count":null,"is_download":true},
                {"book_seq":"12","expire_day":5,"read_percent":0,"series_count":null,"is_download":true}])")
            << "%ID%";
        // All 30 books fit on page 1, so page 2 is answered with an empty list and not with
        // silence.
        QTest::newRow("getBookDownloadInfoList 30 books page 2")
            << "books30"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', page: 2}") << "" << QByteArray("[]") << "%ID%";
        // The offline count stays at 80 on page 2: it covers all stored books, not those of the
        // page.
        QTest::newRow("getBookDownloadInfoList 80 books page 2")
            << "books80"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', page: 2}") << "state:offline count 80"
            << QByteArray("*80") << "%ID%";
        // The order 22, 23, 21 is not numeric, so a list left in order of book number does not
        // match.
        QTest::newRow("getBookDownloadInfoList publisher")
            << "publisher"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', sort: 'publisher'}") << ""
            << QByteArray("*22,23,21") << "%ID%";
        QTest::newRow("getBookDownloadInfo stored book")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['31']}") << ""
            << QByteArray(
                   R"({"book_seq":"31","expire_day":9,"read_percent":null,"series_count":null,"series_download_count":2,"is_download":true})")
            << "%ID%";
        // An unknown book still gets the full object, with nulls, a count of 0 and is_download
        // false.
        QTest::newRow("getBookDownloadInfo unknown book")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['99']}") << ""
            << QByteArray(
                   R"({"book_seq":null,"expire_day":null,"read_percent":null,"series_count":null,"series_download_count":0,"is_download":false})")
            << "%ID%";
        // The total of 5 needs the service's episode list, hence the expected request, while 2
        // counts what is stored. The book itself is not reported as downloaded although some of
        // its episodes are.
        QTest::newRow("getBookDownloadInfo episodes of a book")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['500']}")
            << "request:/contents/content/500/episodes/"
            << QByteArray(R"({"book_seq":"500","episode_count":5,"episode_download_count":2,"is_download":false})")
            << "%ID%";
        // Asked by episode, the reply names the book it belongs to, 500, and gives the series
        // counts as 0 where a plain book has null.
        QTest::newRow("getBookDownloadInfo episode")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', episode_uuid: ['e3']}") << ""
            << QByteArray(
                   R"({"book_seq":"500","expire_day":3,"read_percent":40,"series_count":0,"series_download_count":0,"is_download":true})")
            << "%ID%";
        // An episode that is not stored is answered with JSON null, unlike an unknown book, which
        // gets an object.
        QTest::newRow("getBookDownloadInfo episode not stored")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', episode_uuid: ['e2']}") << "" << QByteArray("null")
            << "%ID%";
        // With nothing to look up there is no reply, even though the parameter carries an id. The
        // next row expects the same when the list is absent.
        QTest::newRow("getBookDownloadInfo empty list")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: []}") << "" << kNoReply << "%ID%";
        QTest::newRow("getBookDownloadInfo absent list")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%'}") << "" << kNoReply << "%ID%";
        QTest::newRow("getBookDownloadCount")
            << "books3"
            << "getBookDownloadCount" << QByteArray("{id: '%ID%'}") << "" << QByteArray(R"({"count":3})") << "%ID%";
        QTest::newRow("getSeriesDownloadCount")
            << "series"
            << "getSeriesDownloadCount" << QByteArray("{id: '%ID%', series_master_seq: 77}") << ""
            << QByteArray(R"({"series_download_count":2})") << "%ID%";
        QTest::newRow("getSeriesDownloadCount without series")
            << "series"
            << "getSeriesDownloadCount" << QByteArray("{id: '%ID%'}") << "" << kNoReply << "%ID%";
        QTest::newRow("getEpisodeDownloadCount")
            << "episodes"
            << "getEpisodeDownloadCount" << QByteArray("{id: '%ID%', book_seq: ['500']}") << ""
            << QByteArray(R"({"episode_download_count":2})") << "%ID%";
        // No stored data is a valid answer here: the page gets a count of 0, whereas the series
        // count above stays silent when its series is missing.
        QTest::newRow("getEpisodeDownloadCount none stored")
            << ""
            << "getEpisodeDownloadCount" << QByteArray("{id: '%ID%', book_seq: ['500']}") << ""
            << QByteArray(R"({"episode_download_count":0})") << "%ID%";
        // The reply holds the stored episodes e1 and e3, not all 5 that the service lists for book
        // 500.
        QTest::newRow("getEpisodeDownloadInfoList")
            << "episodes"
            << "getEpisodeDownloadInfoList"
            << QByteArray("{id: '%ID%', book_seq: ['500'], sort: 'sort_number', page: 1, size: 20}")
            << "request:/contents/content/500/episodes/"
            << QByteArray(R"([{"episode_uuid":"e1"},{"episode_uuid":"e3"}])") << "%ID%";
        // Differs from the row above only in the absent size, and that alone suppresses the
        // request check and the reply.
        QTest::newRow("getEpisodeDownloadInfoList without size")
            << "episodes"
            << "getEpisodeDownloadInfoList"
            << QByteArray("{id: '%ID%', book_seq: ['500'], sort: 'sort_number', page: 1}") << "" << kNoReply << "%ID%";

        // An id-less parameter still gets a reply, with the id as the text null.
        QTest::newRow("reply without id")
            << "books3"
            << "getBookDownloadCount" << QByteArray("{}") << "" << QByteArray(R"({"count":3})") << "null";
    }

    void pageFunctions() { checkPageFunction(); }
};

QTEST_MAIN(tst_web_messages_library)

#include "tst_web_messages_library.moc"
