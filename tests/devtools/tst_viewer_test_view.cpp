// The developer screen's viewer section: the installed-font lines, the reading-position read-out
// with no viewer window (its empty text and the caught decoding failure, the process alive), the
// member's open flow for the test episode against the fake service, and the two dialogs.

#include "design/modal/dialog_presenter.h"
#include "design/theme/theme_mode_notifier.h"
#include "devtools/dev_test_data.h"
#include "devtools/viewer/viewer_test_actions.h"
#include "platform/font_list.h"
#include "service/models/book/book_model.h"
#include "service/models/member/library_models.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "support/fake_devtools.h"
#include "support/fake_viewer_sync.h"
#include "support/fake_viewer_window.h"
#include "support/open_fakes.h"
#include "support/viewer_window_fixture.h"
#include "ui/dialogs/prompt_modals.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using tindral::devtools::ViewerTestActions;

// Presses the viewer section's buttons by their label through ViewerTestActions::run() and
// compares the returned lines, then looks at what the press left behind: recorded requests, the
// viewer window or the presented dialogs. Fixture answers from the fake service and records the
// opening of a viewer as text in `calls`; WindowFixture opens real web windows on local reader
// pages. A slot whose name ends in _data fills a table, and the slot of the same name then runs
// once per row with a fresh fixture. Replies must therefore be set before run() is called, and
// requests are read after it has returned. FakeReply is declared as a metatype so that a table
// column can carry it.
Q_DECLARE_METATYPE(tindral::test::FakeReply)

namespace {

struct Fixture : OpenFixture
{
    Fixture()
    {
        // A presenter the base has already registered is kept. Otherwise the recording one goes
        // in, so that a dialog button finds a presenter and dialogs() can read what was shown.
        if (!container.find<design::DialogPresenter>())
            container.registerRef<design::DialogPresenter>(presenter);
    }
    // Waits for the handler's task to end, so the requests and dialogs it awaited are already
    // recorded when the lines come back.
    QStringList run(const QString &label) { return awaitTask(actions.run(label)); }

    // Built after the base's container but before the constructor body above, so a presenter
    // registered in that body is not there yet when this member is made. It is also destroyed
    // before the container it refers to.
    ViewerTestActions actions{container};
};

// Real viewer windows offscreen, on a local server whose readers keep a reading position in
// `window.__STATE__`.
struct WindowFixture : ViewerHarness
{
    WindowFixture()
    {
        // The page comes from the source tree through a path set at build time. Without it no
        // window would ever have a state and the tests would end in timeouts, so a missing file
        // stops the process at once.
        QFile page(QStringLiteral(TINDRAL_DEVTOOLS_TEST_DIR "/viewer_state_fixture.html"));
        if (!page.open(QIODevice::ReadOnly))
            qFatal("the reader state fixture page is missing");
        const QByteArray content = page.readAll();
        // The same page goes under the five reader names, so a window finds `window.__STATE__`
        // whichever reader its file type leads to. The base is already built here, so its
        // application folder exists.
        for (const char *name : {"epub_reader", "pspdf_reader", "spinoff_reader", "story_reader", "webtoon_reader"})
            writeFile(appDir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/index.html"), content);
    }
    // Like Fixture::run(), but the handler works on a real window here.
    QStringList run(const QString &label) { return awaitTask(actions.run(label)); }
    // The open window once its page has set its state.
    viewer::ViewerWindow *waitForState()
    {
        // Up to 100 tries with a 50 ms pause, so about five seconds plus the time of the scripts.
        // The holder is asked again on each round, because the window may close while the script
        // or the pause runs the event loop.
        for (int i = 0; i < 100 && viewers->window(); ++i) {
            // Compared with undefined and not tested for truth, so a state of null would count as
            // set too.
            if (awaitTask(viewers->window()->runJavaScript(u"window.__STATE__ !== undefined"_s)).toBool())
                return viewers->window();
            // qWait() keeps handling events, which the page needs to go on loading; a plain sleep
            // would hold it up.
            QTest::qWait(50);
        }
        // Reached when no window is open or the state did not come in time. Callers check the
        // result with QVERIFY before they read the state.
        return nullptr;
    }

    ViewerTestActions actions{container};
};

QPalette desktopPalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x20, 0x20, 0x20));
    return palette;
}

} // namespace

// The slots share no members: each builds its own fixture, so one test's windows, preferences and
// requests do not reach the next.
class TestViewerTestView : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object. Qt WebEngine has to be
    // initialized by then, or the web views of WindowFixture could not work.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void buttonsInOrder()
    {
        // The order counts, as the lists are compared entry by entry. The parentheses round the
        // list keep the macro from taking its commas as argument separators.
        QCOMPARE(ViewerTestActions::buttons(),
                 (QStringList{u"download call"_s, u"pdfSavingNote call"_s, u"pdfLastPage call"_s, u"pdfBookmark call"_s,
                              u"viewerReadingBookLog call"_s, u"getViewer call"_s, u"postViewer call"_s,
                              u"viewerHistory call"_s, u"log call"_s, u"ViewerNext call"_s, u"Print Font"_s,
                              u"Viewer transaction"_s, u"Viewer state"_s, u"open episode"_s, u"open pay modal"_s,
                              u"open agree dialog"_s, u"open Webtoon viewer"_s}));
    }

    // "download call": the book goes into the library, then its download information is asked;
    // a line for each reply.
    void downloadCall()
    {
        Fixture f;
        const QString book = QString::fromLatin1(devtools::kDevTestDownloadBookId);
        // Serves twice: as the reply to the POST and as the source of the expected line, so the
        // two cannot drift apart.
        const QJsonObject shelf{{u"bookshelf_seq"_s, 1}, {u"books"_s, QJsonArray{book}}};
        f.service.on(FakeHost::apis, "POST", u"/v3/library/books/"_s, FakeReply::json(shelf));
        f.service.on(FakeHost::apis, "GET", u"/v3/viewer/download/"_s + book + u"/"_s,
                     FakeReply::json(QJsonObject{{u"download_url"_s, u"http://127.0.0.1:9/p/dev.zip"_s}}));
        // Copied by value, because the model that holds the list is a temporary and is gone after
        // this statement.
        const QList<BookModel> listed = *LibraryBookShelfModel::fromJson(shelf).books;
        // Guards first() on the next line, which must not be called on an empty list.
        QCOMPARE(listed.size(), 1);
        const QString books = u"["_s + QString::fromUtf8(listed.first().toJson().toText()) + u"]"_s;
        // The comparison covers the order too: the library's answer comes first, then the bare
        // download address.
        QCOMPARE(f.run(u"download call"_s),
                 (QStringList{u"result : "_s + books, u"result : http://127.0.0.1:9/p/dev.zip"_s}));
        const RecordedRequest added = f.service.lastRequest(FakeHost::apis, u"/v3/library/books/"_s);
        QCOMPARE(added.method, QByteArray("POST"));
        // The id travels inside a `books` array, even for one book.
        QCOMPARE(QJsonDocument::fromJson(added.body).object().value(u"books"_s).toArray(), QJsonArray{book});
        QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/viewer/download/"_s + book + u"/"_s).size(), 1);
    }

    // Each call row: the request that reaches the service (method, path, body) and the lines of
    // its reply.
    void restRows_data()
    {
        QTest::addColumn<QString>("label");
        // The host is carried as an int and turned back into a FakeHost in restRows().
        QTest::addColumn<int>("host");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QJsonObject>("body"); // empty: not checked
        QTest::addColumn<QString>("numberQuery"); // a query entry that must be a whole number > 0

        // Expected text is made by the model's own writer. QJsonObject sorts its keys, so text
        // taken straight from the reply could differ from the logged line in key order alone.
        const auto text = [](const json::OrderedObject &model) { return QString::fromUtf8(model.toText()); };
        const QString pdf = QString::fromLatin1(devtools::kDevTestPdfBookId);
        const int apis = int(FakeHost::apis);

        // Shared by the saving-note and history rows below. Both expected lines come from
        // History::fromJson(), so they show the position as the model writes it back.
        const QJsonObject location{{u"book_id"_s, pdf}, {u"location"_s, u"12"_s}, {u"location_percent"_s, u"12.5"_s}};
        const QJsonObject mark = QJsonDocument::fromJson(devtools::kDevTestPdfBookmarkJson).object();
        // The `updated` in the reply is plain reply data; the last column asks for a query entry
        // of the same name in the request, which must be a positive whole number.
        QTest::newRow("pdfSavingNote")
            << u"pdfSavingNote call"_s << apis << QByteArray("GET") << u"/v3/viewer/pdf/savingnote/"_s + pdf + u"/"_s
            << FakeReply::json(
                   QJsonObject{{u"location"_s, location}, {u"updated"_s, 1}, {u"bookmark"_s, QJsonArray{mark}}})
            << QStringList{u"location : "_s + text(History::fromJson(location).toJson()),
                           u"bookmark : ["_s + text(PdfBookmark::fromJson(mark).toJson()) + u"]"_s}
            << QJsonObject() << u"updated"_s;
        // A reply object without the two keys gives the word null for both lines, not an empty
        // text and not an error. The query entry is still checked.
        QTest::newRow("pdfSavingNote empty")
            << u"pdfSavingNote call"_s << apis << QByteArray("GET") << u"/v3/viewer/pdf/savingnote/"_s + pdf + u"/"_s
            << FakeReply::json(QJsonObject{}) << QStringList{u"location : null"_s, u"bookmark : null"_s}
            << QJsonObject() << u"updated"_s;

        // One object is both the expected request body and the reply, so the row checks what is
        // sent and what is logged against the same three values.
        const QJsonObject lastPage{{u"book_seq"_s, pdf},
                                   {u"location"_s, QString::fromLatin1(devtools::kDevTestPdfLastPageLocation)},
                                   {u"last_date_ms"_s, QString::fromLatin1(devtools::kDevTestPdfLastPageTime)}};
        QTest::newRow("pdfLastPage") << u"pdfLastPage call"_s << apis << QByteArray("POST")
                                     << u"/v3/viewer/pdf/last_page/"_s << FakeReply::json(lastPage)
                                     << QStringList{u"viewerPdfLastPage : "_s
                                                    + text(ViewerPdfLastPageModel::fromJson(lastPage).toJson())}
                                     << lastPage << QString();

        // Passed through PdfBookmark before use, so the expected body has the fields that the
        // model writes and not necessarily those of the constant's text.
        const QJsonObject marks{{u"bookmarks"_s, QJsonArray{PdfBookmark::fromJson(mark).toJson().toObject()}}};
        QTest::newRow("pdfBookmark") << u"pdfBookmark call"_s << apis << QByteArray("POST")
                                     << u"/v3/viewer/pdf/bookmark/"_s << FakeReply::json(marks)
                                     << QStringList{u"viewerPdfBookmark : "_s
                                                    + text(ViewerPdfBookmarkModel::fromJson(marks).toJson()) + u" "_s}
                                     << marks << QString();
        // An empty reply still counts as success: the line says null and keeps its trailing space.
        // The request body is checked as in the row above.
        QTest::newRow("pdfBookmark no body")
            << u"pdfBookmark call"_s << apis << QByteArray("POST") << u"/v3/viewer/pdf/bookmark/"_s
            << FakeReply::empty() << QStringList{u"viewerPdfBookmark : null "_s} << marks << QString();

        const QString logBook = QString::fromLatin1(devtools::kDevTestReadingLogBookId);
        // The reply differs from the request here: `final_seq` occurs in the reply alone, while
        // the times, the percentage and `method` occur in the expected body alone.
        const QJsonObject logged{{u"final_seq"_s, 5}, {u"book_seq"_s, logBook}, {u"mode"_s, u"open"_s}};
        QTest::newRow("readingBookLog") << u"viewerReadingBookLog call"_s << apis << QByteArray("POST")
                                        << u"/v3/viewer/readingbooklog/"_s << FakeReply::json(logged)
                                        << QStringList{text(ViewerReadingBookLogModel::fromJson(logged).toJson())}
                                        << QJsonObject{{u"view_time"_s, 0},
                                                       {u"view_percent"_s, 0},
                                                       {u"read_at"_s, QString::fromLatin1(devtools::kDevTestReadAt)},
                                                       {u"book_seq"_s, logBook},
                                                       {u"mode"_s, u"open"_s},
                                                       {u"os_div"_s, u"F"_s},
                                                       {u"method"_s, u"readingbooklog"_s}}
                                        << QString();

        const QString historyBook = QString::fromLatin1(devtools::kDevTestHistoryBookId);
        const QJsonObject seriesPosition{{u"book_id"_s, u"b00c0000000000ff"_s}, {u"location"_s, u"3"_s}};
        // This row uses the other host, whose replies wrap the data in RESP_DATA beside a RESP_CD.
        // The lines come in the order history, series history, last sync, although `last_sync` is
        // written first in the reply.
        QTest::newRow("viewerHistory")
            << u"viewerHistory call"_s << int(FakeHost::api) << QByteArray("GET")
            << u"/v3/viewer/history/"_s + historyBook
            << FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200},
                                           {u"RESP_DATA"_s,
                                            QJsonObject{{u"last_sync"_s, 1714521600},
                                                        {u"history"_s, QJsonArray{location}},
                                                        {u"series_history"_s, QJsonArray{seriesPosition}}}}})
            << QStringList{u"history : ["_s + text(History::fromJson(location).toJson()) + u"]"_s,
                           u"seriesHistory : ["_s + text(History::fromJson(seriesPosition).toJson()) + u"]"_s,
                           u"lastSync : 1714521600"_s}
            << QJsonObject() << QString();
        // RESP_CD 200 without RESP_DATA is no failure: the three lines are there with null as
        // their value.
        QTest::newRow("viewerHistory no data")
            << u"viewerHistory call"_s << int(FakeHost::api) << QByteArray("GET")
            << u"/v3/viewer/history/"_s + historyBook << FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}})
            << QStringList{u"history : null"_s, u"seriesHistory : null"_s, u"lastSync : null"_s} << QJsonObject()
            << QString();

        const QString viewerBook = QString::fromLatin1(devtools::kDevTestViewerBookId);
        // The path names the book and the mode, and the body repeats both. Unlike the reading-log
        // row, this body has no `method`; as bodies are compared whole, an extra key would fail
        // the row.
        QTest::newRow("log") << u"log call"_s << apis << QByteArray("POST")
                             << u"/v3/viewer/pc/"_s + viewerBook + u"/open/"_s << FakeReply::empty()
                             << QStringList{u"viewerLog : OK"_s}
                             << QJsonObject{{u"view_time"_s, 0},
                                            {u"view_percent"_s, 0},
                                            {u"read_at"_s, QString::fromLatin1(devtools::kDevTestReadAt)},
                                            {u"book_seq"_s, viewerBook},
                                            {u"mode"_s, u"open"_s},
                                            {u"os_div"_s, u"F"_s}}
                             << QString();

        const QString nextBook = QString::fromLatin1(devtools::kDevTestNextBookId);
        const QJsonObject before{{u"book_id"_s, u"b00c0000000000fe"_s}, {u"order_num"_s, 1}};
        // `before_book` is nested in the data, so it shows up twice in the expected lines: inside
        // the data line and on its own. There is no `after_book`, hence the null in the third
        // line.
        const QJsonObject next{{u"series_name"_s, u"시리즈"_s}, {u"series_order"_s, 2}, {u"before_book"_s, before}};
        QTest::newRow("ViewerNext") << u"ViewerNext call"_s << apis << QByteArray("GET")
                                    << u"/v3/viewer/next/"_s + nextBook + u"/"_s
                                    << FakeReply::json(QJsonObject{{u"data"_s, next}})
                                    << QStringList{u"data : "_s + text(ViewerNext::fromJson(next).toJson()),
                                                   u"beforeBook : "_s + text(NextBookModel::fromJson(before).toJson()),
                                                   u"afterBook : null"_s}
                                    << QJsonObject() << QString();
        // No body at all gives the same three null lines as missing data would, without an error
        // line.
        QTest::newRow("ViewerNext no body")
            << u"ViewerNext call"_s << apis << QByteArray("GET") << u"/v3/viewer/next/"_s + nextBook + u"/"_s
            << FakeReply::empty() << QStringList{u"data : null"_s, u"beforeBook : null"_s, u"afterBook : null"_s}
            << QJsonObject() << QString();

        // A successful transaction check logs nothing, so the expected list is empty. With no body
        // or query to check, the request itself is the proof that the button worked.
        QTest::newRow("transaction") << u"Viewer transaction"_s << apis << QByteArray("GET")
                                     << u"/v3/viewer/transaction/book/"_s
                + QString::fromLatin1(devtools::kDevTestTransactionBookId) + u"/"_s
                                     << FakeReply::json(QJsonObject{{u"data"_s, QJsonObject{{u"status"_s, true}}}})
                                     << QStringList() << QJsonObject() << QString();
    }
    void restRows()
    {
        QFETCH(QString, label);
        QFETCH(int, host);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QStringList, lines);
        QFETCH(QJsonObject, body);
        QFETCH(QString, numberQuery);
        Fixture f;
        // The route must be in place before the press. Host, method and path all come from the
        // row, so a request sent elsewhere does not meet this reply.
        f.service.on(FakeHost(host), method, path, reply);
        QCOMPARE(f.run(label), lines);
        // Exactly one: zero would mean another host or path was asked, and two would mean a
        // repeated call.
        const QList<RecordedRequest> sent = f.service.requests(FakeHost(host), path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, method);
        // QJsonObject equality ignores the order of the keys but not a missing or additional one,
        // so the body has to match in full.
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), body);
        if (!numberQuery.isEmpty()) {
            // A missing entry becomes an empty text, which toLongLong() refuses, leaving `whole`
            // false. So 1714521600 passes, while 12.5, 0 and an absent entry fail.
            bool whole = false;
            const qint64 value = sent.first().queryValue(numberQuery).value_or(QString()).toLongLong(&whole);
            QVERIFY2(whole && value > 0, qPrintable(sent.first().rawQuery));
        }
    }

    // A failing reply is caught by every call row: the error line and the reply body; "Viewer
    // transaction" logs its failure at error level. The process goes on.
    void restRowFailuresAreCaught_data()
    {
        QTest::addColumn<QString>("label");
        // \"getViewer call\" has its failure tested in readingDataFailuresAreCaught() and \"Viewer
        // transaction\" in transactionFailureIsCaught(), which expects a different line.
        for (const char *label : {"download call", "pdfSavingNote call", "pdfLastPage call", "pdfBookmark call",
                                  "viewerReadingBookLog call", "viewerHistory call", "log call", "ViewerNext call"})
            QTest::newRow(label) << QString::fromLatin1(label);
    }
    void restRowFailuresAreCaught()
    {
        QFETCH(QString, label);
        Fixture f;
        // Every route of both hosts answers the failure.
        for (const FakeHost host : {FakeHost::api, FakeHost::apis})
            f.service.setOverride(host, [](const RecordedRequest &) { return FakeReply::text("refused", 400); });
        const QStringList lines = f.run(label);
        // Two lines also for \"download call\", which has two steps: the refused first step ends
        // the handler, so there is no second pair of lines.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(u"Error: "_s), qPrintable(lines.first()));
        QCOMPARE(lines.last(), u"data refused"_s);
        // Shows that the error came from a reply and not from something that went wrong before a
        // request was sent.
        QVERIFY(!f.service.requests().isEmpty());
    }
    void transactionFailureIsCaught()
    {
        Fixture f;
        f.service.setOverride(FakeHost::apis, [](const RecordedRequest &) { return FakeReply::text("refused", 400); });
        const QStringList lines = f.run(u"Viewer transaction"_s);
        // One line, with the handler's name in it: this button does not log the reply body that
        // the call rows add as a `data` line.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"onTapViewerTransaction failed: "_s), qPrintable(lines.first()));
    }

    // "getViewer call" logs the three lists of the reply; "postViewer call" sends back exactly what
    // its own read returned, for its own book.
    void readingDataCalls()
    {
        Fixture f;
        const QString getBook = QString::fromLatin1(devtools::kDevTestViewerBookId);
        const QString postBook = QString::fromLatin1(devtools::kDevTestPostViewerBookId);
        // Has an empty `highlight` and no `history` at all, so that the lines can tell an empty
        // list from a missing one.
        const QJsonObject data{
            {u"book_id"_s, postBook},
            {u"bookmark"_s, QJsonArray{QJsonObject{{u"book_id"_s, postBook}, {u"location"_s, u"epubcfi(/6/4)"_s}}}},
            {u"highlight"_s, QJsonArray{}},
            {u"sync_time"_s, 1714521600}};
        const QJsonObject reply{{u"RESP_CD"_s, 200}, {u"RESP_DATA"_s, data}};
        // Both books get the same reply. The paths alone show which book a button asked for.
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + getBook, FakeReply::json(reply));
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + postBook, FakeReply::json(reply));
        // Same path as the read above; the fake tells the two apart by the method.
        f.service.on(FakeHost::api, "POST", u"/v3/viewer/"_s + postBook,
                     FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}, {u"RESP_DATA"_s, QJsonObject{}}}));
        // Parsed from the same data as the reply, so it stands for what the handler should hold
        // after its read.
        const ViewerModel model = ViewerModel::fromJson(data);
        const QString bookmarks = u"["_s + QString::fromUtf8(model.bookmark->first().toJson().toText()) + u"]"_s;

        // An empty list is logged as [] and a missing one as null.
        QCOMPARE(f.run(u"getViewer call"_s),
                 (QStringList{u"bookmark : "_s + bookmarks, u"highlight : []"_s, u"history : null"_s}));
        QCOMPARE(f.service.requests(FakeHost::api, u"/v3/viewer/"_s + getBook).size(), 1);

        const QStringList lines = f.run(u"postViewer call"_s);
        // The three list lines of the read, then the line for the answer to the POST.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.last().startsWith(u"postResp : "_s), qPrintable(lines.last()));
        // The read and the write share a path, so the last request must be the write; the method
        // check on the next line confirms it.
        const RecordedRequest posted = f.service.lastRequest(FakeHost::api, u"/v3/viewer/"_s + postBook);
        QCOMPARE(posted.method, QByteArray("POST"));
        // Compared with the model's output and not with the raw reply, because the data goes
        // through ViewerModel on its way back.
        QCOMPARE(QJsonDocument::fromJson(posted.body).object(), model.toJson().toObject());
    }

    // A reply without data: the three null lines, and nothing is sent back.
    void postViewerWithoutData()
    {
        Fixture f;
        const QString postBook = QString::fromLatin1(devtools::kDevTestPostViewerBookId);
        f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + postBook,
                     FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}}));
        QCOMPARE(
            f.run(u"postViewer call"_s),
            (QStringList{u"bookmark : null"_s, u"highlight : null"_s, u"history : null"_s, u"postViewer body null"_s}));
        // Other POST requests are allowed; what must not happen is one that names this book, since
        // there is nothing to send back.
        for (const RecordedRequest &request : f.service.requests())
            QVERIFY(request.method != QByteArray("POST") || !request.path.contains(postBook));
    }

    // A failing call and a missing host map are caught: the error line (with the reply body of an
    // HTTP failure), and the process goes on.
    void readingDataFailuresAreCaught()
    {
        {
            // The inner block ends this fixture, with its container and service, before the bare
            // container below is made.
            Fixture f;
            const QString getBook = QString::fromLatin1(devtools::kDevTestViewerBookId);
            f.service.on(FakeHost::api, "GET", u"/v3/viewer/"_s + getBook, FakeReply::text("nope", 404));
            const QStringList lines = f.run(u"getViewer call"_s);
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.first().startsWith(u"Error: "_s));
            QCOMPARE(lines.last(), u"data nope"_s);
        }
        TempAppDir appDir;
        // Nothing is registered here, so no host address is known and the call fails before a
        // request can go out. That is why one line is expected: without a reply there is no `data`
        // line.
        Container bare;
        ViewerTestActions actions(bare);
        for (const QString &label : {u"getViewer call"_s, u"viewerHistory call"_s}) {
            const QStringList lines = awaitTask(actions.run(label));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(u"Error: no host configured"_s), qPrintable(lines.first()));
        }
    }

    // One line: the installed fonts as a list of {"path", "name"} maps, in the lister's order.
    void printFontListsTheInstalledFonts()
    {
        Fixture f;
        const QStringList lines = f.run(u"Print Font"_s);
        QCOMPARE(lines.size(), 1);
        const QJsonArray listed = QJsonDocument::fromJson(lines.first().toUtf8()).array();
        // The machine's own fonts are the expectation, so the test does not depend on which fonts
        // are installed.
        const QList<platform::FontEntry> fonts = platform::installedFonts();
        // Checked before the loop, which reads both lists by the same index.
        QCOMPARE(listed.size(), fonts.size());
        for (int i = 0; i < fonts.size(); ++i) {
            QCOMPARE(listed.at(i).toObject().value(u"name"_s).toString(), fonts.at(i).name);
            QCOMPARE(listed.at(i).toObject().value(u"path"_s).toString(), fonts.at(i).path);
            // keys() comes back sorted, so this checks that there are these two keys and no
            // others, not their order in the line.
            QCOMPARE(listed.at(i).toObject().keys(), (QStringList{u"name"_s, u"path"_s}));
        }
        // The list comes from the platform alone; the service is not asked.
        QVERIFY(f.service.requests().isEmpty());
    }

    // With no window: "test data " and nothing after it, then the decoding failure, caught and
    // logged; no viewer holder is made for the asking.
    void viewerStateWithoutWindow()
    {
        Fixture f;
        const QStringList lines = f.run(u"Viewer state"_s);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), u"test data "_s);
        QVERIFY2(lines.last().startsWith(u"onTapViewerState failed: FormatException"_s), qPrintable(lines.last()));
        // Looked up with find(), which can answer null, so that the check does not itself bring
        // the holder into being.
        QVERIFY(!f.container.find<viewer::ViewerWebViewStateNotifier>());
        // Still here, and it answers again.
        QCOMPARE(f.run(u"Viewer state"_s).first(), u"test data "_s);
    }

    // The position of an open book's window: its text, the decoded state and its two entries.
    void viewerStateOfAnOpenWindow()
    {
        WindowFixture f;
        f.saveBook(u"B1"_s, FileTypeCode::epub);
        awaitTask(f.viewers->openBookViewer(u"B1"_s, QString(), f.host));
        // The page sets its state some time after the window opens. Pressing the button before
        // that could read an undefined state.
        QVERIFY(f.waitForState());
        const QString state = uR"x({"location":"epubcfi(/6/4!/4/2)","location_percent":42.5})x"_s;
        // The text first, then the decoded object, then its entries. A text entry keeps its JSON
        // quotes in the line, and a number such as 42.5 has none.
        QCOMPARE(
            f.run(u"Viewer state"_s),
            (QStringList{u"test data "_s + state, u"test state "_s + state,
                         uR"x(test state location "epubcfi(/6/4!/4/2)")x"_s, u"test state location_percent 42.5"_s}));
    }

    // The holder hands back a text result as the page gave it and any other value as its JSON text.
    void scriptResultsOfAnOpenWindow()
    {
        WindowFixture f;
        f.saveBook(u"B1"_s, FileTypeCode::epub);
        awaitTask(f.viewers->openBookViewer(u"B1"_s, QString(), f.host));
        QVERIFY(f.waitForState());
        // A text result gets no extra quotes, so the text '{\"a\":1}' comes back unchanged. Other
        // values are written as compact JSON: [1, 'two', null] becomes [1,\"two\",null].
        const QList<std::pair<QString, QString>> rows{
            {u"'epubcfi(/6/4!/4/2)'"_s, u"epubcfi(/6/4!/4/2)"_s},
            {u"'{\"a\":1}'"_s, u"{\"a\":1}"_s},
            {u"window.__STATE__.locations"_s, uR"x({"location":"epubcfi(/6/4!/4/2)","location_percent":42.5})x"_s},
            {u"[1, 'two', null]"_s, uR"x([1,"two",null])x"_s},
            {u"42.5"_s, u"42.5"_s},
            {u"true"_s, u"true"_s},
            {u"null"_s, u"null"_s},
        };
        for (const auto &[script, expected] : rows) {
            const std::optional<QString> result = awaitTask(f.viewers->evaluateJavascript(script));
            // A script result of null still has a value, the text \"null\", so an empty optional
            // is a failure in each row. Checked before the result is read on the next line.
            QVERIFY2(result.has_value(), qPrintable(script));
            QCOMPARE(*result, expected);
        }
    }

    // Every call row of the section against the fakes of the local run: none fails, so the fake
    // answers the section's own test ids.
    void localRunAnswersEveryCallRow()
    {
        Fixture f;
        QJsonObject hosts;
        answerDevtools(f.service, hosts);
        // Kept as a named object so that it lives until the end of the test, while the buttons are
        // pressed.
        FakeViewerSync sync(f.service);
        answerViewerWindow(f.service, {});
        f.service.on(FakeHost::apis, "POST", u"/v3/library/books/"_s,
                     FakeReply::json(QJsonObject{{u"books"_s, QJsonArray{}}}));
        for (const char *label : {"download call", "pdfSavingNote call", "pdfLastPage call", "pdfBookmark call",
                                  "viewerReadingBookLog call", "getViewer call", "postViewer call",
                                  "viewerHistory call", "log call", "ViewerNext call", "Viewer transaction"}) {
            const QStringList lines = f.run(QString::fromLatin1(label));
            // Both forms of failure are looked for: \"Error: \" at the start, as the call rows
            // write it, and \" failed: \" anywhere, as \"Viewer transaction\" does.
            for (const QString &line : lines)
                QVERIFY2(!line.startsWith(u"Error: "_s) && !line.contains(u" failed: "_s),
                         qPrintable(QLatin1String(label) + u": "_s + line));
        }
        // Eleven labels, so at least eleven requests. It is a lower bound, because \"download
        // call\" and \"postViewer call\" can send two each.
        QVERIFY(f.service.requests().size() >= 11);
    }

    // The bare window on the webtoon reader: the server runs, its size and place follow the stored
    // preferences as the book windows' do (defaults for values that are not whole numbers), and
    // it is the holder's window.
    void testWindowGeometry_data()
    {
        QTest::addColumn<QString>("size"); // empty: none stored
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRect>("geometry");
        // Where a window goes when no usable position is stored.
        const QPoint corner = ViewerHarness::kMainCorner;
        QTest::newRow("none stored") << QString() << QString() << QRect(corner, QSize(1080, 730));
        // Both sides are below the minimum and are raised to it: 500 by 300 becomes 640 by 360.
        QTest::newRow("too small") << uR"({"width":500,"height":300})"_s << QString() << QRect(corner, QSize(640, 360));
        QTest::newRow("stored") << uR"({"width":900,"height":700})"_s << uR"({"x":200,"y":150})"_s
                                << QRect(200, 150, 900, 700);
        // The size is not valid JSON, and the position holds a fraction and a text. Neither is
        // rounded or converted; the default size and corner are used.
        QTest::newRow("malformed") << u"{width: 900"_s << uR"({"x":1.5,"y":"top"})"_s
                                   << QRect(corner, QSize(1080, 730));
        // The size is valid JSON, but \"900\" is a text and null is no number; the position is an
        // array where an object is expected. The defaults apply again.
        QTest::newRow("not numbers") << uR"({"width":"900","height":null})"_s << u"[200,150]"_s
                                     << QRect(corner, QSize(1080, 730));
    }
    void testWindowGeometry()
    {
        QFETCH(QString, size);
        QFETCH(QString, position);
        QFETCH(QRect, geometry);
        WindowFixture f;
        // The preferences must be stored before the press, since the window takes its geometry
        // from them when it opens. An empty column leaves the preference unset.
        if (!size.isEmpty())
            f.prefs->setWebviewSize(size);
        if (!position.isEmpty())
            f.prefs->setViewerWindowPosition(position);
        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        viewer::ViewerWindow *window = f.viewers->window();
        QVERIFY(window);
        QCOMPARE(window->geometry(), geometry);
        QCOMPARE(window->window()->title(), u"test"_s);
        const int port = f.server->port(viewer::PortKey::webtoon);
        // Port 0 would mean the webtoon server is not listening, and the address check below would
        // have nothing to compare with.
        QVERIFY(port > 0);
        // Polled, because the page's address is known only once loading has got under way. The
        // expected address is the bare root of the webtoon server.
        QTRY_COMPARE_WITH_TIMEOUT(window->currentUrl(), QUrl(u"http://127.0.0.1:"_s + QString::number(port)), 10000);
        QVERIFY(f.waitForState());
        // Its address names no book, and the window gets no book data.
        QVERIFY(!f.viewers->context());
    }

    // Dark only for an explicit dark choice: following the system is light here, on a dark desktop
    // too.
    void testWindowTheme_data()
    {
        QTest::addColumn<design::DarkModeType>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << design::DarkModeType::light << false;
        QTest::newRow("dark") << design::DarkModeType::dark << true;
        QTest::newRow("system on a dark desktop") << design::DarkModeType::system << false;
    }
    void testWindowTheme()
    {
        QFETCH(design::DarkModeType, mode);
        QFETCH(bool, dark);
        const QPalette before = QGuiApplication::palette();
        // Dark in each row and set before the fixture exists, so a light window can only come from
        // the chosen mode and not from a light desktop.
        QGuiApplication::setPalette(desktopPalette(true));
        // The palette belongs to the whole application. The guard puts it back even when a failed
        // check leaves the slot early, and it runs after the fixture declared below is gone.
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(before); });
        WindowFixture f;
        // Chosen before the window opens, as the test reads the background the window was opened
        // with.
        f.container.read<design::ThemeModeNotifier>().select(mode);
        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        QVERIFY(f.viewers->window());
        const QColor background = f.viewers->window()->window()->color();
        // The exact colour is left open; 128 is the middle of the 0 to 255 lightness scale. A grey
        // of 0x20 has lightness 32 and counts as dark, 0xf0 has 240 and does not.
        QCOMPARE(background.lightness() < 128, dark);
    }

    // Its closing, by the member or by closeViewer, leaves the holder without a window and
    // closeViewer never waits on it; it runs no book's close sequence. A second one replaces
    // the first.
    void testWindowClosing()
    {
        WindowFixture f;
        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        // A QPointer turns null when its window is deleted, so the checks below can ask about the
        // old window without touching freed memory.
        QPointer<viewer::ViewerWindow> first = f.viewers->window();
        QVERIFY(first);
        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        QVERIFY(f.viewers->window());
        QVERIFY(f.viewers->window() != first.data());
        // Being deleted or merely closed are both accepted; what matters is that the old window is
        // no longer open.
        QVERIFY(!first || first->isClosed());

        // Made after the second window is open, so that it counts the change caused by the close
        // and not those of the openings.
        QSignalSpy changed(f.viewers, &viewer::ViewerWebViewStateNotifier::windowChanged);
        f.viewers->window()->close();
        // No events are handled between the close and this check, so the holder has to drop the
        // window within close() itself.
        QVERIFY(!f.viewers->window());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.viewers->runningCloses(), 0);
        // There is no window left here; the call must still come to its end.
        awaitTask(f.viewers->closeViewer());

        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        QVERIFY(f.viewers->window());
        awaitTask(f.viewers->closeViewer());
        QVERIFY(!f.viewers->window());
        QVERIFY(!f.viewers->isAnyOpen());
        // Has to stand before a book is opened below, because closing that book does send a
        // request under the first of these paths.
        for (const RecordedRequest &request : f.service.requests())
            QVERIFY2(!request.path.startsWith(u"/v3/viewer/pc/"_s)
                         && !request.path.startsWith(u"/v3/member/history/"_s),
                     qPrintable(request.path));
        // A book opens after it as usual.
        f.saveBook(u"B1"_s, FileTypeCode::epub);
        awaitTask(f.viewers->openBookViewer(u"B1"_s, QString(), f.host));
        // The context tells the two kinds of window apart: a book's window has one, the test
        // window has none, as checked at the end.
        QVERIFY(f.viewers->context());
        QCOMPARE(f.viewers->viewerBookId(), u"B1"_s);
        // and a test window after a book closes the book's window, with its close sequence, first.
        QPointer<viewer::ViewerWindow> book = f.viewers->window();
        QCOMPARE(f.run(u"open Webtoon viewer"_s), QStringList());
        QVERIFY(!book || book->isClosed());
        // No close is still running when the button's task ends, so the close request checked next
        // has already been sent.
        QCOMPARE(f.viewers->runningCloses(), 0);
        QVERIFY(!f.service.requests(FakeHost::apis, u"/v3/viewer/pc/B1/close/"_s).isEmpty());
        QVERIFY(f.viewers->window());
        QVERIFY(!f.viewers->context());
        QCOMPARE(f.viewers->viewerBookId(), QString());
    }

    // The test episode goes through the member's open flow, which asks the service about it.
    void openEpisodeRunsTheOpenFlow()
    {
        Fixture f;
        const QString episode = QString::fromLatin1(devtools::kDevTestEpisodeId);
        const QStringList lines = f.run(u"open episode"_s);
        // The handler returns lines when something was caught, so an empty list means the flow
        // ended without an error.
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        bool asked = false;
        // The id may travel in the path or in the body; either one counts.
        for (const RecordedRequest &request : f.service.requests())
            asked = asked || request.path.contains(episode) || QString::fromUtf8(request.body).contains(episode);
        QVERIFY2(asked, qPrintable(f.calls.join(u'\n')));
    }

    // Against the fake of the local run, the test episode downloads and opens in the viewer.
    void openEpisodeAgainstTheLocalRun()
    {
        Fixture f;
        QJsonObject hosts;
        answerDevtools(f.service, hosts);
        f.service.on(FakeHost::apis, "POST", u"/v3/library/books/"_s,
                     FakeReply::json(QJsonObject{{u"books"_s, QJsonArray{}}}));
        const QString episode = QString::fromLatin1(devtools::kDevTestEpisodeId);
        QCOMPARE(f.run(u"open episode"_s), QStringList());
        // The viewer may open after the button's task has ended, hence the polling. The match is
        // on the whole entry, which ends in a space after the id.
        QTRY_VERIFY2_WITH_TIMEOUT(f.calls.contains(u"viewer.openEpisode "_s + episode + u' '),
                                  qPrintable(f.calls.join(u'\n')), 10000);
    }

    // The subscription prompt as the member sees it, and the terms that only their own buttons
    // close.
    void dialogs_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("dismissible");
        // The expectation is read from the prompt's own specification, so this row follows a
        // change made there. The terms row below states its values outright.
        QTest::newRow("pay") << u"open pay modal"_s << ui::payModalSpec().component.fileName()
                             << ui::payModalSpec().barrierDismissible;
        QTest::newRow("agree") << u"open agree dialog"_s << u"AgreeScreen.qml"_s << false;
    }
    void dialogs()
    {
        QFETCH(QString, label);
        QFETCH(QString, component);
        QFETCH(bool, dismissible);
        Fixture f;
        // Counted first, so that a dialog already recorded by the fixture does not disturb the
        // check; the new one is then the last entry.
        const qsizetype before = f.presenter.modals.size();
        QCOMPARE(f.run(label), QStringList());
        QCOMPARE(f.presenter.modals.size(), before + 1);
        QCOMPARE(f.presenter.modals.last().component.fileName(), component);
        QCOMPARE(f.presenter.modals.last().barrierDismissible, dismissible);
    }
};

// Supplies main() and runs the slots. The class is declared in a source file, so its generated
// meta-object code has to be included below it.
QTEST_MAIN(TestViewerTestView)
#include "tst_viewer_test_view.moc"
