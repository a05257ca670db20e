// The reader page's start-up requests: the synchronous prompts and their web-message twins, the
// book data built from the settings record, the record's local builds, and which pages may ask.

#include "platform/font_folders.h"
#include "support/await_task.h"
#include "support/viewer_window_fixture.h"
#include "viewer/settings/book_data.h"
#include "viewer/settings/viewer_prompt_handler_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <limits>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

namespace {

// Text that is not JSON, or whose top level is not an object, gives an empty object, so a bad
// reply shows up as missing values in the comparisons instead of a crash. Comparing two parsed
// objects also leaves key order and spacing out of it, which the view-setting tests rely on.
QJsonObject object(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// The default location is the one the bookData rows expect back when the book is not opened at a
// place of its own; change both together.
History historyAt(double percent, const QString &location = QStringLiteral("epubcfi(/6/4)"))
{
    History history;
    history.location = location;
    history.locationPercent = percent;
    return history;
}

// Plays the part of the check for reader ports in promptOrigin. It accepts two ports so that a row
// can pair a page and a frame that both pass it and still differ from each other.
bool loopbackPorts(int port) { return port == 52000 || port == 53000; }

// Whether the window's web view stops loading: a main-frame navigation keeps it loading from before
// the window is asked about it until its page is in, or until it is refused.
bool viewSettles(ViewerWindow &window)
{
    // The view is found by its "loading" property, since a child item without that property
    // returns an invalid QVariant. If several children have one, the last is taken.
    QQuickItem *view = nullptr;
    for (QQuickItem *item : window.window()->contentItem()->childItems()) {
        if (item->property("loading").isValid())
            view = item;
    }
    // With no view found the result is false, so the caller's check fails rather than following a
    // null pointer. The wait runs the event loop, which lets the page go on loading, and gives up
    // after five seconds.
    return view && QTest::qWaitFor([view] { return !view->property("loading").toBool(); }, 5000);
}

} // namespace

// Tests of two kinds share this class. Those that open a viewer go through ViewerHarness and
// question the running page by script, so they cover the whole path from page to reply. The others
// call the builders and promptAllowed directly with prepared values, mostly from data rows, and
// need no page.
class tst_viewer_prompts : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it creates the application object, and Qt WebEngine has to
    // be initialized before that point; an ordinary initTestCase would run too late.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // Runs after each test function and each data row, failed ones included, so the font folder
    // set by one test cannot reach the next.
    void cleanup() { platform::setFontFoldersOverride(std::nullopt); }

    void promptsFromTheReaderPage()
    {
        TempAppDir fonts;
        // Two fonts, one of them in a subfolder, and a text file: the list must search folders
        // below the given one and leave out files that are not fonts.
        writeFile(fonts.filePath(QStringLiteral("Nanum.ttf")), "ttf");
        writeFile(fonts.filePath(QStringLiteral("sub/Serif.otf")), "otf");
        writeFile(fonts.filePath(QStringLiteral("notes.txt")), "x");
        // The folder is given with a slash at its end, while the path expected in the font list
        // comes from filePath, so the separator must not turn up twice.
        platform::setFontFoldersOverride(QStringList{fonts.path() + QLatin1Char('/')});

        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // History and the epub path are stored before the viewer opens, so that they are in place
        // when the page starts asking.
        h.db().saveHistory(QStringLiteral("B1"), historyAt(180));
        h.prefs->setEpubPath(QStringLiteral("/readers/epub/ePub.js"));
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        // The question is pasted between single quotes in the script, so it must not contain a
        // quote itself. A null answer becomes an empty string here.
        const auto ask = [&h](const char *text) {
            return h.run(QStringLiteral("window.__ask('%1')").arg(QLatin1String(text))).toString();
        };

        const QJsonObject data = object(ask("getBookData"));
        QCOMPARE(data.value(u"bookId").toString(), QStringLiteral("B1"));
        // The percentage travels as text with one decimal and is capped: the stored 180 comes back
        // as "100.0".
        QCOMPARE(data.value(u"viewPercent").toString(), QStringLiteral("100.0"));
        QCOMPARE(data.value(u"bookName").toString(), QStringLiteral("책 제목"));
        QCOMPARE(data.value(u"corverImage").toString(), QLatin1String(ViewerHarness::kNoThumbnail));
        QCOMPARE(data.value(u"fileTypeCode").toInt(), 288);
        // This is the text "true", not a JSON boolean; toString() on a boolean would give an empty
        // string and fail the comparison.
        QCOMPARE(data.value(u"hideTaskbar").toString(), QStringLiteral("true"));
        QCOMPARE(data.value(u"audioCode").toString(), QString());
        QCOMPARE(data.value(u"ttsYn").toString(), QStringLiteral("Y"));
        QCOMPARE(data.value(u"env").toString(), QStringLiteral("production"));
        QCOMPARE(data.value(u"localPort").toInt(), h.server->port(PortKey::local));
        // The key has to be present with an explicit null. A missing key reads as undefined, for
        // which isNull() is false.
        QVERIFY(data.value(u"nextEpisode").isNull());
        QVERIFY(data.value(u"sortNumber").isNull());
        QCOMPARE(data.value(u"debug").toBool(), true);
        QCOMPARE(data.value(u"webviewVersion").toString(), QString::fromLatin1(qWebEngineChromiumVersion()));

        const QJsonArray listed = QJsonDocument::fromJson(ask("getFontList").toUtf8()).array();
        QCOMPARE(listed.size(), 2);
        // The name is the file name without its suffix, and the list order is part of what is
        // checked.
        QCOMPARE(listed.at(0).toObject().value(u"name").toString(), QStringLiteral("Nanum"));
        QCOMPARE(listed.at(0).toObject().value(u"path").toString(), fonts.filePath(QStringLiteral("Nanum.ttf")));
        QCOMPARE(listed.at(1).toObject().value(u"name").toString(), QStringLiteral("Serif"));

        // The reply is JSON text, so the quotation marks around the path belong to it.
        QCOMPARE(ask("getPath"), QStringLiteral("\"/readers/epub/ePub.js\""));
        // Connected, the window holds the service's reading history for the book.
        QVERIFY(QJsonDocument::fromJson(ask("getHistory").toUtf8()).object().value(u"history").isArray());
        // This reply has unquoted keys and is not valid JSON, so it is compared as plain text. A
        // question with no meaning of its own, such as "anything" below, gets the same reply.
        QCOMPARE(ask("setViewerLog"), QStringLiteral("{bookId: B1, memSeq: 99}"));
        QCOMPARE(ask("insertViewerLog"), QStringLiteral("{bookId: B1, memSeq: 99}"));
        QCOMPARE(ask("anything"), QStringLiteral("{bookId: B1, memSeq: 99}"));

        // The web-message twins answered as "message" events, in the order asked.
        const QStringList replies = h.run(QStringLiteral("window.__replies")).toStringList();
        QCOMPARE(replies.size(), 2);
        QCOMPARE(object(replies.at(0)).value(u"bookId").toString(), QStringLiteral("B1"));
        QCOMPARE(replies.at(1), QStringLiteral("\"/readers/epub/ePub.js\""));
        awaitTask(h.viewers->closeViewer());
    }

    // With no comics path set, getPath still answers with a JSON empty string, that is, two
    // quotation marks, and not with an empty reply. The comic's data also has a different shape
    // from the epub's: no bookId key at all, but isComic and a bookmark array.
    void comicsPathUnset()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("P1"), FileTypeCode::comics);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("P1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        QCOMPARE(h.run(QStringLiteral("window.__ask('getPath')")).toString(), QStringLiteral("\"\""));
        const QJsonObject data = object(h.run(QStringLiteral("window.__ask('getBookData')")).toString());
        QVERIFY(!data.contains(u"bookId"));
        QCOMPARE(data.value(u"isComic").toBool(), true);
        QVERIFY(data.value(u"bookmark").isArray());
        QVERIFY(!data.contains(u"pdfBookmarks"));
        awaitTask(h.viewers->closeViewer());
    }

    void onlyTheReaderPageIsAnswered()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        ViewerWindow *window = h.waitForReader();
        QVERIFY(window);
        const QUrl reader = window->currentUrl();

        // A frame from another origin asks: its prompt goes unanswered (null), and the same
        // question from the page itself is answered.
        const QString frame = h.service.baseUrl(FakeHost::web) + QLatin1String(kViewerFramePath);
        h.run(QStringLiteral("window.__addFrame(%1)").arg(QStringLiteral("'") + frame + QStringLiteral("'")));
        // The frame loads and asks on its own time, so the test polls until its one answer has
        // been recorded.
        QTRY_COMPARE_WITH_TIMEOUT(h.run(QStringLiteral("window.__frameAnswers.length")).toInt(), 1, 10000);
        // The strict comparison is made inside the page, because null and an empty string would
        // look alike after toString().
        QVERIFY(h.run(QStringLiteral("window.__frameAnswers[0] === null")).toBool());
        QVERIFY(!h.run(QStringLiteral("window.__ask('getPath') === null")).toBool());

        // The main frame may not leave the reader, and opens no windows.
        QSignalSpy refused(window, &ViewerWindow::navigationRefused);
        // Both %1 markers are filled by the single arg() call, so the new window and the main
        // frame aim at the same address. The "?top" query tells these requests apart from the
        // frame's own, which has none.
        h.run(QStringLiteral("window.open(%1); location.href = %1;")
                  .arg(QStringLiteral("'") + frame + QStringLiteral("?top'")));
        // One refusal is expected for window.open and one for the change of location. The spy is
        // created before the script runs because it counts only signals emitted after it is
        // connected.
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, 10000);
        // A refusal may be signalled while the view is still loading, so the address is compared
        // only once loading has ended.
        QVERIFY(viewSettles(*window));
        QCOMPARE(window->currentUrl(), reader);
        // The refused address must not have been fetched either: a request with the query "top"
        // would show that it reached the service.
        for (const RecordedRequest &request : h.service.requests())
            QVERIFY(request.rawQuery != QStringLiteral("top"));
        awaitTask(h.viewers->closeViewer());
    }

    void promptOrigin_data()
    {
        QTest::addColumn<QString>("mainFrame");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("answered");
        QTest::newRow("the reader page") << "http://127.0.0.1:52000/?bookSeq=1"
                                         << "http://127.0.0.1:52000/" << true;
        // Port 53000 passes loopbackPorts, so this row is refused because the frame's origin
        // differs from the page's, not because of the port itself.
        QTest::newRow("a frame of another port") << "http://127.0.0.1:52000/"
                                                 << "http://127.0.0.1:53000/" << false;
        QTest::newRow("a frame of another host") << "http://127.0.0.1:52000/"
                                                 << "http://evil.example:52000/" << false;
        // Page and origin agree here, which shows that agreement alone is not enough.
        QTest::newRow("main frame navigated off") << "http://evil.example/"
                                                  << "http://evil.example/" << false;
        QTest::newRow("main frame on a port that is no reader's") << "http://127.0.0.1:8080/"
                                                                  << "http://127.0.0.1:8080/" << false;
        QTest::newRow("localhost is not the loopback address") << "http://localhost:52000/"
                                                               << "http://localhost:52000/" << false;
        QTest::newRow("https") << "https://127.0.0.1:52000/"
                               << "https://127.0.0.1:52000/" << false;
        // Neither the -1 that QUrl reports for a missing port nor the http default of 80 is
        // accepted by loopbackPorts.
        QTest::newRow("no port") << "http://127.0.0.1/"
                                 << "http://127.0.0.1/" << false;
    }
    void promptOrigin()
    {
        QFETCH(QString, mainFrame);
        QFETCH(QString, origin);
        QFETCH(bool, answered);
        QCOMPARE(promptAllowed(QUrl(mainFrame), QUrl(origin), &loopbackPorts), answered);
    }

    void bookData_data()
    {
        QTest::addColumn<int>("kind"); // 0 book, 1 episode
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("viewPercent"); // "-" when absent
        QTest::addColumn<QString>("historyLocation"); // "-" when no history
        QTest::newRow("180 %") << 0 << 180.0 << QString() << "100.0"
                               << "epubcfi(/6/4)";
        QTest::newRow("37.5 %") << 0 << 37.5 << QString() << "37.5"
                                << "epubcfi(/6/4)";
        // A negative percentage tells the test to store no history. The data must then say "0.0"
        // and leave out the history key.
        QTest::newRow("no history") << 0 << -1.0 << QString() << "0.0"
                                    << "-";
        // The location the window was opened at replaces the stored epubcfi(/6/4), while the
        // stored 10 percent is kept.
        QTest::newRow("opened at a location") << 0 << 10.0 << "epubcfi(/6/8!/4)"
                                              << "10.0"
                                              << "epubcfi(/6/8!/4)";
        // An episode's data has neither viewPercent nor history; its progress goes under
        // episodeHistory, which the test checks separately.
        QTest::newRow("episode") << 1 << 55.0 << QString() << "-"
                                 << "-";
    }
    // Each row stores its history first, then lets the local builder read the record into
    // viewerSetting, and only then calls buildBookData. Storing after the build would leave the
    // setting without that history.
    void bookData()
    {
        QFETCH(int, kind);
        QFETCH(double, percent);
        QFETCH(QString, location);
        QFETCH(QString, viewPercent);
        QFETCH(QString, historyLocation);
        ViewerHarness h;
        const BookModel book = h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        ViewerWindowContext context;
        context.book = book;
        context.location = location;
        ViewerWebViewPromptHandlerUtil util(QStringLiteral("B1"), h.container);
        if (kind == 1) {
            const EpisodeModel episode = h.saveEpisode(QStringLiteral("E1"), book);
            EpisodeHistoryModel history;
            history.locationPercent = percent;
            history.location = QStringLiteral("7");
            h.db().saveEpisodeHistory(QStringLiteral("E1"), history);
            context.episode = episode;
            context.viewerSetting = util.buildLocalEpisodeSetting(episode);
        } else {
            if (percent >= 0)
                h.db().saveHistory(QStringLiteral("B1"), historyAt(percent));
            context.viewerSetting = util.buildLocalBookSetting(book);
        }
        const QJsonObject data = buildBookData(context, BookDataChannel::prompt, {});
        // contains() is asked first so that a missing key becomes "-" and cannot be mistaken for a
        // key with empty text.
        QCOMPARE(data.contains(u"viewPercent") ? data.value(u"viewPercent").toString() : u"-"_qs, viewPercent);
        QCOMPARE(data.contains(u"history") ? data.value(u"history").toObject().value(u"location").toString() : u"-"_qs,
                 historyLocation);
        if (kind == 1) {
            QCOMPARE(data.value(u"episodeUuid").toString(), QStringLiteral("E1"));
            QCOMPARE(data.value(u"episodeHistory").toObject().value(u"location").toString(), QStringLiteral("7"));
            QCOMPARE(data.value(u"sortNumber").toInt(), 3);
            QCOMPARE(data.value(u"episode_type_code").toString(), QStringLiteral("02"));
        } else {
            QCOMPARE(data.value(u"episodeUuid").toString(), QString());
        }
    }

    // The prompt reports the port saved when the setting was built, and the web message reports
    // the port passed in as current. For a built port of 52000 they would give 52000 and 52017.
    void localPortOfEachChannel()
    {
        ViewerHarness h;
        const BookModel book = h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        ViewerWindowContext context;
        context.book = book;
        context.viewerSetting
            = ViewerWebViewPromptHandlerUtil(QStringLiteral("B1"), h.container).buildLocalBookSetting(book);
        const qint64 built = *context.viewerSetting.localPort;
        // The offset only has to make the two ports differ, so that each channel shows which
        // source it used.
        const BookDataInputs moved{.currentLocalPort = int(built) + 17};
        QCOMPARE(buildBookData(context, BookDataChannel::prompt, moved).value(u"localPort").toInteger(), built);
        QCOMPARE(buildBookData(context, BookDataChannel::webMessage, moved).value(u"localPort").toInteger(),
                 built + 17);
    }

    void audioAndTypeEntries_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("audioCode");
        QTest::addColumn<int>("code");
        QTest::newRow("mp3AudioBook") << int(FileTypeCode::mp3AudioBook) << "mp3" << 902;
        QTest::newRow("pdfReadingBook") << int(FileTypeCode::pdfReadingBook) << "mp3" << 849;
        QTest::newRow("webtoon") << int(FileTypeCode::webtoon) << "" << 893;
    }
    // The setting's own code, "A-77", must not reach the page in any row: the two audio types
    // yield "mp3" and the webtoon an empty string. The context is filled by hand, so no database
    // or window takes part.
    void audioAndTypeEntries()
    {
        QFETCH(int, type);
        QFETCH(QString, audioCode);
        QFETCH(int, code);
        ViewerWindowContext context;
        context.book = BookModel{QStringLiteral("B")};
        context.book.fileTypeCode = FileTypeCode(type);
        context.book.contentThumbUrl = QStringLiteral("http://img/1.jpg");
        // A window opened on that book.
        context.windowBook = context.book;
        context.viewerSetting.audioCode = QStringLiteral("A-77");
        context.viewerSetting.hideTaskbar = false;
        const QJsonObject data = buildBookData(context, BookDataChannel::prompt, {.opacity = 0.8});
        QCOMPARE(data.value(u"audioCode").toString(), audioCode);
        QCOMPARE(data.value(u"fileTypeCode").toInt(), code);
        // With a thumbnail address on the book, that address is sent as the cover; the epub test
        // above covers a book that falls back to the harness's no-thumbnail value.
        QCOMPARE(data.value(u"corverImage").toString(), QStringLiteral("http://img/1.jpg"));
        QCOMPARE(data.value(u"opacity").toDouble(), 0.8);
        QCOMPARE(data.value(u"hideTaskbar").toString(), QStringLiteral("false"));
    }

    // Builds the setting twice with a change to the record in between: true is the value before
    // anything is chosen, and the second build must pick up the stored false instead of going back
    // to it. Both builds leave bookId unset.
    void pdfBooksKeepTheirHideTaskbar()
    {
        ViewerHarness h;
        BookModel book = h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        // The direction is set on the local copy after the book was saved, so the builder has to
        // take it from the book it is given. "R" leads to the PER_SPREAD_REVERSE flow checked at
        // the end.
        book.pageDirection = QStringLiteral("R");
        ViewerWebViewPromptHandlerUtil util(QStringLiteral("P1"), h.container);
        const ViewerSettingModel first = util.buildLocalPdfSetting(book);
        QVERIFY(!first.bookId);
        QCOMPARE(first.hideTaskbar, std::optional<bool>(true));
        h.db().updateHideTaskbar(QStringLiteral("P1"), QString(), false);
        const ViewerSettingModel second = util.buildLocalPdfSetting(book);
        QCOMPARE(second.hideTaskbar, std::optional<bool>(false));
        QVERIFY(!second.bookId);
        QCOMPARE(object(*second.viewSetting).value(u"pdf").toObject().value(u"flow").toString(),
                 QStringLiteral("PER_SPREAD_REVERSE"));
    }

    void pdfViewSetting_data()
    {
        QTest::addColumn<QString>("stored"); // null: unset
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset, S") << QString() << "S"
                                  << R"({"pdf":{"flow":"CONTINUOUS"}})";
        QTest::newRow("unset, L") << QString() << "L"
                                  << R"({"pdf":{"flow":"PER_SPREAD"}})";
        // A direction without a matching flow still gives a "pdf" object, only an empty one.
        QTest::newRow("unset, other") << QString() << "X"
                                      << R"({"pdf":{}})";
        // A stored flow wins over the one "R" would give. Just the index inside "pdf" is removed,
        // and keys beside it, such as "z", pass through.
        QTest::newRow("flow kept, index dropped") << R"({"pdf":{"flow":"MINE","index":4},"z":1})"
                                                  << "R"
                                                  << R"({"pdf":{"flow":"MINE"},"z":1})";
    }
    void pdfViewSetting()
    {
        QFETCH(QString, stored);
        QFETCH(QString, direction);
        QFETCH(QString, expected);
        BookModel book{QStringLiteral("P")};
        book.pageDirection = direction;
        // A null string in the row stands for a setting that was never stored and is passed as
        // nullopt, which is different from passing empty text.
        QCOMPARE(object(pdfViewSettingJson(stored.isNull() ? std::nullopt : std::optional(stored), book)),
                 object(expected));
    }

    void comicViewSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("direction"); // null: none
        QTest::addColumn<QString>("expected");
        // The defaults include flow and spread as explicit nulls; leaving those keys out would
        // make the objects unequal.
        QTest::newRow("R, nothing stored")
            << QString() << "R"
            << R"({"comic":{"pageDirection":"R","theme":"normal","keepFirstSpreadAsSinglePage":false,"flow":null,"spread":null}})";
        // Stored values are kept and only the missing ones are filled in, so "dark" stays. A book
        // without a direction gets "S", and the unrelated "x" survives.
        QTest::newRow("stored theme, no direction")
            << R"({"comic":{"theme":"dark"},"x":1})" << QString()
            << R"({"comic":{"theme":"dark","keepFirstSpreadAsSinglePage":false,"flow":null,"spread":null,"pageDirection":"S"},"x":1})";
        // An empty "comic" object counts as nothing stored and receives the full defaults, with
        // "L" taken from the book.
        QTest::newRow("empty comic replaced")
            << R"({"comic":{}})"
            << "L"
            << R"({"comic":{"pageDirection":"L","theme":"normal","keepFirstSpreadAsSinglePage":false,"flow":null,"spread":null}})";
    }
    void comicViewSetting()
    {
        QFETCH(QString, stored);
        QFETCH(QString, direction);
        QFETCH(QString, expected);
        BookModel book{QStringLiteral("C")};
        // For a null direction the field is left as BookModel creates it, rather than being set to
        // an empty string.
        if (!direction.isNull())
            book.pageDirection = direction;
        QCOMPARE(object(comicDefaultViewSetting(stored.isNull() ? std::nullopt : std::optional(stored), &book)),
                 object(expected));
    }
};

// Supplies main(), including the early initMain call. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_viewer_prompts)

#include "tst_viewer_prompts.moc"
