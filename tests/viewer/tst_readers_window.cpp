// The window frame every built reader shares, used as the member uses it, with the client's page
// handlers answering: full screen (and the client's Escape key that ends it) with its tracking
// event, the window's opacity, the toolbar's auto-hide and its pin, close with the reading
// position, and the window's focus, state, size and place.

#include "readers/reader_books.h"
#include "readers/reader_run.h"
#include "shell/window/display_size_notifier.h"
#include "shell/window/key_util.h"
#include "viewer/listener/viewer_web_view_listener_util.h"
#include "viewer/reports/viewer_log_util.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kToolbarFaded = "getComputedStyle(document.getElementById('toolbar')).opacity === '0'";
constexpr auto kToolbarShown = "!document.getElementById('toolbar').classList.contains('faded')"
                               " && getComputedStyle(document.getElementById('toolbar')).opacity === '1'";
// The page notes where the pointer last moved, after the frame has seen the same move.
constexpr auto kNotePointer
    = "document.addEventListener('mousemove', function (e) { window.__pointerY = e.clientY; });";

// Gives the client's page handlers to the harness, one 1920 × 1080 display, and the client's hot
// keys (Escape) as the running client installs them.
void wireClient(ReaderRun &r)
{
    installReaderPageListener(*r.h.viewers, r.h.container);
    r.h.container.put(std::make_unique<shell::DisplaySizeNotifier>([] { return QList<QRect>{{0, 0, 1920, 1080}}; }));
    r.h.container.read<shell::KeyUtil>().registerHotKeys();
}

// The three-page PDF book open in the built PDF reader, shown at its first page.
bool openPdf(ReaderRun &r)
{
    wireClient(r);
    r.h.saveBook(u"P1"_s, FileTypeCode::pdf);
    writeThreePagePdf(r.h.appDir.path() + u"/books/pdf/P1.pdf"_s);
    awaitTask(r.h.viewers->openBookViewer(u"P1"_s, QString(), r.h.host));
    return r.waitFor(u"ready"_s) && r.waitFor(u"relocated"_s);
}

// The docent book D1 open in the built spin-off reader.
bool openDocent(ReaderRun &r)
{
    wireClient(r);
    r.h.saveBook(u"D1"_s, FileTypeCode::docentBook);
    writeDocentPage(r.booksFolder(u"epub"_s, u"D1"_s));
    awaitTask(r.h.viewers->openBookViewer(u"D1"_s, QString(), r.h.host));
    // The docent page, of another origin, has loaded into its frame.
    return r.waitFor(u"ready"_s)
        && r.waitUntil(u"performance.getEntriesByType('resource').some(function (e) {"
                       " return e.initiatorType === 'iframe' && /\\/D1\\/index\\.html$/.test(e.name); })"_s);
}

ViewerWebviewListenerUtil *listenerOf(ReaderRun &r)
{
    const std::shared_ptr<ViewerWindowContext> context = r.h.viewers->context();
    return context ? dynamic_cast<ViewerWebviewListenerUtil *>(context->listener.get()) : nullptr;
}

QQuickWindow *nativeWindow(ReaderRun &r)
{
    ViewerWindow *window = r.h.viewers->window();
    return window ? window->window() : nullptr;
}

// Moves the pointer inside the page and waits until the page has seen it.
bool movePointer(ReaderRun &r, QPoint at)
{
    QQuickWindow *native = nativeWindow(r);
    if (!native)
        return false;
    // The first move only brings the pointer into the window.
    QTest::mouseMove(native, at + QPoint(1, 1));
    QTest::mouseMove(native, at);
    return r.waitUntil(u"window.__pointerY === %1"_s.arg(at.y()));
}

int trackingEventsNamed(FakeService &service, const QByteArray &key)
{
    int count = 0;
    for (const RecordedRequest &request : service.requests(FakeHost::userAct, u"/"_s)) {
        if (request.body.contains(key) || request.rawQuery.contains(QLatin1String(key)))
            ++count;
    }
    return count;
}

} // namespace

class tst_readers_window : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void fullScreenTogglesAndTheEscapeKeyEndsIt()
    {
        ReaderRun r;
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        QQuickWindow *native = nativeWindow(r);
        ViewerWebviewListenerUtil *listener = listenerOf(r);
        QVERIFY(listener);
        QVERIFY(!(native->windowStates() & Qt::WindowFullScreen));

        const qsizetype from = r.count();
        QVERIFY(r.click(u"fullscreen"_s));
        QVERIFY(r.waitFor(u"toggleFullScreen"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(native->windowStates() & Qt::WindowFullScreen, 10000);
        QVERIFY(listener->isFullScreen());
        // The control's tracking event, recorded for the book group.
        const std::optional<SentMessage> tracked = r.waitFor(u"ma"_s, from);
        QVERIFY(tracked);
        QCOMPARE(tracked->object().value(u"key").toString(), u"full_screen"_s);
        QTRY_COMPARE_WITH_TIMEOUT(trackingEventsNamed(r.h.service, "full_screen"), 1, 10000);

        // The client's own key ends it; the page needs no key of its own for that.
        QTest::keyClick(native, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!(native->windowStates() & Qt::WindowFullScreen), 10000);
        QVERIFY(!listener->isFullScreen());
        QCOMPARE(r.names().count(u"toggleFullScreen"_s), 1);
    }

    void opacityIsAppliedAndKept()
    {
        ReaderRun r;
        r.h.prefs->setViewerOpacity(40);
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        QQuickWindow *native = nativeWindow(r);
        // The control starts at the stored value, which "ready" applied to the window.
        QCOMPARE(r.h.run(u"document.getElementById('opacity').value"_s).toString(), u"40"_s);
        QTRY_COMPARE_WITH_TIMEOUT(native->opacity(), 0.4, 10000);

        // The middle of 20–100.
        const qsizetype from = r.count();
        QVERIFY(r.click(u"opacity"_s));
        const std::optional<SentMessage> sent = r.waitFor(u"opacity"_s, from);
        QVERIFY2(sent, qPrintable(r.names().join(u',')));
        QCOMPARE(sent->body.toString(), u"60"_s);
        QTRY_COMPARE_WITH_TIMEOUT(native->opacity(), 0.6, 10000);
        QCOMPARE(r.h.prefs->getViewerOpacity(), std::optional<double>(60));
    }

    // Auto-hide is the default; the pin keeps the toolbar shown, for this book, and back.
    void toolbarAutoHideAndPin_data()
    {
        QTest::addColumn<bool>("pinnedBefore");
        QTest::newRow("nothing stored: hidden while the pointer is away, then pinned") << false;
        QTest::newRow("pinned before: shown, then unpinned") << true;
    }
    void toolbarAutoHideAndPin()
    {
        QFETCH(bool, pinnedBefore);
        ReaderRun r;
        if (pinnedBefore) {
            ViewerSettingModel pinned;
            pinned.bookId = u"P1"_s;
            pinned.episodeUuid = QString();
            pinned.hideTaskbar = false;
            r.h.db().saveViewerSetting(pinned);
        }
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        r.h.run(QLatin1String(kNotePointer));
        QQuickWindow *native = nativeWindow(r);
        const QPoint away(native->width() / 2, 20);
        const QPoint nearBottom(native->width() / 2, native->height() - 10);
        const auto storedHide
            = [&r] { return r.h.db().getViewerSetting(u"P1"_s).value_or(ViewerSettingModel{}).hideTaskbar; };
        QCOMPARE(storedHide(), std::optional<bool>(!pinnedBefore));
        // No stored opacity: the control starts fully opaque.
        QCOMPARE(r.h.run(u"document.getElementById('opacity').value"_s).toString(), u"100"_s);
        QCOMPARE(r.h.run(u"document.getElementById('toolbar-pin').getAttribute('aria-pressed')"_s).toString(),
                 pinnedBefore ? u"true"_s : u"false"_s);

        QVERIFY(movePointer(r, away));
        if (pinnedBefore) {
            QVERIFY(r.h.run(QLatin1String(kToolbarShown)).toBool());
        } else {
            QVERIFY(r.waitUntil(QLatin1String(kToolbarFaded)));
            r.screenshot(u"frame-toolbar-hidden"_s);
            // Near the bottom it comes back.
            QVERIFY(movePointer(r, nearBottom));
            QVERIFY(r.waitUntil(QLatin1String(kToolbarShown)));
            r.screenshot(u"frame-toolbar-shown"_s);
        }

        const qsizetype from = r.count();
        QVERIFY(r.click(u"toolbar-pin"_s));
        const std::optional<SentMessage> sent = r.waitFor(u"hideTaskbar"_s, from);
        QVERIFY(sent);
        QCOMPARE(sent->body.toString(), pinnedBefore ? u"true"_s : u"false"_s);
        QTRY_COMPARE_WITH_TIMEOUT(storedHide(), std::optional<bool>(pinnedBefore), 10000);

        QVERIFY(movePointer(r, away));
        if (pinnedBefore) {
            QVERIFY(r.waitUntil(QLatin1String(kToolbarFaded)));
            // Faded, the toolbar still takes a click at its place.
            const qsizetype before = r.count();
            QVERIFY(r.click(u"next"_s));
            const std::optional<SentMessage> moved = r.waitFor(u"relocated"_s, before);
            QVERIFY(moved);
            QCOMPARE(moved->object().value(u"location").toString(), u"2"_s);
        } else {
            QVERIFY(r.h.run(QLatin1String(kToolbarShown)).toBool());
        }
    }

    // The keyboard moving into a hidden toolbar shows it.
    void toolbarComesBackForTheKeyboard()
    {
        ReaderRun r;
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        r.h.run(QLatin1String(kNotePointer));
        QQuickWindow *native = nativeWindow(r);
        // The member clicks into the page, away from the toolbar, then moves on by the keyboard.
        native->requestActivate();
        const QPoint page(native->width() / 2, native->height() / 3);
        QVERIFY(movePointer(r, page));
        QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, page);
        QVERIFY(r.waitUntil(u"document.hasFocus()"_s));
        QVERIFY(r.waitUntil(QLatin1String(kToolbarFaded)));
        QTest::keyClick(native, Qt::Key_Tab);
        QVERIFY(r.waitUntil(u"document.getElementById('toolbar').contains(document.activeElement)"_s));
        QVERIFY(r.waitUntil(QLatin1String(kToolbarShown)));
    }

    void closeSendsThePositionAndCloses_data()
    {
        QTest::addColumn<bool>("docent");
        QTest::newRow("PDF book: its page goes to the service") << false;
        QTest::newRow("docent book: no position, its keys its own") << true;
    }
    void closeSendsThePositionAndCloses()
    {
        QFETCH(bool, docent);
        ReaderRun r;
        const QString bookId = docent ? u"D1"_s : u"P1"_s;
        const QString historyPath = u"/v3/viewer/history/"_s + bookId;
        r.h.service.on(FakeHost::api, "POST", historyPath, FakeReply::json(QJsonObject{{u"RESP_CD"_s, u"0000"_s}}));
        const auto posted = [&r, &historyPath] {
            QList<RecordedRequest> found;
            for (const RecordedRequest &request : r.h.service.requests(FakeHost::api, historyPath)) {
                if (request.method == "POST")
                    found.append(request);
            }
            return found;
        };
        // A space pressed in the page: does the page take it for paging?
        const QString spacePages = u"(function () { var e = new KeyboardEvent('keydown', {key: ' ', cancelable: true});"
                                   " document.dispatchEvent(e); return e.defaultPrevented; })()"_s;
        if (docent) {
            QVERIFY2(openDocent(r), qPrintable(r.names().join(u',')));
            QVERIFY(!r.h.run(spacePages).toBool());
        } else {
            // Space pages the book here: to page 2.
            QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
            const qsizetype before = r.count();
            QVERIFY(r.h.run(spacePages).toBool());
            const auto atPageTwo = [](const QJsonObject &body) { return body.value(u"location") == u"2"_s; };
            QVERIFY(r.waitFor(u"relocated"_s, before, atPageTwo));
        }

        const qsizetype from = r.count();
        QVERIFY(r.click(u"close"_s));
        QVERIFY(r.waitFor(u"closeWindow"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(!r.h.viewers->isAnyOpen(), 10000);
        if (docent) {
            QVERIFY(!r.names().contains(u"setHistory"_s));
            QVERIFY(posted().isEmpty());
            return;
        }
        const std::optional<SentMessage> history = r.waitFor(u"setHistory"_s, from);
        QVERIFY(history);
        QVERIFY2(history->body.isObject(), "the client reads it only as an object");
        QTRY_COMPARE_WITH_TIMEOUT(posted().size(), 1, 10000);
        const QJsonObject sent = QJsonDocument::fromJson(posted().at(0).body).object();
        QCOMPARE(sent.value(u"location").toString(), u"2"_s);
        QVERIFY(sent.value(u"updated_at").toDouble() > 1700000000);
    }

    // On the docent reader, whose book page is a frame of another origin: a click into that frame
    // keeps the focus in the page, and the window losing the focus from there (no event reaches
    // this page then) is still seen.
    void windowFocusReachesTheReadingLog()
    {
        ReaderRun r;
        QVERIFY2(openDocent(r), qPrintable(r.names().join(u',')));
        QQuickWindow *native = nativeWindow(r);
        ViewerLogUtil &log = r.h.container.read<ViewerLogUtil>();

        // The viewer opens with the focus in its page; another window takes it.
        QVERIFY(r.waitUntil(u"document.hasFocus()"_s));
        QWindow other;
        other.resize(200, 200);
        other.show();
        qsizetype from = r.count();
        other.requestActivate();
        QVERIFY(r.waitFor(u"onWindowUnfocus"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(log.isBackground, 10000);

        // The member clicks into the window.
        from = r.count();
        native->requestActivate();
        QVERIFY(r.click(u"status"_s));
        QVERIFY(r.waitFor(u"onWindowFocus"_s, from));
        QVERIFY(r.waitFor(u"window.focus"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(!log.isBackground, 10000);

        // A click into the docent frame, then a move the page reports: no loss of focus between.
        from = r.count();
        QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, QPoint(native->width() / 2, native->height() / 3));
        QVERIFY(r.waitUntil(u"document.activeElement === document.getElementById('docent')"_s));
        native->setPosition(native->x() + 10, native->y());
        QVERIFY(r.waitFor(u"getWindowPosition"_s, from));
        QCOMPARE(r.names().mid(from).count(u"onWindowUnfocus"_s), 0);
        QVERIFY(!log.isBackground);

        // Another window takes the focus again.
        from = r.count();
        other.requestActivate();
        QVERIFY(r.waitFor(u"onWindowUnfocus"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(log.isBackground, 10000);

        from = r.count();
        native->requestActivate();
        QVERIFY(r.waitFor(u"onWindowFocus"_s, from));
        QTRY_VERIFY_WITH_TIMEOUT(!log.isBackground, 10000);
    }

    // The client's "focus the web view" gives the page the keys, not only the window the focus.
    void focusingTheViewHandsThePageTheKeys()
    {
        ReaderRun r;
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        QQuickWindow *native = nativeWindow(r);
        // Something else in the window holds the keys, as after the window was activated.
        QQuickItem elsewhere(native->contentItem());
        elsewhere.forceActiveFocus();
        QVERIFY(elsewhere.hasActiveFocus());
        r.h.viewers->focusWebview();
        const qsizetype from = r.count();
        QTest::keyClick(native, Qt::Key_PageDown);
        QVERIFY2(r.waitFor(u"relocated"_s, from,
                           [](const QJsonObject &body) { return body.value(u"location").toString() == u"2"_s; }),
                 qPrintable(r.names().mid(from).join(u',')));
    }

    void windowSizeAndPlaceAreKept()
    {
        ReaderRun r;
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        QQuickWindow *native = nativeWindow(r);
        // Where the window opened: the main window's corner, as the window itself has it.
        QTRY_COMPARE_WITH_TIMEOUT(r.h.prefs->getViewerWindowPosition().value_or(QString()),
                                  u"{\"x\":%1,\"y\":%2}"_s.arg(native->x()).arg(native->y()), 10000);

        native->resize(900, 640);
        QTRY_COMPARE_WITH_TIMEOUT(r.h.prefs->getWebviewSize().value_or(QString()), u"{\"width\":900,\"height\":640}"_s,
                                  10000);

        native->setPosition(150, 120);
        QTRY_COMPARE_WITH_TIMEOUT(r.h.prefs->getViewerWindowPosition().value_or(QString()), u"{\"x\":150,\"y\":120}"_s,
                                  10000);

        // Filling the screen is a state, not a size to open the next window at.
        qsizetype from = r.count();
        native->showMaximized();
        QVERIFY2(r.waitFor(u"onWindowMaximize"_s, from), qPrintable(r.names().mid(from).join(u',')));
        from = r.count();
        native->showNormal();
        QVERIFY2(r.waitFor(u"onWindowRestore"_s, from), qPrintable(r.names().mid(from).join(u',')));
        QVERIFY(r.waitFor(u"resize"_s, from));
        QCOMPARE(r.h.prefs->getWebviewSize().value_or(QString()), u"{\"width\":900,\"height\":640}"_s);
        QCOMPARE(r.h.prefs->getViewerWindowPosition().value_or(QString()), u"{\"x\":150,\"y\":120}"_s);
    }

    // The offscreen platform keeps a hidden window's page visible, so the page's visibility is
    // set here as the platform would set it on minimising.
    void minimisedAndRestored()
    {
        ReaderRun r;
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        const auto setVisibility = [&r](const char *state) {
            r.h.run(u"Object.defineProperty(document, 'visibilityState', {value: '%1', configurable: true});"
                    " document.dispatchEvent(new Event('visibilitychange'));"_s.arg(QLatin1String(state)));
        };
        const qsizetype from = r.count();
        setVisibility("hidden");
        QVERIFY(r.waitFor(u"onWindowMinimize"_s, from));
        setVisibility("visible");
        QVERIFY(r.waitFor(u"onWindowRestore"_s, from));
        QCOMPARE(r.names().mid(from).count(u"onWindowMinimize"_s), 1);
    }

    // A reader page whose own file fails to load starts again once; a file still missing then is
    // left at that, not reloaded for ever.
    void aFileThatFailsToLoadStartsThePageAgainOnce_data()
    {
        QTest::addColumn<bool>("fileMissing");
        QTest::newRow("every file there: loaded once") << false;
        QTest::newRow("a stylesheet missing: started again, then left") << true;
    }

    void aFileThatFailsToLoadStartsThePageAgainOnce()
    {
        QFETCH(bool, fileMissing);
        ReaderRun r;
        if (fileMissing)
            QVERIFY(QFile::remove(r.h.appDir.path() + u"/pspdf_reader/common/ui.css"_s));
        QVERIFY2(openPdf(r), qPrintable(r.names().join(u',')));
        const QString navigation = u"performance.getEntriesByType('navigation')[0].type"_s;
        const QString startedAgain
            = u"sessionStorage.getItem('tindral-reload:' + location.pathname + location.search) === '1'"_s;
        if (fileMissing) {
            QVERIFY(r.waitUntil(navigation + u" === 'reload' && document.readyState === 'complete'"_s));
            QVERIFY(r.h.run(startedAgain).toBool());
        } else {
            QVERIFY(r.waitUntil(u"document.readyState === 'complete'"_s));
            QCOMPARE(r.h.run(navigation).toString(), u"navigate"_s);
            QVERIFY(!r.h.run(startedAgain).toBool());
        }
    }
};

QTEST_MAIN(tst_readers_window)

#include "tst_readers_window.moc"
