// The pages' functions over the script channel, end to end: a fake service page in an offscreen
// main web view posts each message, the client acts on its real database, queue and REST client,
// and the page records what callAppCallback receives.

#include "web_message_fixture.h"

#include "library/state/library_state.h"
#include "library/state/shelf_cells.h"
#include "shell/router/route_notifier.h"
#include "shell/router/routes.h"
#include "shell/session/member_state.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "support/fake_batch.h"
#include "ui/ui_registration.h"
#include "ui/webview/selected_book_state.h"

#include <QJsonDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// The QML module is linked statically: without this reference the linker may drop its plugin, and
// its types would be missing at run time.
Q_IMPORT_QML_PLUGIN(Tindral_UiPlugin)

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = MessageFixture::kTimeoutMs;
// The reply column's value for "the page sees no reply".
const QByteArray kNoReply = "-";

// QJsonDocument takes an object or an array at the top, so bare values such as true, null or a
// text are wrapped in brackets and unwrapped again. Text that is not JSON gives an empty array and
// so an undefined value.
QJsonValue parsed(const QByteArray &text) { return QJsonDocument::fromJson("[" + text + "]").array().first(); }

// The state a row starts from.
void arrange(MessageFixture &f, const QString &setup)
{
    // Titles b, C and a, for 11, 12 and 13, tell a sort that ignores case from one by code point:
    // the first gives a, b, C and so 13, 11, 12, which the title row expects; the second would put
    // C first.
    if (setup == u"books3") {
        f.storeBook(QStringLiteral("11"), [](BookModel &b) {
            b.contentName = QStringLiteral("b");
            b.readPercent = 30;
        });
        f.storeBook(QStringLiteral("12"), [](BookModel &b) {
            b.contentName = QStringLiteral("C");
            b.expireDDay = 5;
        });
        f.storeBook(QStringLiteral("13"), [](BookModel &b) {
            b.contentName = QStringLiteral("a");
            b.seriesCount = 2;
        });
    } else if (setup == u"books30" || setup == u"books80") {
        // The two sizes lie on either side of what a second page needs: the row with 30 books
        // expects an empty page 2, the row with 80 a filled reply.
        const int count = setup == u"books30" ? 30 : 80;
        for (int i = 0; i < count; ++i)
            f.storeBook(QString::number(1000 + i));
    } else if (setup == u"publisher") {
        // One book has no publisher at all. The publisher row expects it first, then 가람, then 나무:
        // 22, 23, 21. They are stored in another order, so a list in storage order would fail.
        f.storeBook(QStringLiteral("21"), [](BookModel &b) { b.publisher = QStringLiteral("나무"); });
        f.storeBook(QStringLiteral("22"), [](BookModel &b) { b.publisher = std::nullopt; });
        f.storeBook(QStringLiteral("23"), [](BookModel &b) { b.publisher = QStringLiteral("가람"); });
    } else if (setup == u"series") {
        // Two of the three books belong to series 77, so a count that ignores the series would
        // give 3 instead of 2.
        f.storeBook(QStringLiteral("31"), [](BookModel &b) {
            b.seriesMasterSeq = 77;
            b.expireDDay = 9;
        });
        f.storeBook(QStringLiteral("32"), [](BookModel &b) { b.seriesMasterSeq = 77; });
        f.storeBook(QStringLiteral("33"));
    } else if (setup == u"episodes") {
        // e2 is in the service's list but not stored, while e1 and e3 are both. The total of 5 is
        // neither the length of that list nor the stored count, so a reply shows which source each
        // number came from.
        f.storeEpisode(QStringLiteral("500"), QStringLiteral("e1"), 1);
        f.storeEpisode(QStringLiteral("500"), QStringLiteral("e3"), 3);
        f.scriptEpisodeList(QStringLiteral("500"), {QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3")},
                            5);
    } else if (setup == u"readable") {
        f.scriptReadableBook(kOpenBookId);
    } else if (setup == u"viewerOpen") {
        // The viewer is open on the very book that the rows ask for, which is what separates a
        // jump within the book from a fresh open.
        f.scriptReadableBook(kOpenBookId);
        f.viewerAccess->open = true;
        f.viewerAccess->id = kOpenBookId;
    } else if (setup == u"member") {
        awaitTask(f.container.read<shell::MemberInfoNotifier>().getMemberInfo());
        awaitTask(f.container.read<shell::MemberStateNotifier>().getMemberStatus());
    } else if (setup == u"sso") {
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/sso/pagora/"),
                     FakeReply::json(QJsonObject{
                         {QStringLiteral("sso_auth_url"), QStringLiteral("https://auth.example/sso/login?code=a1")}}));
        f.service.on(FakeHost::api, "POST", QStringLiteral("/v3/content/deep"),
                     FakeReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
    } else if (setup == u"batch") {
        // The fake's series 30001 of volumes 30002…30004 and its serial 30010 of four episodes,
        // for a signed-in member on this device.
        answerBatch(f.service);
        f.prefs->setMemberSeq(QStringLiteral("41017"));
        awaitTask(f.container.read<shell::MemberPremiumStateNotifier>().getMemberPremium());
    } else if (setup == u"lastReadEpisode" || setup == u"lastReadBook") {
        // Both last-read setups use book 30010; the episode object alone makes the difference
        // between the story and viewfinder tabs that the getFirstOpenTab rows expect.
        QJsonObject content{{QStringLiteral("book_id"), QStringLiteral("30010")}};
        if (setup == u"lastReadEpisode")
            content.insert(QStringLiteral("episode"), QJsonObject{{QStringLiteral("episode_uuid"), u"30010-e2"_s}});
        f.service.on(
            FakeHost::apis, "GET", QStringLiteral("/v3/library/bookread/last_readed/"),
            FakeReply::json(QJsonObject{{QStringLiteral("timestamp"), 1}, {QStringLiteral("content_info"), content}}));
        auto &lastRead = f.container.read<library::LibraryLastReadBookStateNotifier>();
        // The tab question is to be answered from this state, so it is filled before the page
        // asks. The check below keeps a failed load from passing as the case without a last-read
        // book, which also expects viewfinder.
        awaitTask(lastRead.libraryLastBookReadRead());
        QVERIFY(lastRead.state().has_value());
    } else {
        // A misspelt setup name fails here. The macro returns from arrange alone: the failure is
        // recorded, but pageFunctions goes on with the row.
        QVERIFY2(setup.isEmpty(), qPrintable(setup));
    }
}

} // namespace

// pageFunctions is the table of ordinary calls; the tests after it cover the handler's
// registration, the flag that lets one open run at a time, and messages that must have no effect.
// Those that post messages build a MessageFixture for each row, so stored books, recorded calls
// and console lines start afresh.
class tst_web_messages : public QObject
{
    Q_OBJECT

public:
    // Qt WebEngine wants initialize() before the application object exists, and Qt Test calls a
    // static initMain just then.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // One row per function and per edge case: the state before, what the page posts, the client
    // call it triggers (a recorded call, a request to the fake service, or a state), and the
    // `data` of the reply the page sees ("-": none; "*": any).
    void pageFunctions_data()
    {
        // Rows stay free of code: setup names a branch of arrange, effect is split by
        // pageFunctions at its first colon, and data picks one of three ways to check the reply:
        // none, a summary, or an exact value.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("parameter"); // a script object; "%ID%" is the row's id
        QTest::addColumn<QString>("effect"); // "call:<text>", "request:<path>", "state:<name>", "stored:<ids>",
                                             // "batch:<ids>" (stored through the multi-item check), "" none
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("replyId"); // the reply's id: "%ID%", or another text

        // Lists over the database.
        QTest::newRow("getBookDownloadInfoList by title")
            << "books3"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', sort: 'title', page: 1}")
            << "state:offline count 3"
            << QByteArray(R"([{"book_seq":"13","expire_day":null,"read_percent":0,"series_count":2,"is_download":true},
                {"book_seq":"11","expire_day":null,"read_percent":30,"series_count":null,"is_download":true},
                {"book_seq":"12","expire_day":5,"read_percent":0,"series_count":null,"is_download":true}])")
            << "%ID%";
        QTest::newRow("getBookDownloadInfoList 30 books page 2")
            << "books30"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', page: 2}") << "" << QByteArray("[]") << "%ID%";
        // The star asks for a summary instead of the full value: a bare number is the count of
        // books in the reply, here 80, and a list with commas gives their order.
        QTest::newRow("getBookDownloadInfoList 80 books page 2")
            << "books80"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', page: 2}") << "state:offline count 80"
            << QByteArray("*80") << "%ID%";
        QTest::newRow("getBookDownloadInfoList publisher")
            << "publisher"
            << "getBookDownloadInfoList" << QByteArray("{id: '%ID%', sort: 'publisher'}") << ""
            << QByteArray("*22,23,21") << "%ID%";
        // Neither this book nor book 13 of the title row has a read percentage set by its setup.
        // The list reports it as 0, this call as null.
        QTest::newRow("getBookDownloadInfo stored book")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['31']}") << ""
            << QByteArray(
                   R"({"book_seq":"31","expire_day":9,"read_percent":null,"series_count":null,"series_download_count":2,"is_download":true})")
            << "%ID%";
        // An unknown book is answered with a full object of nulls, a count of 0 and is_download
        // false, while an episode that is not stored is answered with a bare null further down.
        QTest::newRow("getBookDownloadInfo unknown book")
            << "series"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['99']}") << ""
            << QByteArray(
                   R"({"book_seq":null,"expire_day":null,"read_percent":null,"series_count":null,"series_download_count":0,"is_download":false})")
            << "%ID%";
        // The total of 5 comes from the service's list, the 2 from the stored e1 and e3.
        QTest::newRow("getBookDownloadInfo episodes of a book")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', book_seq: ['500']}")
            << "request:/contents/content/500/episodes/"
            << QByteArray(R"({"book_seq":"500","episode_count":5,"episode_download_count":2,"is_download":false})")
            << "%ID%";
        // An episode is looked up by its own uuid, yet the reply names its book: book_seq is 500
        // and not e3.
        QTest::newRow("getBookDownloadInfo episode")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', episode_uuid: ['e3']}") << ""
            << QByteArray(
                   R"({"book_seq":"500","expire_day":3,"read_percent":40,"series_count":0,"series_download_count":0,"is_download":true})")
            << "%ID%";
        QTest::newRow("getBookDownloadInfo episode not stored")
            << "episodes"
            << "getBookDownloadInfo" << QByteArray("{id: '%ID%', episode_uuid: ['e2']}") << "" << QByteArray("null")
            << "%ID%";
        // With nothing to look up the call ends without a reply, and the absent list below is
        // treated the same. openBook differs: an empty list there brings the reply false.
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
        QTest::newRow("getEpisodeDownloadCount none stored")
            << ""
            << "getEpisodeDownloadCount" << QByteArray("{id: '%ID%', book_seq: ['500']}") << ""
            << QByteArray(R"({"episode_download_count":0})") << "%ID%";
        // The service lists e1, e2 and e3, the reply holds just e1 and e3: what is not stored is
        // left out.
        QTest::newRow("getEpisodeDownloadInfoList")
            << "episodes"
            << "getEpisodeDownloadInfoList"
            << QByteArray("{id: '%ID%', book_seq: ['500'], sort: 'sort_number', page: 1, size: 20}")
            << "request:/contents/content/500/episodes/"
            << QByteArray(R"([{"episode_uuid":"e1"},{"episode_uuid":"e3"}])") << "%ID%";
        // The same call without its size gets no reply. getBookDownloadInfoList is more lenient:
        // rows above leave out sort or page and are still answered.
        QTest::newRow("getEpisodeDownloadInfoList without size")
            << "episodes"
            << "getEpisodeDownloadInfoList"
            << QByteArray("{id: '%ID%', book_seq: ['500'], sort: 'sort_number', page: 1}") << "" << kNoReply << "%ID%";
        QTest::newRow("getFirstOpenTab last read an episode")
            << "lastReadEpisode"
            << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << "" << QByteArray(R"({"menu_id":"story"})") << "%ID%";
        QTest::newRow("getFirstOpenTab last read a book") << "lastReadBook"
                                                          << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << ""
                                                          << QByteArray(R"({"menu_id":"viewfinder"})") << "%ID%";
        QTest::newRow("getFirstOpenTab no last-read book") << ""
                                                           << "getFirstOpenTab" << QByteArray("{id: '%ID%'}") << ""
                                                           << QByteArray(R"({"menu_id":"viewfinder"})") << "%ID%";
        // The reply is a JSON text whose content is {null}, braces and all; it is neither an
        // object nor the value null.
        QTest::newRow("webviewVisibility no viewer")
            << ""
            << "webviewVisibility" << QByteArray("{id: '%ID%'}") << "" << QByteArray(R"("{null}")") << "%ID%";
        QTest::newRow("webviewVisibility viewer open") << "viewerOpen"
                                                       << "webviewVisibility" << QByteArray("{id: '%ID%'}") << ""
                                                       << QByteArray(R"("{ViewerWindow 101}")") << "%ID%";
        // An id-less parameter still gets a reply, with the id as the text null.
        QTest::newRow("reply without id")
            << "books3"
            << "getBookDownloadCount" << QByteArray("{}") << "" << QByteArray(R"({"count":3})") << "null";

        // Opening and downloading through the open-book flow.
        QTest::newRow("openBook fresh open")
            << "readable"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101']}") << "call:viewer.openBook 101 "
            << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        // The apostrophe would end a single-quoted script text, so it shows whether the location
        // reaches the viewer whole. An open viewer with a location gets display and not a second
        // openBook.
        QTest::newRow("openBook location jump")
            << "viewerOpen"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101'], location: \"it's/6!\"}")
            << "call:viewer.display it's/6!" << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        // Same open viewer, no location: openBook goes out again. The recorded call ends in a
        // blank that belongs to it, because the entry is compared whole.
        QTest::newRow("openBook without location opens again")
            << "viewerOpen"
            << "openBook" << QByteArray("{id: '%ID%', book_seq: ['101']}") << "call:viewer.openBook 101 "
            << QByteArray(R"({"book_seq":"101"})") << "%ID%";
        // An open without a book is reported as a bare false under the id the page gave. The next
        // row drops the id and gets nothing, unlike getBookDownloadCount, which answers under the
        // id null.
        QTest::newRow("openBook without book")
            << ""
            << "openBook" << QByteArray("{id: '%ID%', book_seq: []}") << "" << QByteArray("false") << "%ID%";
        QTest::newRow("openBook parameter without id")
            << ""
            << "openBook" << QByteArray("{book_seq: []}") << "" << kNoReply << "%ID%";
        QTest::newRow("download") << "readable"
                                  << "download" << QByteArray("{id: '%ID%', content_seq: '101'}")
                                  << "request:/v3/viewer/download/101/" << kNoReply << "%ID%";
        QTest::newRow("reading") << "readable"
                                 << "reading" << QByteArray("{id: '%ID%', content_seq: '101'}")
                                 << "call:viewer.openBook 101 " << kNoReply << "%ID%";
        QTest::newRow("bookListDownload one book")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '101', file_type_code: 290}]}")
            << "request:/v3/viewer/download/101/" << QByteArray("true") << "%ID%";
        // Just the type code differs from the row above. With 877 the member gets a notice, and
        // the page gets no reply, not even false.
        QTest::newRow("bookListDownload chat book notice")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '101', file_type_code: 877}]}")
            << "state:dialog 등록 완료" << kNoReply << "%ID%";
        QTest::newRow("bookListDownload no books")
            << "readable"
            << "bookListDownload" << QByteArray("{id: '%ID%'}") << "" << kNoReply << "%ID%";
        // Two books go through one multi-item check, so pageFunctions expects a single bookread
        // request for both as well as one download request for each.
        QTest::newRow("bookListDownload two books")
            << "batch"
            << "bookListDownload"
            << QByteArray("{id: '%ID%', books: [{book_seq: '30002', file_type_code: 290},"
                          " {book_seq: '30003', file_type_code: 290}]}")
            << "batch:30002,30003" << QByteArray("true") << "%ID%";
        // A single entry marked is_series takes the multi-item path too, yet stores just the
        // volume it names and not the other two.
        QTest::newRow("bookListDownload one series entry")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30002', is_series: true}]}")
            << "batch:30002" << QByteArray("true") << "%ID%";
        // is_episode with a book number stands for the whole serial, here all four episodes; the
        // next row names one by its episode_uuid and gets that one.
        QTest::newRow("bookListDownload every episode of a serial")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30010', is_episode: true}]}")
            << "stored:30010-e1,30010-e2,30010-e3,30010-e4" << QByteArray("true") << "%ID%";
        QTest::newRow("bookListDownload one episode")
            << "batch"
            << "bookListDownload" << QByteArray("{id: '%ID%', books: [{book_seq: '30010', episode_uuid: '30010-e3'}]}")
            << "stored:30010-e3" << QByteArray("true") << "%ID%";
        // The page names the series 30001 and the client stores its three volumes; the series
        // number itself must not turn up among the stored books.
        QTest::newRow("bookDownload series") << "batch"
                                             << "bookDownload" << QByteArray("{id: '%ID%', content_seq: '30001'}")
                                             << "stored:30002,30003,30004" << kNoReply << "%ID%";
        QTest::newRow("episodeDownload") << "batch"
                                         << "episodeDownload" << QByteArray("{id: '%ID%', episode_uuid: ['30010-e2']}")
                                         << "stored:30010-e2" << QByteArray(R"({"is_download":true})") << "%ID%";
        QTest::newRow("episodeDownload without uuid") << ""
                                                      << "episodeDownload" << QByteArray("{id: '%ID%'}") << ""
                                                      << QByteArray(R"({"is_download":false})") << "%ID%";

        // Files.
        QTest::newRow("deleteBookFile") << "books3"
                                        << "deleteBookFile"
                                        << QByteArray("{id: '%ID%', books: [{book_seq: '12'}, {episode_uuid: 'x'}]}")
                                        << "state:rows 11,13" << QByteArray(R"({"is_delete_yn":true})") << "%ID%";

        // Pages, screens and the browser.
        QTest::newRow("share") << ""
                               << "share" << QByteArray("{url: 'https://share.example/s?a=1'}")
                               << "call:browser https://share.example/s?a=1" << kNoReply << "%ID%";
        QTest::newRow("newWindow") << ""
                                   << "newWindow" << QByteArray("{url: 'http://news.example/'}")
                                   << "call:browser http://news.example/" << kNoReply << "%ID%";
        // The page gives a bare path; the sign-on request must carry it as a full address on the
        // web host, which the payment branch of pageFunctions checks.
        QTest::newRow("payment") << "sso"
                                 << "payment" << QByteArray("{url: '/v3/pay?plan=1'}") << "state:payment" << kNoReply
                                 << "%ID%";
        QTest::newRow("logout") << ""
                                << "logout" << QByteArray("{}") << "call:logout" << kNoReply << "%ID%";
        // An empty effect checks nothing by itself; the row rests on the reply check, which must
        // find none.
        QTest::newRow("barcodeScan") << ""
                                     << "barcodeScan" << QByteArray("{}") << "" << kNoReply << "%ID%";
        QTest::newRow("youtubePlayed") << ""
                                       << "youtubePlayed" << QByteArray("{}") << "state:full screen" << kNoReply
                                       << "%ID%";
        // pageFunctions opens /v3/feed first for this row, so there is a page to go back from.
        QTest::newRow("bookDetailBack") << ""
                                        << "bookDetailBack" << QByteArray("{}") << "state:back" << kNoReply << "%ID%";
        QTest::newRow("webviewClose") << ""
                                      << "webviewClose" << QByteArray("{}") << "state:home page" << kNoReply << "%ID%";
        QTest::newRow("myshelf") << ""
                                 << "myshelf" << QByteArray("{library_seq: '900'}") << "state:shelf tab" << kNoReply
                                 << "%ID%";
        // Function names are compared as spelled, so the row posts this spelling; a tidied one
        // would be another function.
        QTest::newRow("closeingLibrary") << ""
                                         << "closeingLibrary" << QByteArray("{}") << "state:shelf tab" << kNoReply
                                         << "%ID%";
        QTest::newRow("themeSetting") << ""
                                      << "themeSetting" << QByteArray("{}") << "state:route /dark_mode_setting"
                                      << kNoReply << "%ID%";
        QTest::newRow("getUserData without member")
            << ""
            << "getUserData" << QByteArray("{}") << "state:user data" << kNoReply << "%ID%";
        QTest::newRow("getUserData with member")
            << "member"
            << "getUserData" << QByteArray("{}") << "state:user data 90321 41017 N" << kNoReply << "%ID%";
        QTest::newRow("ma") << ""
                            << "ma" << QByteArray("{body: {event: 'view', n: 1, nested: {k: 'v'}}}") << "request:/"
                            << kNoReply << "%ID%";
        QTest::newRow("bookDownload every episode of a serial")
            << "batch"
            << "bookDownload" << QByteArray("{id: '%ID%', book_seq: ['30010'], is_episode: true}")
            << "stored:30010-e1,30010-e2,30010-e3,30010-e4" << kNoReply << "%ID%";
        QTest::newRow("bookDownload all episodes")
            << ""
            << "bookDownload" << QByteArray("{book_seq: ['500'], is_episode: true}") << "request:/v3/library/bookread/"
            << kNoReply << "%ID%";
    }

    // The order matters: arrange fills the database and scripts the service before start brings up
    // the page, the message goes out next, the effect is awaited, and the reply is checked last,
    // when the client has already acted.
    void pageFunctions()
    {
        QFETCH(QString, setup);
        QFETCH(QString, function);
        QFETCH(QByteArray, parameter);
        QFETCH(QString, effect);
        QFETCH(QByteArray, data);
        QFETCH(QString, replyId);
        MessageFixture f;
        f.prefs->setLibrarySeq(QStringLiteral("900"));
        arrange(f, setup);
        if (effect.startsWith(u"state:route"_s)) {
            // A member signed in after start-up: the router shows what it is asked for.
            f.container.read<shell::InitializationState>().setValue(true);
            f.container.read<shell::LoginState>().setValue(true);
            f.container.read<shell::RouteNotifier>().router()->go(shell::routes::mainWebview);
        }
        QVERIFY(f.start());
        if (effect == u"state:back"_s)
            QVERIFY(f.open(f.web(QStringLiteral("/v3/feed")), QStringLiteral("/v3/feed")));
        const QString id = QStringLiteral("row-") + function;
        const QString expectedId = replyId == u"%ID%" ? id : replyId;
        // Starts on a tab that no row expects, so a later home or shelf is a change made by the
        // message.
        auto &rail = f.container.read<shell::MainRailState>();
        rail.setTab(GnbTab::story);
        // Start-up may have loaded the home page already, so its count is taken here and the
        // branches below look for one more.
        const int homeLoads = f.loads(QStringLiteral("/"));

        // The wrapper has to be in the page before the message is posted. It passes each text on
        // to the former callback, so the ordinary recording of replies goes on.
        if (data.startsWith('*')) {
            // Long lists do not fit the page's report address: the page reports their book numbers.
            awaitTask(f.controller->runJavaScript(QStringLiteral(
                "var shown = window.callAppCallback; window.callAppCallback = function (text) {"
                " var r = JSON.parse(text); pagora.report('list', {id: r.id, name: r.name,"
                " seqs: (r.data || []).map(function (b) { return b.book_seq; }).join(',')}); shown(text); };")));
        }
        f.post(function, QByteArray(parameter).replace("%ID%", id.toUtf8()));

        // The client call the message triggers.
        const QString kind = effect.section(u':', 0, 0);
        // Everything after the first colon, so a web address in the effect keeps its own colon. An
        // effect without a colon leaves this empty.
        const QString what = effect.section(u':', 1);
        if (kind == u"call") {
            // contains compares whole entries, so the expected text must match the recorded call
            // to the last blank. A failure prints the calls that were recorded instead.
            QTRY_VERIFY2_WITH_TIMEOUT(f.calls.contains(what), qPrintable(f.calls.join(u'|')), kTimeoutMs);
        } else if (kind == u"request") {
            const FakeHost host = what == u"/" ? FakeHost::userAct : FakeHost::apis;
            QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(host, what).isEmpty(), kTimeoutMs);
            if (function == u"ma"_s) {
                // The page's tracking record reaches the tracker as the page wrote it.
                QCOMPARE(
                    QJsonDocument::fromJson(f.service.lastRequest(host, what).body).object(),
                    (QJsonObject{{u"event"_s, u"view"_s}, {u"n"_s, 1}, {u"nested"_s, QJsonObject{{u"k"_s, u"v"_s}}}}));
            }
        } else if (kind == u"stored" || kind == u"batch") {
            // Exactly the rows asked for are stored, each fetched once: books by id, episodes by uuid.
            // "batch": through the multi-item check, not the single-book path.
            QStringList books;
            QStringList episodes;
            // The uuids of the fake's episodes hold -e, as in 30010-e2, and its book ids do not. A
            // row that names just books thus expects no stored episode, and the other way round.
            for (const QString &id : what.split(u','))
                (id.contains(u"-e"_s) ? episodes : books).append(id);
            // Sorted because the database's order is not part of the test; the ids in the effect
            // column are compared as written and so must stand in sorted order.
            const auto storedBooks = [&f] {
                QStringList ids;
                for (const BookModel &book : f.database().getBooks())
                    ids.append(book.bookId.value_or(QString()));
                ids.sort();
                return ids;
            };
            const auto storedEpisodes = [&f] {
                QStringList uuids;
                for (const EpisodeModel &episode : f.database().getEpisodesWithBook())
                    uuids.append(episode.episodeUuid.value_or(QString()));
                uuids.sort();
                return uuids;
            };
            // Polled, since the downloads end some time after the message. An expected empty list
            // is met from the start, so the waiting is done by the other one.
            QTRY_COMPARE_WITH_TIMEOUT(storedBooks(), books, kTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(storedEpisodes(), episodes, kTimeoutMs);
            for (const QString &id : books)
                QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/viewer/download/%1/"_s.arg(id)).size(), 1);
            for (const QString &uuid : episodes)
                QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/viewer/episode/down-pc/%1/"_s.arg(uuid)).size(), 1);
            // One bookread request, however many books the row names, is the sign of the
            // multi-item check.
            if (kind == u"batch")
                QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/library/bookread/"_s).size(), 1);
        } else if (what.startsWith(u"offline count ")) {
            QTRY_COMPARE_WITH_TIMEOUT(f.container.read<library::OfflineBookCountState>().value(),
                                      what.section(u' ', 2).toInt(), kTimeoutMs);
        } else if (what.startsWith(u"dialog ")) {
            // The title is all that follows the first blank, so its own blank survives: dialog 등록
            // 완료 expects 등록 완료.
            QTRY_COMPARE_WITH_TIMEOUT(f.presenter.textModals.size(), std::size_t(1), kTimeoutMs);
            QCOMPARE(f.presenter.textModals.front().title, what.section(u' ', 1));
            QCOMPARE(f.presenter.textModals.front().subtitle,
                     QString::fromUtf8(ui::webview::PageMessageHandler::kMobileOnlyMessage));
        } else if (what.startsWith(u"rows ")) {
            // books3 stores three and one goes. The row's second entry, episode x, names nothing
            // stored and must not keep book 12 from being removed.
            QTRY_COMPARE_WITH_TIMEOUT(f.database().getBooks().size(), 2, kTimeoutMs);
            QStringList ids;
            for (const BookModel &book : f.database().getBooks())
                ids.append(book.bookId.value_or(QString()));
            ids.sort();
            QCOMPARE(ids.join(u','), what.section(u' ', 1));
        } else if (what == u"full screen") {
            QTRY_VERIFY_WITH_TIMEOUT(f.container.read<shell::FullScreenState>().value(), kTimeoutMs);
        } else if (what == u"back" || what == u"home page") {
            QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, kTimeoutMs);
        } else if (what == u"payment") {
            // Signed on to the page asked for, opened in the browser, back to the web host's home.
            QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(FakeHost::apis, u"/v1/member/sso/pagora/"_s).isEmpty(),
                                     kTimeoutMs);
            QCOMPARE(f.service.lastRequest(FakeHost::apis, u"/v1/member/sso/pagora/"_s).queryValue(u"next"_s),
                     std::optional<QString>(f.web(u"/v3/pay?plan=1"_s)));
            QTRY_COMPARE_WITH_TIMEOUT(f.calls.filter(u"browser "_s).size(), 1, kTimeoutMs);
            QVERIFY2(f.calls.filter(u"browser "_s).first().startsWith(u"browser "_s + f.web()),
                     qPrintable(f.calls.join(u'|')));
            QCOMPARE(rail.tab(), GnbTab::home);
            QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, kTimeoutMs);
            QVERIFY(f.idle());
        } else if (what == u"shelf tab") {
            QTRY_COMPARE_WITH_TIMEOUT(rail.tab(), GnbTab::shelf, kTimeoutMs);
            if (function == u"myshelf") {
                // The library page replaces this one: a message posted meanwhile would be lost.
                QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/v4/library/900")), 1, kTimeoutMs);
                QVERIFY(f.idle());
            }
        } else if (what.startsWith(u"route ")) {
            QTRY_COMPARE_WITH_TIMEOUT(f.container.read<shell::RouteNotifier>().router()->location(),
                                      what.section(u' ', 1), kTimeoutMs);
        } else if (what.startsWith(u"user data")) {
            // Without member information its values are the text null, as in the login cookie.
            const QStringList values = what == u"user data"_s ? QStringList{u"null"_s, u"null"_s, u"null"_s}
                                                              : what.section(u' ', 2).split(u' ');
            QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("userData")).size(), 1, kTimeoutMs);
            QCOMPARE(pageEvents(f.service, QStringLiteral("userData")).first().toObject(),
                     (QJsonObject{{QStringLiteral("session_id"), MessageFixture::kSession},
                                  {QStringLiteral("library_seq"), values.at(0)},
                                  {QStringLiteral("mem_seq"), values.at(1)},
                                  {QStringLiteral("free_payment_target_yn"), values.at(2)}}));
            // The session id is handed to the page but must not show up in the console.
            QVERIFY(!f.console.contains(MessageFixture::kSession));
        } else {
            // An effect text that no branch knows fails the row, so a typo cannot pass as nothing
            // to check.
            QVERIFY2(effect.isEmpty(), qPrintable(effect));
        }

        // The reply the page sees, or none.
        if (data == kNoReply) {
            // That no reply comes can be asked only after the page and the client have worked off
            // what was posted; checked earlier, a late reply would be missed.
            QVERIFY(f.settle());
            QVERIFY(f.repliesTo(expectedId).isEmpty());
            for (const QJsonObject &reply : f.replies()) {
                if (reply.contains(u"funcName"_s)) {
                    // myshelf's callback to the library page, which is not a reply.
                    QCOMPARE(function, u"myshelf"_s);
                    QCOMPARE(reply.value(u"params"_s).toObject(), (QJsonObject{{u"library_seq"_s, u"900"_s}}));
                    continue;
                }
                if (function == u"myshelf" && reply.value(u"id"_s).toString().startsWith(u'm')) {
                    // The library page's own messages, numbered by its script.
                    continue;
                }
                if (kind == u"stored" && reply.value(u"name"_s) == u"webviewVisibility"_s) {
                    // The queue's word to the page after each item: its lists changed.
                    QCOMPARE(reply.value(u"data"_s).toArray(), (QJsonArray{u"GET_BOOK_EPISODE_LIST"_s}));
                    continue;
                }
                // What is left may be a reply to getBookDownloadCount and nothing else;
                // hostileMessages holds to the same rule.
                QCOMPARE(reply.value(QStringLiteral("name")).toString(), QStringLiteral("getBookDownloadCount"));
            }
            return;
        }
        if (data.startsWith('*')) {
            QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, u"list"_s).size(), 1, kTimeoutMs);
            const QJsonObject list = pageEvents(f.service, u"list"_s).first().toObject();
            QCOMPARE(list.value(u"id"_s).toString(), expectedId);
            QCOMPARE(list.value(u"name"_s).toString(), function);
            const QByteArray expected = data.mid(1);
            // SkipEmptyParts makes an empty report a list of 0 entries; a plain split would give
            // one empty entry.
            const QStringList seqs = list.value(u"seqs"_s).toString().split(u',', Qt::SkipEmptyParts);
            if (expected.contains(','))
                QCOMPARE(seqs.join(u','), QString::fromUtf8(expected));
            else
                QCOMPARE(seqs.size(), expected.toInt());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(expectedId).size(), 1, kTimeoutMs);
        const QJsonObject reply = f.repliesTo(expectedId).first();
        // QJsonObject hands out its keys sorted, so this proves which members there are but not
        // the order they were sent in. The raw texts below show that.
        QCOMPARE(reply.keys(), (QStringList{QStringLiteral("data"), QStringLiteral("id"), QStringLiteral("name")}));
        QCOMPARE(reply.value(QStringLiteral("name")).toString(), function);
        // Compared as JSON values: blanks, line breaks and key order in the row's text play no
        // part, while array order and the difference between null and 0 do.
        QCOMPARE(reply.value(QStringLiteral("data")), parsed(data));
        // The members in the order the pages read them: id, name, data.
        for (const RecordedRequest &request : f.service.requests(FakeHost::web, u"/__event"_s)) {
            const QString text = request.queryValue(u"data"_s).value_or(QString());
            if (request.queryValue(u"kind"_s) != u"reply"_s || !text.contains(function))
                continue;
            QVERIFY2(text.startsWith(u"{\"id\":"_s) && text.indexOf(u"\"name\":"_s) < text.indexOf(u"\"data\":"_s),
                     qPrintable(text));
        }
    }
    // The client as main() assembles it answers the pages from start-up on.
    void registrationAttachesTheRootHandler()
    {
        Container container;
        ui::registerUi(container);
        QVERIFY(container.find<ui::webview::PageMessageHandler>());
        QVERIFY(!container.find<ui::webview::PageMessageHandler>()->isProcessing());
    }

    // A second openBook while the first runs is ignored; with the queue busy the member is told why.
    void openBookWhileBusy_data()
    {
        QTest::addColumn<bool>("queueRunning");
        QTest::newRow("queue downloading") << true;
        QTest::newRow("queue idle") << false;
    }

    void openBookWhileBusy()
    {
        QFETCH(bool, queueRunning);
        MessageFixture f;
        // A reply that stalls keeps the first open in its summary request, so the handler stays
        // busy for the rest of the test.
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/content/summary/book/101/"), FakeReply::stalled());
        QVERIFY(f.start());
        f.post(u"openBook"_s, "{id: 'first', book_seq: ['101']}");
        // The second message must not go out before the flag is up, or it could be taken as an
        // open of its own.
        QTRY_VERIFY_WITH_TIMEOUT(f.handler->isProcessing(), kTimeoutMs);
        // Added after the first open has begun, so that open itself does not meet a busy queue.
        if (queueRunning)
            f.queueBook(QStringLiteral("900"), BookDownloadState::downloading);

        f.post(u"openBook"_s, "{id: 'second', book_seq: ['102']}");
        QVERIFY(f.settle());

        // The recorded text holds a backslash and an n, not a line break, hence the double
        // backslash.
        const QString toast = u"overlay.toast 다운로드 중인 파일이 있습니다.\\n완료후에 다시 시도해주세요"_s;
        QCOMPARE(f.calls.count(toast), queueRunning ? 1 : 0);
        QVERIFY(f.repliesTo(u"second"_s).isEmpty());
        QVERIFY(f.service.requests(FakeHost::apis, u"/v3/content/summary/book/102/"_s).isEmpty());
    }

    // A failed open replies false and leaves the flag down: the next open goes through.
    void failedOpenDoesNotBlockLaterOpens()
    {
        MessageFixture f;
        // The book for the second open is scripted up front; the first open names no book and
        // fails whatever the service offers.
        f.scriptReadableBook(kOpenBookId);
        QVERIFY(f.start());
        f.post(u"openBook"_s, "{id: 'broken', book_seq: []}");
        QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(u"broken"_s).size(), 1, kTimeoutMs);
        QCOMPARE(f.repliesTo(u"broken"_s).first().value(u"data"_s), QJsonValue(false));
        // The flag goes down once the reply's script has run: the page may report the reply first.
        QTRY_VERIFY_WITH_TIMEOUT(!f.handler->isProcessing(), kTimeoutMs);

        f.post(u"openBook"_s, "{id: 'next', book_seq: ['101']}");
        QTRY_VERIFY_WITH_TIMEOUT(f.calls.contains(u"viewer.openBook 101 "_s), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(u"next"_s).size(), 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.handler->isProcessing(), kTimeoutMs);
    }

    // What a hostile page or text achieves: nothing but one log line. No request to the service, no
    // row removed, no browser, no reply.
    void hostileMessages_data()
    {
        QTest::addColumn<QString>("how"); // "text": posted by a web-host page; "other": by another origin's page
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logLine"); // expected once in the info log; "": no line at all

        const QString refused = u"message refused"_s;
        const QString unreadable = u"message ignored: not a readable message"_s;
        QTest::newRow("another origin's page")
            << "other"
            << R"({"function":"deleteBookFile","parameter":{"books":[{"book_seq":"11"}]}})" << refused;
        // Same text as the row above, but from a frame inside a page of the web host. No log line
        // is expected, because the post already fails in the frame itself.
        QTest::newRow("cross-origin frame")
            << "frame"
            << R"({"function":"deleteBookFile","parameter":{"books":[{"book_seq":"11"}]}})" << QString();
        QTest::newRow("not JSON") << "text"
                                  << "function parameter {" << unreadable;
        QTest::newRow("JSON array") << "text"
                                    << R"(["function","parameter"])" << unreadable;
        // Readable JSON without a parameter gets a different log line from the unreadable rows.
        // Even logout needs one, though the row in pageFunctions posts it empty.
        QTest::newRow("no parameter") << "text"
                                      << R"({"function":"logout"})" << u"message ignored: not a function call"_s;
        QTest::newRow("case-different name")
            << "text"
            << R"({"function":"Logout","parameter":{}})" << u"not a function of the pages"_s;
        // The books list is well formed and names the stored book 11, yet one member of the wrong
        // type spoils the whole message, so nothing is deleted.
        QTest::newRow("book_seq an object")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"book_seq":{"a":1},"books":[{"book_seq":"11"}]}})"
            << unreadable;
        // A page number given as a word makes the message unreadable as a whole; it is not read as
        // 0 or as the first page.
        QTest::newRow("page a text") << "text"
                                     << R"({"function":"getBookDownloadInfoList","parameter":{"id":"p","page":"two"}})"
                                     << unreadable;
        // 300 * 1024 is 307200 letters, plus the JSON around them. The text is well formed and
        // names a function of the pages, so its length alone gets it dropped.
        QTest::newRow("300 KiB") << "text"
                                 << u"{\"function\":\"share\",\"parameter\":{\"url\":\"https://x.example/"_s
                + QString(300 * 1024, u'a') + u"\"}}"_s
                                 << u"dropped: over"_s;
        // Two leading slashes begin a host and not a path, so resolving this against the web host
        // would leave that host.
        QTest::newRow("payment to another host")
            << "text"
            << R"({"function":"payment","parameter":{"url":"//evil.test"}})" << u"payment refused"_s;
        // The raw text holds two backslashes, which JSON turns into one: the address is a slash, a
        // backslash and a host. Web browsers read that backslash as a slash, which makes it the
        // case above.
        QTest::newRow("payment backslash")
            << "text"
            << R"({"function":"payment","parameter":{"url":"/\\evil.test"}})" << u"payment refused"_s;
        QTest::newRow("payment user part")
            << "text"
            << R"({"function":"payment","parameter":{"url":"/@evil.test"}})" << u"payment refused"_s;
        // The raw string needs the delimiter j because the text itself holds a closing bracket
        // followed by a quote, which would end a plain one.
        QTest::newRow("share script") << "text"
                                      << R"j({"function":"share","parameter":{"url":"javascript:alert(1)"}})j"
                                      << u"only http and https"_s;
        QTest::newRow("newWindow file") << "text"
                                        << R"({"function":"newWindow","parameter":{"url":"file:///etc/passwd"}})"
                                        << u"only http and https"_s;
        // This message is well formed, so the call itself is reached and fails there: the log
        // names the function, and the id d gets no reply.
        QTest::newRow("deleteBookFile ../x")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"id":"d","books":[{"book_seq":"../x"}]}})"
            << u"web message deleteBookFile failed"_s;
        // The valid entry comes first, yet book 11 must stay: one bad entry has to stop the
        // deletion before anything is removed.
        QTest::newRow("deleteBookFile episode ../11")
            << "text"
            << R"({"function":"deleteBookFile","parameter":{"id":"d","books":[{"book_seq":"11"},{"book_seq":"13","episode_uuid":"../11"}]}})"
            << u"web message deleteBookFile failed"_s;
    }

    void hostileMessages()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, logLine);
        MessageFixture f;
        f.storeBook(QStringLiteral("11"));
        f.storeBook(QStringLiteral("13"));
        // Scripted so that a payment that got through would find a working sign-on and show up as
        // a request.
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/sso/pagora/"),
                     FakeReply::json(QJsonObject{{u"sso_auth_url"_s, u"https://auth.example/sso"_s}}));
        QVERIFY(f.start());
        // Stands where ../11 leads from a neighbouring folder such as that of 13, so a path taken
        // literally would hit it.
        const QString bookFolder = f.appDir.filePath(u"books/epub/11"_s);
        QVERIFY(QDir().mkpath(bookFolder));
        // Start-up has its own requests and log lines, so both are measured here and the end is
        // compared with them.
        const qsizetype requestsBefore = f.serviceRequests();
        const QStringList infoBefore = f.console.lines();

        if (how == u"other") {
            QVERIFY(f.open(f.otherOrigin(u"/other"_s), u"/other"_s));
            f.postText(text);
            // Waits for the line before leaving the page, so the navigation cannot cut the message
            // off. The pages opened here come after requestsBefore was taken, so serviceRequests
            // must not count page loads.
            QTRY_COMPARE_WITH_TIMEOUT(f.console.lines().filter(logLine).size(), 1, kTimeoutMs);
            QVERIFY(f.open(f.web(u"/v3/feed"_s), u"/v3/feed"_s));
        } else if (how == u"frame") {
            // The message travels in the frame's query, so its quotes, braces and colons are
            // percent-encoded to arrive as one value.
            const QString frame
                = f.otherOrigin(u"/frame?autopost="_s + QString::fromUtf8(QUrl::toPercentEncoding(text)));
            awaitTask(f.controller->runJavaScript(
                u"var frame = document.createElement('iframe'); frame.src = %1; document.body.appendChild(frame);"_s
                    .arg(json::literal(frame))));
            // The frame reports what came of its post. SecurityError shows that the message was
            // stopped in the browser, before the client could see it.
            QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, u"autopost"_s).size(), 1, kTimeoutMs);
            QCOMPARE(pageEvents(f.service, u"autopost"_s).first(), QJsonValue(u"SecurityError"_s));
        } else {
            f.postText(text);
        }
        QVERIFY(f.settle());

        QCOMPARE(f.serviceRequests(), requestsBefore);
        QCOMPARE(f.database().getBooks().size(), 2);
        QVERIFY(QDir(bookFolder).exists());
        QVERIFY2(f.calls.filter(u"browser"_s).isEmpty(), qPrintable(f.calls.join(u'|')));
        QVERIFY2(f.calls.filter(u"logout"_s).isEmpty(), qPrintable(f.calls.join(u'|')));
        for (const QJsonObject &reply : f.replies())
            QCOMPARE(reply.value(u"name"_s).toString(), u"getBookDownloadCount"_s);
        // Cuts off the lines from before the message, so one from start-up cannot stand in for the
        // expected one.
        const QStringList newLines = f.console.lines().mid(infoBefore.size());
        if (logLine.isEmpty()) {
            QVERIFY2(newLines.isEmpty(), qPrintable(newLines.join(u'|')));
        } else {
            // One new line must fit and there may be no other beside it, so a second message about
            // the same text fails too.
            QCOMPARE(newLines.filter(logLine).size(), 1);
            QVERIFY2(newLines.size() == 1, qPrintable(newLines.join(u'|')));
        }
    }
};

QTEST_MAIN(tst_web_messages)

#include "tst_web_messages.moc"
