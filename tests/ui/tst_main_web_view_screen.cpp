// The "/main_webview" screen over a real main web view (offscreen, the fake service's pages):
// where the back button shows, the page's theme kept in step with the client's, Escape out of a
// full-screen video, the view kept across leaving and coming back, and the screen's own handler.
#include "design/theme/dark_mode_type.h"
#include "design/theme/theme_mode_notifier.h"
#include "shell/state/app_flags.h"
#include "ui/web_view/main_web_view_screen_state.h"
#include "web_view_fixture.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using tindral::ui::webview::MainWebviewScreenState;

namespace {

// A screen as the router shows it: an area in the window, and its state.
struct Screen
{
    explicit Screen(WebViewFixture &f)
        : area(new QQuickItem(f.window->contentItem()))
    {
        area->setSize(QSizeF(640, 480));
        state = std::make_unique<MainWebviewScreenState>(f.container);
        state->setArea(area.get());
        state->appear();
    }
    ~Screen()
    {
        state.reset();
        area.reset();
    }

    std::unique_ptr<QQuickItem> area;
    std::unique_ptr<MainWebviewScreenState> state;
};

QString storedTheme(WebViewFixture &f)
{
    return awaitTask(f.controller->evaluate(QStringLiteral("localStorage.getItem('theme')"))).toString();
}

// What the page's frame receives from Escape, as JSON text of the list of its messages.
const QString kPaused
    = QStringLiteral("[\"{\\\"event\\\":\\\"command\\\",\\\"func\\\":\\\"pauseVideo\\\",\\\"args\\\":\\\"\\\"}\"]");

void prepare(WebViewFixture &f) { f.container.registerRef<ui::webview::WebViewControllerStateNotifier>(*f.controller); }

// A new screen's first build brings the page shown (the home page unless told), which stores no
// theme yet, to the client's theme and reloads it once: wait for that second load before acting
// on the page.
bool settle(WebViewFixture &f, const QString &path = QStringLiteral("/"))
{
    return QTest::qWaitFor([&] { return f.loads(path) >= 2; }, WebViewFixture::kPageTimeoutMs) && f.idle()
        && !storedTheme(f).isEmpty();
}

// Marks the document shown, for keptPage.
void markPage(WebViewFixture &f) { awaitTask(f.controller->evaluate(QStringLiteral("window.__kept = true"))); }

// Whether the marked document is still shown once the work queued so far has run. A theme sync's
// read, its write and the reload after them each answer before the next of these round trips,
// and a reload started keeps the view loading until its new document is in.
bool keptPage(WebViewFixture &f)
{
    for (int trip = 0; trip < 3; ++trip)
        awaitTask(f.controller->evaluate(QStringLiteral("0")));
    return f.idle() && awaitTask(f.controller->evaluate(QStringLiteral("window.__kept === true"))).toBool();
}

} // namespace

class tst_main_web_view_screen : public QObject
{
    Q_OBJECT
public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void backButton_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("feed page") << "/v3/feed" << false << false;
        QTest::newRow("home with a query") << "/?popup_open=y" << false << false;
        QTest::newRow("book page") << "/v3/bookDetail/1" << false << true;
        QTest::newRow("own library") << "/v4/library/7" << false << false;
        QTest::newRow("another library") << "/v4/library/8" << false << true;
        QTest::newRow("unparsable") << "%%" << false << false;
        QTest::newRow("full screen") << "/v3/bookDetail/1" << true << false;
    }
    void backButton()
    {
        QFETCH(QString, path);
        QFETCH(bool, fullScreen);
        QFETCH(bool, shown);
        const QString host = QStringLiteral("https://web.example");
        const QString url = path == u"%%" ? QStringLiteral("http://[::1") : host + path;
        QCOMPARE(ui::webview::backButtonShown(url, host, 7, fullScreen), shown);
    }

    void showsTheViewAndGoesBack()
    {
        WebViewFixture f;
        prepare(f);
        QVERIFY(f.start());
        Screen screen(f);
        QVERIFY(settle(f));
        QCOMPARE(f.controller->view()->parentItem(), screen.area.get());
        QVERIFY(f.controller->view()->isVisible());
        QCOMPARE(f.controller->view()->width(), 640.0);
        QVERIFY(!screen.state->isBackButtonShown());

        QVERIFY(f.open(f.web(QStringLiteral("/v3/bookDetail/1")), QStringLiteral("/v3/bookDetail/1")));
        QTRY_VERIFY(screen.state->isBackButtonShown());
        const int homeLoads = f.loads(QStringLiteral("/"));
        screen.state->back();
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, WebViewFixture::kPageTimeoutMs);
        QTRY_VERIFY(!screen.state->isBackButtonShown());
    }

    void leavingKeepsThePage()
    {
        WebViewFixture f;
        prepare(f);
        QVERIFY(f.start());
        const QString path = QStringLiteral("/v3/bookDetail/5");
        QVERIFY(f.open(f.web(path), path));
        {
            Screen screen(f);
            QCOMPARE(f.controller->view()->parentItem(), screen.area.get());
            // The first screen brings the page to the client's theme with one reload; a screen
            // shown again finds it there and leaves the page alone.
            QVERIFY(settle(f, path));
        }
        const int loads = f.loads(path);
        QCOMPARE(f.controller->view()->parentItem(), f.window->contentItem());
        QVERIFY(!f.controller->view()->isVisible());
        markPage(f);
        Screen again(f);
        QCOMPARE(f.controller->view()->parentItem(), again.area.get());
        QVERIFY(keptPage(f));
        QCOMPARE(f.loads(path), loads);
        QVERIFY(f.controller->currentUrl().path().endsWith(path));
    }

    void themeFollowsTheSetting()
    {
        WebViewFixture f;
        prepare(f);
        QVERIFY(f.start());
        auto &mode = f.container.read<design::ThemeModeNotifier>();
        mode.select(design::DarkModeType::dark);
        const int homeLoads = f.loads(QStringLiteral("/"));
        Screen screen(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, WebViewFixture::kPageTimeoutMs);
        QVERIFY(f.idle());
        QCOMPARE(storedTheme(f), QStringLiteral("dark"));

        // The same setting again: nothing to write, no reload.
        markPage(f);
        mode.select(design::DarkModeType::dark);
        awaitTask(screen.state->syncTheme());
        QVERIFY(keptPage(f));
        QCOMPARE(f.loads(QStringLiteral("/")), homeLoads + 1);

        mode.select(design::DarkModeType::light);
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 2, WebViewFixture::kPageTimeoutMs);
        QVERIFY(f.idle());
        QCOMPARE(storedTheme(f), QStringLiteral("light"));
    }

    void themeFollowsTheSystemAppearance()
    {
        WebViewFixture f;
        prepare(f);
        QVERIFY(f.start());
        f.container.read<design::ThemeModeNotifier>().select(design::DarkModeType::system);
        Screen screen(f);
        QTRY_VERIFY_WITH_TIMEOUT(!storedTheme(f).isEmpty(), WebViewFixture::kPageTimeoutMs);
        QVERIFY(f.idle());
        const QString before = storedTheme(f);
        const int loads = f.loads(QStringLiteral("/"));

        const QPalette original = QGuiApplication::palette();
        QPalette flipped = original;
        const bool wasDark = before == u"dark";
        flipped.setColor(QPalette::Window, wasDark ? QColor(Qt::white) : QColor(20, 20, 20));
        flipped.setColor(QPalette::WindowText, wasDark ? QColor(Qt::black) : QColor(Qt::white));
        QGuiApplication::setPalette(flipped);
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), loads + 1, WebViewFixture::kPageTimeoutMs);
        QVERIFY(f.idle());
        QCOMPARE(storedTheme(f), wasDark ? QStringLiteral("light") : QStringLiteral("dark"));
        QGuiApplication::setPalette(original);
    }

    // A sync due before the first page has finished runs once that page finishes, instead of
    // leaving the page on the other theme for the whole run.
    void syncDueBeforeTheFirstPageRunsAfterIt()
    {
        WebViewFixture f;
        prepare(f);
        f.container.read<design::ThemeModeNotifier>().select(design::DarkModeType::dark);
        awaitTask(f.controller->initialize());
        Screen screen(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.loads(QStringLiteral("/")) >= 2, WebViewFixture::kPageTimeoutMs);
        QVERIFY(f.idle());
        QCOMPARE(storedTheme(f), QStringLiteral("dark"));
    }

    void escape_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("full-screen video") << true;
        QTest::newRow("ordinary page") << false;
    }
    void escape()
    {
        QFETCH(bool, video);
        WebViewFixture f;
        prepare(f);
        QVERIFY(f.start());
        Screen screen(f);
        QVERIFY(settle(f));
        auto &fullScreen = f.container.read<shell::FullScreenState>();
        fullScreen.setValue(true);
        if (video) {
            awaitTask(f.controller->evaluate(QStringLiteral(
                "window.__got = [];"
                "var box = document.createElement('div'); box.className = 'video-box';"
                "var blk = document.createElement('div'); blk.className = 'fullscreen-blk isPlaying';"
                "box.appendChild(blk); document.body.appendChild(box);"
                "var frame = document.createElement('iframe');"
                "frame.srcdoc = \"<script>addEventListener('message', e => parent.__got.push(e.data))</script>\";"
                "document.body.appendChild(frame); 1")));
            QTRY_VERIFY(awaitTask(f.controller->evaluate(QStringLiteral(
                                      "document.querySelector('iframe').contentDocument.readyState === 'complete'")))
                            .toBool());
        }
        QVERIFY(screen.state->onHotKey(Qt::Key_Escape));
        QVERIFY(!fullScreen.value());
        QVERIFY(!screen.state->onHotKey(Qt::Key_A));
        if (video) {
            QTRY_COMPARE(awaitTask(f.controller->evaluate(QStringLiteral("JSON.stringify(window.__got)"))).toString(),
                         kPaused);
            QVERIFY(!awaitTask(f.controller->evaluate(QStringLiteral(
                                   "document.querySelector('.fullscreen-blk').classList.contains('isPlaying')")))
                         .toBool());
        }
    }

    void theScreensHandlerTakesTheMessagesWhileItLives()
    {
        WebViewFixture f;
        prepare(f);
        RecordingMessageHandler root;
        f.controller->attachHandler(&root);
        QVERIFY(f.start());
        const QString post = QStringLiteral(
            "window.tindralChannel.postMessage(JSON.stringify({function: 'webviewClose', parameter: {}}))");
        {
            Screen screen(f);
            QVERIFY(screen.state->handler());
            // A post during the first screen's theme reload would be lost with its page.
            QVERIFY(settle(f));
            const int homeLoads = f.loads(QStringLiteral("/"));
            awaitTask(f.controller->evaluate(post));
            // The screen's handler answers by opening the home page again: that load shows where
            // the message went.
            QTRY_VERIFY_WITH_TIMEOUT(f.loads(QStringLiteral("/")) > homeLoads, WebViewFixture::kPageTimeoutMs);
            QCOMPARE(root.messages.size(), 0);
            QVERIFY(f.idle());
        }
        QCOMPARE(f.controller->view()->parentItem(), f.window->contentItem());
        awaitTask(f.controller->evaluate(post));
        QTRY_COMPARE_WITH_TIMEOUT(root.messages.size(), 1, 15000);
    }
};

QTEST_MAIN(tst_main_web_view_screen)

#include "tst_main_web_view_screen.moc"
