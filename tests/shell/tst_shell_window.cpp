/*
 * Runs the application's start-up in-process and checks what comes out of it: the window and its
 * size, the stored preferences, the route, crash reporting, the drawn colours and the way a quit
 * signal closes it. Apart from the title bar test, each test makes a local service, then an
 * AppStartup, holds the splash and only then waits for start(). What a start-up should find in
 * storage is written beforehand through a PrefHelper that is gone by then. The picture checks grab
 * the window and sample its pixels, retrying because themes, pages and overlays change over
 * several frames.
 */
#include "design/design_system.h"
#include "design/overlay/overlay_slot.h"
#include "design/theme/theme.h"
#include "design/theme/theme_mode_notifier.h"
#include "held_splash.h"
#include "platform/crash_reporter.h"
#include "platform/reporting_client.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "shell/startup/app_startup.h"
#include "shell/state/app_flags.h"
#include "shell/state/splash_progress.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "support/http_receiver.h"
#include "support/local_service.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace tindral;
using namespace tindral::shell;

namespace {

// The engine carries the context as a property. A missing one converts to null, so call this only
// after the start-up has set it.
ShellContext *shellOf(AppStartup &startup)
{
    return startup.engine()->property(ShellContext::kEngineProperty).value<ShellContext *>();
}

// Counts colours on a grid of every third pixel both ways, so the result is a lower bound: a 900
// by 700 image gives 300 × 234 = 70200 samples.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// Shares of the picture that differ from its background: text and chrome, not an empty window.
double inkShare(const QImage &image, QRgb background)
{
    // The comparison is exact and includes alpha, so the background has to be opaque, as qRgb
    // makes it.
    int ink = 0;
    int total = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            ++total;
            ink += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    // An image without pixels gives 0.0 / 0, which is NaN and passes neither of the caller's
    // bounds.
    return double(ink) / total;
}

// Every page on show has finished fading in.
bool pagesSettled(QQuickItem *item)
{
    // A hidden item counts as settled and its children are not visited, so a page that is not on
    // show cannot hold up the wait.
    if (!item->isVisible())
        return true;
    // A page without a "settled" property reads as false here and so counts as still fading.
    if (item->objectName() == QLatin1String("routedPage") && !item->property("settled").toBool())
        return false;
    // The recursion ends at items without children, since all_of over an empty list is true.
    const QList<QQuickItem *> children = item->childItems();
    return std::all_of(children.begin(), children.end(), pagesSettled);
}

// Returns the path so that a failed check can name the picture: "main-dark" becomes
// shell-main-dark.png. A rerun overwrites the earlier picture.
QString saveShot(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
    const QString path = QStringLiteral(TINDRAL_SCREENSHOT_DIR "/shell-%1.png").arg(name);
    image.save(path);
    return path;
}

} // namespace

class TestShellWindow : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object, so the variable is set
    // before any window chooses its renderer.
    static void initMain()
    {
        // Offscreen runs draw with the software renderer so grabs work without a GPU.
        qputenv("QT_QUICK_BACKEND", "software");
    }

private:
    // The command line handed to every AppStartup. These are members so that they outlive the
    // start-ups the tests create.
    int m_argc = 1;
    // Seven letters and the closing zero fill the array exactly.
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};

private Q_SLOTS:
    // The real start-up against a private folder: it stores what it should and shows the window.
    void startsAndShowsTheWindow()
    {
        // Declared before the start-up, so it is destroyed after it.
        test::LocalService local;
        AppStartup startup(m_argc, m_argv, EnvFile::parse("SENTRY_ENCRYPTION_KEY=k\n"));
        test::holdSplash(startup.container());
        // The clock counts microseconds. The id checked below carries milliseconds:
        // 1709620200123456 / 1000 gives 1709620200123.
        startup.setClock([] { return qint64(1709620200123456); });
        QVERIFY(QCoro::waitFor(startup.start()));
        QQuickWindow *window = startup.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(900, 700));
        QCOMPARE(window->minimumSize(), QSize(500, 600));

        auto *prefs = startup.container().find<storage::PrefHelper>();
        QVERIFY(prefs);
        QVERIFY(prefs->getUserActId()->startsWith(QStringLiteral("ma2.1709620200123.")));
        QCOMPARE(prefs->getString(storage::prefkeys::appVersion), QStringLiteral(TINDRAL_VERSION));
        QVERIFY(prefs->getString(storage::prefkeys::buildNumber));
        QCOMPARE(startup.container().read<RouteNotifier>().router()->location(), QStringLiteral("/splash"));
        QCOMPARE(shellOf(startup)->buildString(), QStringLiteral(TINDRAL_VERSION));
        // Without a reporter address crash reporting stays off.
        QVERIFY(!platform::crashReporter());
        QVERIFY(!startup.container().find<platform::ReportingClient>());
    }

    void reporterStartsWhenAnAddressIsConfigured()
    {
        test::LocalService local;
        test::HttpReceiver receiver;
        // The answer is in place before the start-up runs, so an early envelope would find it too.
        receiver.reply(QStringLiteral("POST"), QStringLiteral("/api/5/envelope/"), {200, "{}"});
        // The receiver's port is known only at run time, so the address is built here. Its last
        // part, 5, is the project number that returns in the path /api/5/envelope/.
        const QByteArray env = "SENTRY_DSN=http://key@127.0.0.1:" + QByteArray::number(receiver.port()) + "/5\n";
        AppStartup startup(m_argc, m_argv, EnvFile::parse(env));
        test::holdSplash(startup.container());
        QVERIFY(QCoro::waitFor(startup.start()));
        QVERIFY(platform::crashReporter());
        auto *client = startup.container().find<platform::ReportingClient>();
        QVERIFY(client);
        // The environment text names only the address, so this rate and the environment name below
        // are defaults.
        QCOMPARE(client->options().tracesSampleRate, 0.1);
        QCOMPARE(client->options().environment, QStringLiteral("production"));
        platform::crashReporter()->captureMessage(QStringLiteral("hello from the shell"));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count(QStringLiteral("/api/5/envelope/")), 1, 10000);
    }

    void storedSizeIsRestored()
    {
        test::LocalService local;
        {
            // The inner scope ends this helper before the start-up opens the same preferences. The
            // size differs from the 900 by 700 of a start with nothing stored, so a match shows it
            // was read back.
            storage::PrefHelper prefs;
            prefs.init();
            prefs.setMainWindowSize(1024.0, 720.0);
        }
        AppStartup startup(m_argc, m_argv, EnvFile());
        test::holdSplash(startup.container());
        QVERIFY(QCoro::waitFor(startup.start()));
        QCOMPARE(startup.mainWindow()->size(), QSize(1024, 720));
    }

    void titleBarViewLoads()
    {
        Container container;
        QQmlApplicationEngine engine;
        design::installDesignSystem(engine, container);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties reach only objects loaded afterwards, so they are set before load().
        // The 7 comes back in the window title.
        engine.setInitialProperties({{QStringLiteral("windowId"), 7}, {QStringLiteral("extra"), 0}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tindral/Shell/TitleBarView.qml")));
        // A failed load leaves the list empty, so the count is checked before first() is used.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *bar = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(bar);
        QCOMPARE(bar->title(), QStringLiteral("web_view_title_bar 7"));
    }

    // Light and dark grabs of the splash screen and of a screen inside the rail, in the design
    // system's theme, kept in the build folder's screenshots for a person to look at; then the overlay of the
    // loading host drawn over the routed application.
    void screenshots()
    {
        test::LocalService local;
        AppStartup startup(m_argc, m_argv, EnvFile());
        test::holdSplash(startup.container());
        QVERIFY(QCoro::waitFor(startup.start()));
        QQuickWindow *window = startup.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Container &container = startup.container();
        container.read<AppUpdateStatusState>().setValue(AppUpdateStatus::epubReaderUnZip);
        container.read<FileDownloadPercentState>().setValue(42);

        const QRgb light = qRgb(0xFF, 0xFF, 0xFF);
        const QRgb dark = qRgb(0x17, 0x17, 0x17);
        const QRgb splashYellow = qRgb(0xFF, 0xEF, 0x00);
        struct Shot
        {
            const char *name;
            bool darkTheme;
            bool signedIn;
        };
        // The order matters. Signing in is never undone, so the splash shots come first, and
        // main-light comes last because the checks after the loop expect a stored "light" and a
        // white background.
        for (const Shot &shot : {Shot{"splash-light", false, false}, Shot{"splash-dark", true, false},
                                 Shot{"main-dark", true, true}, Shot{"main-light", false, true}}) {
            container.read<design::ThemeModeNotifier>().select(shot.darkTheme ? design::DarkModeType::dark
                                                                              : design::DarkModeType::light);
            if (shot.signedIn) {
                container.read<InitializationState>().setValue(true);
                container.read<LoginState>().setValue(true);
            }
            // The splash screen keeps its brand yellow in both themes.
            const QRgb background = shot.signedIn ? (shot.darkTheme ? dark : light) : splashYellow;
            // The theme's colours move for 200 ms; wait for them to land.
            QTRY_COMPARE_WITH_TIMEOUT(window->grabWindow().pixel(window->width() - 5, 5), background, 10000);
            // The corner pixel can reach its colour while a page is still fading in, so the pages
            // are waited for as well.
            QTRY_VERIFY_WITH_TIMEOUT(pagesSettled(window->contentItem()), 10000);
            const QImage image = window->grabWindow();
            const QString path = saveShot(image, QLatin1String(shot.name));
            QVERIFY2(distinctColours(image) >= 4, qPrintable(path));
            const double ink = inkShare(image, background);
            // At 900 by 700 there are 450 × 350 = 157500 samples, so more than 315 and fewer than
            // 78750 must differ from the background.
            QVERIFY2(ink > 0.002 && ink < 0.5, qPrintable(path + QStringLiteral(" ink %1").arg(ink)));
        }
        QCOMPARE(container.read<RouteNotifier>().router()->location(), QStringLiteral("/main_webview"));
        // The stored choice is what the next start opens with.
        QCOMPARE(container.find<storage::PrefHelper>()->getThemeMode(), QStringLiteral("light"));

        // Showing throws when no view draws the slot: the loading host around the app draws it.
        auto &overlay = container.read<design::OverlaySlot>();
        QCoro::waitFor(overlay.showLoadingOverlay());
        // The page underneath is white, grey value 255, so a corner below 128 shows that the
        // overlay covers it.
        QTRY_VERIFY_WITH_TIMEOUT(qGray(window->grabWindow().pixel(window->width() - 5, 5)) < 0x80, 10000);
        saveShot(window->grabWindow(), QStringLiteral("main-overlay"));
        overlay.hideLoadingOverlay();
        QTRY_COMPARE_WITH_TIMEOUT(window->grabWindow().pixel(window->width() - 5, 5), light, 10000);
    }

    // SIGTERM and SIGINT take the window's close path, steps and all, instead of ending the process
    // where it stands; once the start-up goes, the signals are handled as they were before.
    void quitSignalRunsTheClosePath_data()
    {
        // The column name must match the variable name that QFETCH uses in the test.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void quitSignalRunsTheClosePath()
    {
        QFETCH(int, signal);
        // Passing null as the new action only reads the current handler.
        struct sigaction before = {};
        ::sigaction(signal, nullptr, &before);
        test::LocalService local;
        {
            // The inner scope destroys the start-up before the handler is read again below.
            AppStartup startup(m_argc, m_argv, EnvFile());
            test::holdSplash(startup.container());
            QVERIFY(QCoro::waitFor(startup.start()));
            QQuickWindow *window = startup.mainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            auto &close = startup.container().read<CloseSequence>();
            QStringList ran;
            close.addStep(QStringLiteral("session log"), [&ran]() -> QCoro::Task<void> {
                ran.append(QStringLiteral("session log"));
                co_return;
            });
            // The spy is connected before the signal is raised, so it cannot miss the end of the
            // sequence.
            QSignalSpy finished(&close, &CloseSequence::finished);

            // raise() returns 0 once the signal is delivered, but the window closes later from the
            // event loop, hence the wait.
            QCOMPARE(::raise(signal), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
            QCOMPARE(ran, QStringList{QStringLiteral("session log")});
            QCOMPARE(finished.count(), 1);
        }
        struct sigaction after = {};
        ::sigaction(signal, nullptr, &after);
        // Cast to plain pointers so that QCOMPARE can compare and print them.
        QCOMPARE(reinterpret_cast<void *>(after.sa_handler), reinterpret_cast<void *>(before.sa_handler));
    }

    // The start-up's theme is the stored dark-mode choice, before anything is switched.
    void storedThemeOpensTheWindow()
    {
        test::LocalService local;
        {
            // Scoped so that the helper is gone before the start-up reads the stored choice.
            storage::PrefHelper prefs;
            prefs.init();
            prefs.setThemeMode(QStringLiteral("dark"));
        }
        AppStartup startup(m_argc, m_argv, EnvFile());
        test::holdSplash(startup.container());
        QVERIFY(QCoro::waitFor(startup.start()));
        QQuickWindow *window = startup.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Nothing has called select() here, so the dark theme can only come from storage.
        QVERIFY(startup.container().read<design::Theme>().isDark());
        // Past the splash screen, whose yellow is the same in both themes.
        startup.container().read<InitializationState>().setValue(true);
        QTRY_COMPARE_WITH_TIMEOUT(window->grabWindow().pixel(window->width() - 5, 5), qRgb(0x17, 0x17, 0x17), 10000);
    }
};

QTEST_MAIN(TestShellWindow)
#include "tst_shell_window.moc"
