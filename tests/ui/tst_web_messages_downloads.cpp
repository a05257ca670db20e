// The pages' download functions over the script channel, end to end: single and multi-item
// downloads through the client's real queue and REST client against the fake service, and deleting
// stored files.

#include "web_message_rows.h"

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

// Drives the pages' download and delete functions as a Qt Test table: one data method lists the
// calls, and one test method runs once for each row. A row gives a starting setup, the page
// function, its JavaScript argument, the expected effect, the expected reply and an id. The effect
// is written as a prefix and a value, such as request:, batch:, stored: or state:, and is empty
// where none is expected. Columns and checking come from the shared helpers, so the order of
// values in a row has to match the columns set up there.
class tst_web_messages_downloads : public QObject
{
    Q_OBJECT

public:
    // Qt WebEngine has to be initialized before the application object exists, and QTEST_MAIN
    // calls initMain() ahead of creating it; initTestCase() would be too late.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void pageFunctions_data()
    {
        // Columns must exist before the first newRow(), because each streamed value is matched to
        // a column by position and type.
        addPageFunctionColumns();

        // Downloading through the open-book flow and the queue.
        QTest::newRow("download") << "readable"
                                  << "download" << QByteArray("{id: '%ID%', content_seq: '101'}")
                                  << "request:/v3/viewer/download/101/" << kNoReply << "%ID%";
        QTest::newRow("bookListDownload one book")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '101', file_type_code: 290}]}")
            << "request:/v3/viewer/download/101/" << QByteArray("true") << "%ID%";
        // Differs from the row above only in file_type_code, 877 instead of 290, yet expects a
        // dialog and no reply in place of a download request.
        QTest::newRow("bookListDownload chat book notice")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '101', file_type_code: 877}]}")
            << "state:dialog 등록 완료" << kNoReply << "%ID%";
        QTest::newRow("bookListDownload no books")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%'}") << "" << kNoReply << "%ID%";
        // Two books give one batch and a single true reply, not one reply per book.
        QTest::newRow("bookListDownload two books")
            << "batch"
            << "bookListDownload"
            << QByteArray("{id: '%ID%', books: [{book_seq: '30002', file_type_code: 290},"
                          " {book_seq: '30003', file_type_code: 290}]}")
            << "batch:30002,30003" << QByteArray("true") << "%ID%";
        QTest::newRow("bookListDownload one series entry")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30002', is_series: true}]}")
            << "batch:30002" << QByteArray("true") << "%ID%";
        // The serial's number 30010 with is_episode expands to its four episodes; the next row
        // names one episode_uuid and expects only that one stored.
        QTest::newRow("bookListDownload every episode of a serial")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30010', is_episode: true}]}")
            << "stored:30010-e1,30010-e2,30010-e3,30010-e4" << QByteArray("true") << "%ID%";
        QTest::newRow("bookListDownload one episode")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30010', episode_uuid: '30010-e3'}]}")
            << "stored:30010-e3" << QByteArray("true") << "%ID%";
        // The series number 30001 is not itself stored: the expected files are its volumes 30002
        // to 30004.
        QTest::newRow("bookDownload series") << "batch"
                                             << "bookDownload" << QByteArray("{id: '%ID%', content_seq: '30001'}")
                                             << "stored:30002,30003,30004" << kNoReply << "%ID%";
        QTest::newRow("episodeDownload") << "batch"
                                         << "episodeDownload" << QByteArray("{id: '%ID%', episode_uuid: ['30010-e2']}")
                                         << "stored:30010-e2" << QByteArray(R"({"is_download":true})") << "%ID%";
        // A missing uuid still gets an answer, is_download false, so the page is not left waiting.
        QTest::newRow("episodeDownload without uuid") << ""
                                                      << "episodeDownload" << QByteArray("{id: '%ID%'}") << ""
                                                      << QByteArray(R"({"is_download":false})") << "%ID%";
        QTest::newRow("bookDownload every episode of a serial")
            << "batch"
            << "bookDownload" << QByteArray("{id: '%ID%', book_seq: ['30010'], is_episode: true}")
            << "stored:30010-e1,30010-e2,30010-e3,30010-e4" << kNoReply << "%ID%";
        // The only argument without an id.
        QTest::newRow("bookDownload all episodes")
            << ""
            << "bookDownload" << QByteArray("{book_seq: ['500'], is_episode: true}") << "request:/v3/library/bookread/"
            << kNoReply << "%ID%";

        // Files.
        QTest::newRow("deleteBookFile") << "books3"
                                        << "deleteBookFile"
                                        << QByteArray("{id: '%ID%', books: [{book_seq: '12'}, {episode_uuid: 'x'}]}")
                                        << "state:rows 11,13" << QByteArray(R"({"is_delete_yn":true})") << "%ID%";
    }

    void pageFunctions() { checkPageFunction(); }
};

QTEST_MAIN(tst_web_messages_downloads)

#include "tst_web_messages_downloads.moc"
