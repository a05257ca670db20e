// Opening viewer windows for real (offscreen web engine, local content server, fake service):
// where and how big the window opens, which reader port serves the item, the launch address,
// the loading overlay, and the holder as the client registers it.

#include "library/download/book_download_state_notifier.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/window/close_sequence.h"
#include "shell/window/main_window_controller.h"
#include "support/await_task.h"
#include "support/fake_books.h"
#include "support/viewer_window_fixture.h"
#include "viewer/viewer_registration.h"
#include "viewer/window/viewer_geometry.h"
#include "viewer/window/viewer_profile.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

// Checks the opening of viewer windows at two levels: the helpers for geometry, port and launch
// address are called directly, and the other tests open a window through a ViewerHarness made
// afresh in each run. Such a test saves its book first, because the opening is given only an id,
// then awaits openBookViewer() and, where it questions the page, waitForReader(). Slots ending in
// _data supply the rows for the slot of the same name. The expected results come from the window,
// the page, the overlay's recorded calls and the requests the fake service received.
class tst_viewer_window : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain() before it creates the application object, and the web engine has
    // to be initialized by then; initTestCase() would run too late.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // A null string stands for a preference that was never stored, while "x" or "null" is stored
    // text that cannot be used. Both end in the defaults, 1080 x 730 at the corner 120,80.
    void geometry_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRect>("expected");
        const QPoint corner(120, 80);
        QTest::newRow("nothing stored: default size at the main window's corner")
            << QString() << QString() << QRect(corner, QSize(1080, 730));
        // Each side is raised by itself, 500 to 640 and 300 to 360, and the stored position stays
        // as it is.
        QTest::newRow("too small: the minimum") << R"({"width":500,"height":300})"
                                                << R"({"x":10,"y":20})" << QRect(10, 20, 640, 360);
        // One usable side keeps the stored size in force: the height stays 800 and the missing
        // width becomes the minimum of 640, not the default of 1080. The position, not stored
        // here, still falls back to the corner.
        QTest::newRow("height only: width counts as 640")
            << R"({"height":800})" << QString() << QRect(corner, QSize(640, 800));
        QTest::newRow("not JSON: defaults") << "x"
                                            << "x" << QRect(corner, QSize(1080, 730));
        // One bad coordinate drops the pair: y is a whole 2, but with x at 1.5 the window goes to
        // 120,80 and not to 120,2.
        QTest::newRow("not whole numbers: defaults") << R"({"width":"wide","height":700.5})"
                                                     << R"({"x":1.5,"y":2})" << QRect(corner, QSize(1080, 730));
        QTest::newRow("not an object: defaults") << "[1,2]"
                                                 << "null" << QRect(corner, QSize(1080, 730));
        // 1e12 and 1e300 do not fit an int, so they have to be refused before any conversion. The
        // usable height of 900 is dropped along with its width, and the -5 along with its y.
        QTest::newRow("off any desktop: defaults") << R"({"width":1e12,"height":900})"
                                                   << R"({"x":-5,"y":1e300})" << QRect(corner, QSize(1080, 730));
    }
    void geometry()
    {
        QFETCH(QString, size);
        QFETCH(QString, position);
        QFETCH(QRect, expected);
        // Tests for null and not for empty, so that an empty string in a row would still be passed
        // on as a stored value.
        const auto stored = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional(text); };
        QCOMPARE(viewerGeometry(stored(size), stored(position), QPoint(120, 80)), expected);
    }

    void portOfItem_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<int>("port");
        QTest::newRow("epub") << int(FileTypeCode::epub) << false << int(PortKey::reader);
        QTest::newRow("objetMovieBook") << int(FileTypeCode::objetMovieBook) << false << int(PortKey::reader);
        QTest::newRow("docentBook") << int(FileTypeCode::docentBook) << false << int(PortKey::docent);
        QTest::newRow("objetArtBook") << int(FileTypeCode::objetArtBook) << false << int(PortKey::docent);
        QTest::newRow("comics") << int(FileTypeCode::comics) << false << int(PortKey::pdf);
        QTest::newRow("pdfReadingBook") << int(FileTypeCode::pdfReadingBook) << false << int(PortKey::pdf);
        QTest::newRow("storyComic") << int(FileTypeCode::storyComic) << false << int(PortKey::webtoon);
        // With an episode the book's type still decides: a storyWebtoon goes to the webtoon port
        // and an epub to the story port, although the same epub opened as a whole book goes to the
        // reader port.
        QTest::newRow("episode of a storyWebtoon") << int(FileTypeCode::storyWebtoon) << true << int(PortKey::webtoon);
        QTest::newRow("episode of an epub") << int(FileTypeCode::epub) << true << int(PortKey::story);
    }
    void portOfItem()
    {
        QFETCH(int, type);
        QFETCH(bool, episode);
        QFETCH(int, port);
        BookModel book{QStringLiteral("B")};
        book.fileTypeCode = FileTypeCode(type);
        EpisodeModel item;
        item.book = book;
        // A null episode pointer means the book itself is being opened. The keys are compared as
        // int because the table's columns are plain ints.
        QCOMPARE(int(readerPortKey(book, episode ? &item : nullptr)), port);
        // A book whose type was never set also gets the reader port.
        QCOMPARE(readerPortKey(BookModel{QStringLiteral("B")}, nullptr), PortKey::reader);
    }

    // The book id carries the characters that give a query its structure. Put in raw, B&x=1#frag
    // would end bookSeq at B, add a pair x=1 and push the member number into the fragment.
    // Encoded, the query keeps its three items and both values decode to what was passed in.
    void launchUrlEncodesItsValues()
    {
        const QUrl url = readerLaunchUrl(52000, QStringLiteral("B&x=1#frag"), QStringLiteral("9 9"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), 52000);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("bookSeq"), QUrl::FullyDecoded), QStringLiteral("B&x=1#frag"));
        QCOMPARE(query.queryItemValue(QStringLiteral("memSeq"), QUrl::FullyDecoded), QStringLiteral("9 9"));
        QCOMPARE(query.queryItems().size(), 3);
        QVERIFY(url.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("&type=BOOK")));
        QVERIFY(!url.hasFragment());
    }

    // Carries the size rules through a real opening: 500 x 300 comes out as a 640 x 360 window. No
    // position is stored in these rows, so each expects the main window's corner.
    void opensWithStoredSize_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("nothing stored") << QString() << QRect(ViewerHarness::kMainCorner, QSize(1080, 730));
        QTest::newRow("500 x 300") << R"({"width":500,"height":300})"
                                   << QRect(ViewerHarness::kMainCorner, QSize(640, 360));
        QTest::newRow("unreadable") << "x" << QRect(ViewerHarness::kMainCorner, QSize(1080, 730));
    }
    void opensWithStoredSize()
    {
        QFETCH(QString, size);
        QFETCH(QRect, expected);
        ViewerHarness h;
        // For a null row the preference is not written, which tests a member who has never stored
        // a size and not one with an empty value.
        if (!size.isNull())
            h.prefs->setWebviewSize(size);
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.viewers->window());
        QCOMPARE(h.viewers->window()->geometry(), expected);
        QCOMPARE(h.viewers->viewerBookId(), QStringLiteral("B1"));
        QCOMPARE(h.viewers->window()->window()->title(), QStringLiteral("책 제목"));
        awaitTask(h.viewers->closeViewer());
    }

    // The window carries the member's theme, "system" read as the desktop's brightness, and a dark
    // theme gives the window a dark background before its reader paints. The title stays the book's.
    void opensInTheTheme_data()
    {
        QTest::addColumn<QString>("stored"); // "theme_mode"; null when never chosen
        QTest::addColumn<bool>("darkDesktop");
        QTest::addColumn<QString>("theme");
        QTest::newRow("light on a dark desktop") << "light" << true << "light";
        QTest::newRow("dark on a light desktop") << "dark" << false << "dark";
        QTest::newRow("system, light desktop") << "system" << false << "light";
        QTest::newRow("system, dark desktop") << "system" << true << "dark";
        QTest::newRow("never chosen, dark desktop") << QString() << true << "dark";
    }
    void opensInTheTheme()
    {
        QFETCH(QString, stored);
        QFETCH(bool, darkDesktop);
        QFETCH(QString, theme);
        const QPalette before = QGuiApplication::palette();
        // The palette belongs to the whole process, and a failing QCOMPARE returns from the slot
        // early. The guard puts the old palette back on that path too, so later rows and tests do
        // not inherit this one.
        const auto restore = qScopeGuard([before] { QGuiApplication::setPalette(before); });
        QPalette desktop;
        // Background and text are set together so that they agree on the brightness: 0x20 under
        // 0xEE for the dark desktop, 0xF0 under 0x10 for the light one.
        desktop.setColor(QPalette::Window, darkDesktop ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
        desktop.setColor(QPalette::WindowText, darkDesktop ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x10, 0x10, 0x10));
        QGuiApplication::setPalette(desktop);
        ViewerHarness h;
        if (!stored.isNull())
            h.prefs->setThemeMode(stored);
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.viewers->window());
        QCOMPARE(h.viewers->context()->theme, theme);
        QCOMPARE(h.viewers->window()->window()->color(),
                 theme == QStringLiteral("dark") ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
        QCOMPARE(h.viewers->window()->window()->title(), QStringLiteral("책 제목"));
        awaitTask(h.viewers->closeViewer());
    }

    void opensAtTheMainWindowNotAnotherWindow()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // Another top-level window, made and shown before the main one.
        QWindow dialog;
        dialog.setGeometry(QRect(400, 300, 200, 100));
        dialog.show();
        QWindow mainWindow;
        // The delay given here finishes at once, so nothing in this test waits on a timer of the
        // controller. The holder further down gets the same kind of delay.
        shell::MainWindowController controller(*h.prefs, {},
                                               [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        controller.attach(&mainWindow);
        mainWindow.setFramePosition(QPoint(150, 90));
        // A window system may apply a move later than the call, so the position is polled before
        // anything is compared with it.
        QTRY_COMPARE(mainWindow.framePosition(), QPoint(150, 90));
        // If both windows stood at the same place, the final comparison could not tell which of
        // them the viewer had followed.
        QVERIFY(dialog.framePosition() != mainWindow.framePosition());
        h.container.registerRef<shell::MainWindowController>(controller);

        // The holder as the client makes it: no corner given.
        ViewerWebViewStateNotifier::Options options;
        options.delay = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        auto viewers = std::make_unique<ViewerWebViewStateNotifier>(h.container, options);
        awaitTask(viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(viewers->window());
        QCOMPARE(viewers->window()->geometry().topLeft(), mainWindow.framePosition());
        awaitTask(viewers->closeViewer());
        viewers.reset();
    }

    void opensOnThePortOfItsType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("docentCalls");
        QTest::newRow("epub") << int(FileTypeCode::epub) << int(PortKey::reader) << 0;
        QTest::newRow("pdf") << int(FileTypeCode::pdf) << int(PortKey::pdf) << 0;
        QTest::newRow("docent") << int(FileTypeCode::docent) << int(PortKey::docent) << 2;
    }
    void opensOnThePortOfItsType()
    {
        QFETCH(int, type);
        QFETCH(int, port);
        QFETCH(int, docentCalls);
        // The reader's wait before the docent view: here until the page it waits for has loaded.
        ViewerHarness *harness = nullptr;
        // The options need the harness and the harness is built from the options. The lambda
        // therefore captures the pointer by reference, and it is filled in once the harness
        // exists, before the opening that calls the delay.
        ViewerWebViewStateNotifier::Options options;
        options.delay = [&harness](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            // Recording each wait makes the size of the list the number of times the delay was
            // asked for: 0 for epub and pdf, 2 for docent.
            harness->waits.append(wait);
            ViewerWindow *window = harness->viewers->window();
            // Without a window or an address there is no load to wait for, and the call returns at
            // once. Otherwise it resumes on loadFinished, or after five seconds if that signal
            // does not come.
            if (window && !window->currentUrl().isEmpty())
                co_await qCoro(window, &ViewerWindow::loadFinished, std::chrono::seconds(5));
        };
        ViewerHarness h(options);
        harness = &h;
        h.saveBook(QStringLiteral("D1"), FileTypeCode(type));
        awaitTask(h.viewers->openBookViewer(QStringLiteral("D1"), QString(), h.host));
        ViewerWindow *window = h.waitForReader();
        QVERIFY(window);
        const QUrl url = window->currentUrl();
        QCOMPARE(url.port(), h.server->port(PortKey(port)));
        QVERIFY2(url.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("?bookSeq=D1&memSeq=99&type=BOOK")),
                 qPrintable(url.toString()));
        QCOMPARE(h.waits.size(), docentCalls);
        if (docentCalls) {
            // Once as the window is created (before its page exists: nothing to call) and once after
            // the load; the page records the call that reached it, its values JSON-encoded.
            QTRY_COMPARE_WITH_TIMEOUT(h.run(QStringLiteral("window.__calls.length")).toInt(), 1, 10000);
            const QString host = h.run(QStringLiteral("window.__calls[0][1].host")).toString();
            // The page itself comes from the docent port, but the address handed to it points to
            // the book's folder on the local port, so two ports of the same server take part.
            QCOMPARE(host, QStringLiteral("http://127.0.0.1:%1/D1/index.html").arg(h.server->port(PortKey::local)));
            QCOMPARE(h.run(QStringLiteral("window.__calls[0][1].sessionId")).toString(), QStringLiteral("S-1"));
        }
        awaitTask(h.viewers->closeViewer());
    }

    void docentViewValuesAreEncoded()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("D1"), FileTypeCode::docent);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("D1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        // Pasted unencoded between single quotes, this text would close the string and the call,
        // run the assignment and open a new object so that the rest still parses. Encoded, it
        // reaches the page as one string and the global is never created.
        const QString hostile = QStringLiteral("x'});window.__pwned=1;({'a':'");
        awaitTask(h.viewers->loadDocentView(QStringLiteral("D1"), QStringLiteral("99"), hostile));
        // The opening makes docent calls of its own, so the last recorded call is read and not the
        // first.
        QCOMPARE(h.run(QStringLiteral("window.__calls[window.__calls.length - 1][1].sessionId")).toString(), hostile);
        QCOMPARE(h.run(QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
        awaitTask(h.viewers->closeViewer());
    }

    // A server that cannot start ends the opening as a failed window does: no blank window that
    // nothing serves, the overlay down again, and a line in the log.
    void overlay_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withContentCode");
        QTest::addColumn<bool>("serverStarts");
        QTest::addColumn<QStringList>("overlay");
        const QStringList shownAndHidden{QStringLiteral("show"), QStringLiteral("hide")};
        // The list holds only "show" because the overlay is still up when the opening task ends; a
        // successful opening does not take it down by itself.
        QTest::newRow("epub opens") << int(FileTypeCode::epub) << true << true << QStringList{QStringLiteral("show")};
        QTest::newRow("pdf never shows it") << int(FileTypeCode::pdf) << true << true << QStringList{};
        QTest::newRow("epub opening stops: hidden") << int(FileTypeCode::epub) << false << true << shownAndHidden;
        QTest::newRow("server does not start: hidden") << int(FileTypeCode::epub) << true << false << shownAndHidden;
        // A pdf does not raise the overlay, yet the failure path hides it without asking whether
        // it was shown, which leaves a lone "hide".
        QTest::newRow("server does not start, pdf")
            << int(FileTypeCode::pdf) << true << false << QStringList{QStringLiteral("hide")};
    }
    void overlay()
    {
        QFETCH(int, type);
        QFETCH(bool, withContentCode);
        QFETCH(bool, serverStarts);
        QFETCH(QStringList, overlay);
        ViewerHarness h;
        BookModel book = h.saveBook(QStringLiteral("B1"), FileTypeCode(type));
        if (!withContentCode) {
            // The book is saved a second time without its content code, so the opening finds the
            // book but stops before a window stays open.
            book.contentCode.reset();
            h.db().saveBook(book);
        }
        // A reader folder gone: the server refuses to start.
        if (!serverStarts)
            QVERIFY(QDir(h.appDir.filePath(QStringLiteral("story_reader"))).removeRecursively());
        // Capturing has to begin before the opening, which is when the line about the server is
        // logged.
        ConsoleCapture console;
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QCOMPARE(h.overlays.calls, overlay);
        // A window is left only if both conditions hold; either failure alone must leave none.
        QCOMPARE(h.viewers->isAnyOpen(), withContentCode && serverStarts);
        QCOMPARE(console.contains(QStringLiteral("the local content server did not start")), !serverStarts);
        // Nor does the opening go on to the reader's settings.
        if (!serverStarts) {
            // A path with the book's id in it would mean the opening had carried on for this book;
            // requests about other things do not count against it.
            for (const RecordedRequest &request : h.service.requests())
                QVERIFY2(!request.path.contains(QStringLiteral("B1")), qPrintable(request.path));
        }
        awaitTask(h.viewers->closeViewer());
    }

    void openingsRunOneAtATime()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        // A QCoro task starts running when it is called, not when it is awaited, so the second
        // opening is requested here without waiting for the first to finish. Keeping the two apart
        // is left to the holder.
        QCoro::Task<void> first = h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host);
        QCoro::Task<void> second = h.viewers->openBookViewer(QStringLiteral("P1"), QString(), h.host);
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(h.viewers->context()->bookId(), QStringLiteral("P1"));
        // The first window was closed (its close went out) before the second was made: one
        // viewer window is left.
        int viewerWindows = 0;
        // Visibility is checked as well as the marker property, so a viewer window that is closed
        // but not yet destroyed is not counted.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            viewerWindows += window->property("tindralViewer").toBool() && window->isVisible() ? 1 : 0;
        QCOMPARE(viewerWindows, 1);
        // The close request may go to either host, so the two counts are added and must come to
        // exactly one. It is polled because the request can arrive after both tasks have ended.
        QTRY_COMPARE_WITH_TIMEOUT(
            h.service.requests(FakeHost::apis, QStringLiteral("/v3/viewer/pc/B1/close/")).size()
                + h.service.requests(FakeHost::api, QStringLiteral("/v3/viewer/pc/B1/close/")).size(),
            1, 10000);
        awaitTask(h.viewers->closeViewer());
    }

    void oneProfileForEveryWindow()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        // Only the pointer's identity matters later: the second window must carry this very
        // profile, not another one with equal settings.
        auto *profile = h.viewers->window()->window()->property("viewerProfile").value<QQuickWebEngineProfile *>();
        QVERIFY(profile);
        QVERIFY(profile->httpUserAgent().endsWith(QLatin1String(kViewerUserAgentSuffix)));
        // An off-the-record profile would keep cookies and page storage in memory only, and they
        // would be gone with the process.
        QVERIFY(!profile->isOffTheRecord());
        // The slash makes this a test for being inside the folder; without it, a sibling folder
        // whose name merely begins the same way would pass.
        QVERIFY(profile->persistentStoragePath().startsWith(getWebviewDataPath() + QLatin1Char('/')));
        QVERIFY(profile->cachePath().startsWith(getWebviewDataPath() + QLatin1Char('/')));
        QVERIFY(getWebviewDataPath().startsWith(h.appDir.path()));
        // Asked from the page, this shows that the profile's user agent is the one in effect and
        // not just a value set on an object.
        QCOMPARE(h.run(QStringLiteral("navigator.userAgent")).toString(), profile->httpUserAgent());

        awaitTask(h.viewers->openBookViewer(QStringLiteral("P1"), QString(), h.host));
        QVERIFY(h.waitForReader());
        QCOMPARE(h.viewers->window()->window()->property("viewerProfile").value<QQuickWebEngineProfile *>(), profile);
        // The bridge script was added once, so the page has one shim and one channel.
        QCOMPARE(h.run(QStringLiteral("window.__replies.length")).toInt(), 2);
        awaitTask(h.viewers->closeViewer());
        QCOMPARE(getWebKitVersion(), QString::fromLatin1(qWebEngineChromiumVersion()));
    }

    void theDownloadFlowOpensItsBook()
    {
        ViewerHarness h;
        // Nothing in this test calls openBookViewer(); the download flow has to reach the viewer
        // through the container, so the registration comes before the download.
        registerViewer(h.container);
        // Declared ahead of the books so that the folder is removed only after they are destroyed.
        QTemporaryDir packages;
        const FakeBooks books(packages.path());
        answerBookDownloads(h.service, books);
        const auto book = std::find_if(FakeBooks::all().cbegin(), FakeBooks::all().cend(),
                                       [](const FakeBook &candidate) { return candidate.fileTypeCode == 288; });
        // The iterator is dereferenced from here on, so a list without such a book has to end the
        // test first.
        QVERIFY(book != FakeBooks::all().cend());
        answerViewerWindow(h.service, {book->id});
        const library::DownloadItem item = std::make_shared<BookModel>(BookModel::fromJson(book->toJson()));

        // The window is checked straight after this await, so the download task must not finish
        // before the opening has.
        QVERIFY(awaitTask(h.container.read<library::BookDownloadStateNotifier>().download(false, item, h.host)));
        QVERIFY(h.viewers->isAnyOpen());
        QCOMPARE(h.viewers->viewerBookId(), book->id);
        QVERIFY(h.waitForReader());
        QCOMPARE(h.viewers->window()->currentUrl().port(), h.server->port(PortKey::reader));
        QCOMPARE(h.viewers->window()->window()->title(), book->title);
        awaitTask(h.viewers->closeViewer());
    }

    void registeredHolderOpensAndQuitClosesFirst()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        registerViewer(h.container);
        auto *viewers = h.container.find<ViewerWindows>();
        // The container has to hand out the harness's own holder, seen through its interface. A
        // second holder would open windows that h.viewers and waitForReader() know nothing about.
        QCOMPARE(viewers, static_cast<ViewerWindows *>(h.viewers));

        awaitTask(viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(viewers->isAnyOpen());
        QVERIFY(h.waitForReader());

        // Quitting: the main window's close path closes the viewer, and its close requests are
        // out before the path lets the window go.
        QWindow main;
        main.show();
        shell::CloseSequence &close = h.container.read<shell::CloseSequence>();
        close.watch(&main);
        // Starts at -1 so that a finished signal that never came is not mistaken for one that came
        // with no close request sent.
        int closeLogsAtFinish = -1;
        // The requests are counted inside the signal because the order is what is being tested. A
        // count taken after the wait below would also accept a close request sent once the path
        // had already finished.
        connect(&close, &shell::CloseSequence::finished, this, [&] {
            closeLogsAtFinish
                = int(h.service.requests(FakeHost::apis, QStringLiteral("/v3/viewer/pc/B1/close/")).size()
                      + h.service.requests(FakeHost::api, QStringLiteral("/v3/viewer/pc/B1/close/")).size());
        });
        close.requestClose();
        // Polling keeps the event loop turning, which the viewer's close and its network requests
        // need in order to complete.
        QTRY_VERIFY_WITH_TIMEOUT(close.isDone(), 10000);
        QCOMPARE(closeLogsAtFinish, 1);
        // The close path has shut the viewer by now, so this test ends without a closeViewer() of
        // its own.
        QVERIFY(!viewers->isAnyOpen());
    }
};

QTEST_MAIN(tst_viewer_window)

#include "tst_viewer_window.moc"
