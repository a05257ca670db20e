// Where the viewer opens, as every download prepares it before the viewer comes up: a stored
// position stays while it lies on the displays as they are now (the shell's display sizes, which
// the viewer also checks its own moves against, are read afresh first); otherwise the viewer goes
// to a third of the width and height of the screen that shows the main window.
//
// The offscreen platform is given two screens side by side, the larger one not the primary. The
// display list behind the shell's display sizes is scripted, so that it can change between two
// looks as when a screen is plugged in or out.

#include "library/download/book_download_state_notifier.h"
#include "service/http/network_state_notifier.h"
#include "shell/window/display_size_notifier.h"
#include "shell/window/main_window_controller.h"
#include "storage/pref_helper.h"
#include "support/download_fakes.h"

#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using platform::ConnectionKind;

namespace {

// The platform's two screens: the primary one, and a larger one to its right.
constexpr QRect kPrimary{0, 0, 1280, 720};
constexpr QRect kSecond{1280, 0, 1920, 1080};
constexpr auto kScreensConfig = R"({"screens": [
    {"name": "primary", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "second", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";

constexpr int kNoMainWindow = -1;

QCoro::Task<void> noDelay(std::chrono::milliseconds) { co_return; }

} // namespace

class TestViewerWindowPlace : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        static QTemporaryDir dir;
        const QString path = dir.filePath(u"screens.json"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(kScreensConfig) < 0)
            qFatal("cannot write the screens configuration");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens.at(0)->geometry(), kPrimary);
        QCOMPARE(screens.at(1)->geometry(), kSecond);
        QCOMPARE(QGuiApplication::primaryScreen(), screens.at(0));
    }

    void placeFollowsTheDisplaysAndTheMainWindow_data()
    {
        QTest::addColumn<QString>("saved"); // null: nothing stored
        QTest::addColumn<QList<QRect>>("before"); // the displays at the previous look; empty: never looked
        QTest::addColumn<QList<QRect>>("now"); // the displays the platform reports at the download
        QTest::addColumn<int>("mainWindowOn"); // the screen's index, or kNoMainWindow
        QTest::addColumn<QString>("expected");

        const QList<QRect> both{kPrimary, kSecond};
        const QString thirdOfPrimary = u"{\"x\": 426, \"y\": 240}"_s;
        const QString thirdOfSecond = u"{\"x\": 640, \"y\": 360}"_s;
        const QString onSecond = u"{\"x\": 2000, \"y\": 100}"_s;

        QTest::newRow("nothing stored: a third of the main window's screen")
            << QString() << QList<QRect>{} << both << 1 << thirdOfSecond;
        QTest::newRow("main window on the primary screen")
            << QString() << QList<QRect>{} << both << 0 << thirdOfPrimary;
        QTest::newRow("no main window yet: the primary screen")
            << QString() << QList<QRect>{} << both << kNoMainWindow << thirdOfPrimary;
        QTest::newRow("on the displays: kept")
            << u"{\"x\": 10, \"y\": 20}"_s << QList<QRect>{} << both << 1 << u"{\"x\": 10, \"y\": 20}"_s;
        QTest::newRow("left of the displays, within their width: kept")
            << u"{\"x\": -10, \"y\": 5}"_s << QList<QRect>{} << both << 1 << u"{\"x\": -10, \"y\": 5}"_s;
        QTest::newRow("on a display plugged in since the last look: kept")
            << onSecond << QList<QRect>{kPrimary} << both << 1 << onSecond;
        QTest::newRow("on a display gone since the last look: replaced")
            << onSecond << both << QList<QRect>{kPrimary} << 0 << thirdOfPrimary;
        QTest::newRow("no displays reported: the last look stands")
            << onSecond << both << QList<QRect>{} << 1 << onSecond;
        QTest::newRow("beyond the displays")
            << u"{\"x\": 100000, \"y\": 10}"_s << QList<QRect>{} << both << 1 << thirdOfSecond;
        QTest::newRow("not whole numbers")
            << u"{\"x\": 1.5, \"y\": 2}"_s << QList<QRect>{} << both << 1 << thirdOfSecond;
        QTest::newRow("not a position") << u"not json"_s << QList<QRect>{} << both << 1 << thirdOfSecond;
    }

    // Through the download as the flows start it; offline and not stored, it ends there with
    // nothing fetched, so only the place is left to look at.
    void placeFollowsTheDisplaysAndTheMainWindow()
    {
        QFETCH(QString, saved);
        QFETCH(QList<QRect>, before);
        QFETCH(QList<QRect>, now);
        QFETCH(int, mainWindowOn);
        QFETCH(QString, expected);

        Fixture f;
        QList<QRect> displays = before;
        auto &displaySizes
            = f.container.put(std::make_unique<shell::DisplaySizeNotifier>([&displays] { return displays; }));
        if (!before.isEmpty())
            displaySizes.setDisplaySize();
        displays = now;

        QWindow mainWindow;
        std::unique_ptr<shell::MainWindowController> controller;
        if (mainWindowOn != kNoMainWindow) {
            // Placed before it shows: the offscreen platform assigns a window's screen by its geometry.
            const QRect screen = QGuiApplication::screens().at(mainWindowOn)->geometry();
            mainWindow.setGeometry(QRect(screen.topLeft() + QPoint(40, 30), QSize(1000, 640)));
            controller = std::make_unique<shell::MainWindowController>(
                *f.prefs, [&displays] { return displays; }, &noDelay);
            controller->attach(&mainWindow);
            QCOMPARE(mainWindow.screen(), QGuiApplication::screens().at(mainWindowOn));
            f.container.registerRef<shell::MainWindowController>(*controller);
        }
        if (!saved.isNull())
            f.prefs->setViewerWindowPosition(saved);
        f.monitor.change({ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(f.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);

        QVERIFY(!f.run(false, makeBook(f.install(), FileTypeCode::epub)));

        QCOMPARE(f.prefs->getViewerWindowPosition().value_or(u"<none>"_s), expected);
        // The viewer's own checks meet the displays as the download found them.
        QSize summed(0, 0);
        for (const QRect &display : now.isEmpty() ? before : now)
            summed += display.size();
        QVERIFY(displaySizes.state().has_value());
        QCOMPARE(*displaySizes.state(), summed);
        QVERIFY(f.service.requests().isEmpty());
    }
};

QTEST_MAIN(TestViewerWindowPlace)
#include "tst_viewer_window_place.moc"
