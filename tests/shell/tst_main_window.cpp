/*
 * Tests the main window's shell from stored text up to live windows. Parsing, clamping,
 * reachability and breakpoints are checked as plain functions over tables of rows. The controller
 * tests then run a real QWindow against a private preference folder, two injected displays and a
 * hand-driven clock, so a frame counts as settled when the test advances that clock. The hot key
 * and close tests use shown windows with real key events and timers, because there the event loop
 * is part of the behaviour. Write counts are compared with a baseline taken after the window has
 * been attached and settled.
 */
#include "shell/state/window_system_state.h"
#include "shell/window/close_sequence.h"
#include "shell/window/display_size_notifier.h"
#include "shell/window/key_util.h"
#include "shell/window/main_window_controller.h"
#include "shell/window/package_info.h"
#include "shell/window/window_geometry.h"
#include "storage/pref_helper.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sqlite3.h>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Side by side with aligned tops: x runs from 0 to 4479, and y from 0 to 1079 on the first but to
// 1439 on the second. The unequal heights let a row tell a per-display check from one against the
// joint rectangle.
const QList<QRect> kTwoDisplays{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};

// Absent text and text that is not a JSON object both come out as an empty object. Comparing
// parsed objects makes a check depend on the numbers and not on their spelling, so 300 matches a
// stored 300.0.
QJsonObject storedJson(const std::optional<QString> &text)
{
    return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
}

// Preferences in a private folder, a manual clock, and a plain window the controller drives.
struct WindowFixture
{
    // The preferences are filled before the controller exists, so it finds them as a new start
    // would. A nullopt leaves its key unwritten.
    WindowFixture(const std::optional<QString> &size, const std::optional<QString> &position)
    {
        prefs.init();
        if (size)
            prefs.saveData(storage::prefkeys::mainWindowSize, *size);
        if (position)
            prefs.saveData(storage::prefkeys::mainWindowPosition, *position);
        // Both outside inputs of the controller are replaced: the display list is fixed, and its
        // waits end when the manual clock is advanced. The wait function holds this, so the
        // fixture has to stay where it was built.
        controller = std::make_unique<MainWindowController>(
            prefs, [] { return kTwoDisplays; },
            [this](std::chrono::milliseconds duration) { return clock.wait(duration); });
    }

    // No wait is left running on a clock that goes.
    ~WindowFixture() { settle(); }

    // Rows written to the preference file so far, each one a committed transaction.
    [[nodiscard]] int writes() { return sqlite3_total_changes(prefs.database().connection().handle()); }
    // Long enough for any frame to have settled.
    void settle()
    {
        // The second advance covers a wait that only begins while the first one is being handled.
        clock.advance(MainWindowController::kSettleDelay);
        clock.advance(MainWindowController::kSettleDelay);
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // window, then the controller, then the clock and preferences the controller uses, and the
    // folder holding the preference file at the end.
    test::TempAppDir dir;
    storage::PrefHelper prefs;
    test::ManualClock clock;
    std::unique_ptr<MainWindowController> controller;
    QWindow window;
};

// Moves and resizes the frame as a drag step does, and returns once the window has reported both.
void dragStep(QWindow &window, const QPoint &position, const QSize &size)
{
    // The spies are in place before the change, because a platform may report it during the call
    // itself. They watch x and width alone, so a step has to change both; one that altered just y
    // or height would wait until the timeout. A timeout leaves this helper, not the calling test.
    QSignalSpy moved(&window, &QWindow::xChanged);
    QSignalSpy resized(&window, &QWindow::widthChanged);
    window.setFramePosition(position);
    window.resize(size);
    QTRY_VERIFY(!moved.isEmpty() && !resized.isEmpty());
}

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data builds the rows, and the slot without
// that ending runs once per row. Rename the two together, and keep the column names equal to those
// fetched.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Parsing and clamping are judged apart. A well-formed size below the minimum survives parsing
    // and is raised afterwards, side by side: 1000 × 300 parses as it is and opens as 1000 × 600.
    void storedSize_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QSizeF>("parsed");
        QTest::addColumn<QSizeF>("opening");
        QTest::newRow("nothing stored") << "" << QSizeF(900, 700) << QSizeF(900, 700);
        QTest::newRow("fractional") << R"({"width": 1200.5, "height": 800})" << QSizeF(1200.5, 800)
                                    << QSizeF(1200.5, 800);
        QTest::newRow("below the minimum")
            << R"({"width": 400.0, "height": 300.0})" << QSizeF(400, 300) << QSizeF(500, 600);
        QTest::newRow("one side below") << R"({"width": 1000.0, "height": 300.0})" << QSizeF(1000, 300)
                                        << QSizeF(1000, 600);
        // From here on the text is refused as a whole and the default of 900 × 700 is taken. A
        // good side is not kept when the other is bad: a width of 1200 without a height gives 900
        // × 700, not 1200 × 700.
        QTest::newRow("not JSON") << "900x700" << QSizeF(900, 700) << QSizeF(900, 700);
        QTest::newRow("number as text") << R"({"width": "1200", "height": 800})" << QSizeF(900, 700)
                                        << QSizeF(900, 700);
        QTest::newRow("missing height") << R"({"width": 1200})" << QSizeF(900, 700) << QSizeF(900, 700);
        // Zero and negative sides count as invalid, not as small. Were they clamped, the zero row
        // would open at 500 × 600 instead of 900 × 700.
        QTest::newRow("negative") << R"({"width": -1200, "height": 800})" << QSizeF(900, 700) << QSizeF(900, 700);
        QTest::newRow("zero") << R"({"width": 0, "height": 0})" << QSizeF(900, 700) << QSizeF(900, 700);
        QTest::newRow("absurd") << R"({"width": 1e12, "height": 800})" << QSizeF(900, 700) << QSizeF(900, 700);
        // Valid JSON, yet not an object, so the numbers in it are not read.
        QTest::newRow("a list") << "[900, 700]" << QSizeF(900, 700) << QSizeF(900, 700);
    }
    void storedSize()
    {
        QFETCH(QString, stored);
        QFETCH(QSizeF, parsed);
        QFETCH(QSizeF, opening);
        // An empty column becomes nullopt, so the parser is handed no text at all in that row.
        const QSizeF size = parseWindowSize(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(size, parsed);
        QCOMPARE(openingWindowSize(size), opening);
    }

    // Unlike a size, a position has no default: bad text yields nullopt, which leaves the choice
    // to the caller. Negative coordinates are accepted here, as a display may lie left of the
    // origin; whether the point can be reached is a separate question.
    void storedPosition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("decimal") << R"({"x": 120.0, "y": 80.0})" << true << QPointF(120, 80);
        QTest::newRow("negative is a position") << R"({"x": -1700.0, "y": 10.0})" << true << QPointF(-1700, 10);
        QTest::newRow("nothing stored") << "" << false << QPointF();
        QTest::newRow("not JSON") << "(1, 2)" << false << QPointF();
        QTest::newRow("missing y") << R"({"x": 1})" << false << QPointF();
        QTest::newRow("text member") << R"({"x": "1", "y": 2})" << false << QPointF();
        QTest::newRow("absurd") << R"({"x": 1e15, "y": 2})" << false << QPointF();
    }
    void storedPosition()
    {
        QFETCH(QString, stored);
        QFETCH(bool, valid);
        QFETCH(QPointF, position);
        const std::optional<QPointF> parsed
            = parseWindowPosition(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        // In rows that are not valid the position column is a filler and is not compared.
        QCOMPARE(parsed.has_value(), valid);
        if (parsed)
            QCOMPARE(*parsed, position);
    }

    // A 900 × 700 frame against a 1920 × 1080 display and a 2560 × 1440 one to its right.
    void reachableOnDisplays_data()
    {
        // The rows turn on how much of the frame's top strip stays on a display. At y 1408 the
        // second display still shows 32 rows of pixels, which is enough; at 1420 it shows 20,
        // which is not. Sideways, x -10 leaves 890 columns and passes, while x -850 and x 4430
        // both leave 50 and fail.
        QTest::addColumn<QPointF>("topLeft");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("inside the first") << QPointF(100, 100) << true;
        QTest::newRow("slightly left of the first") << QPointF(-10, 50) << true;
        QTest::newRow("further than its own width") << QPointF(950, 0) << true;
        // The frame covers x 1500 to 2400, so 420 columns lie on the first display and 480 on the
        // second.
        QTest::newRow("spanning both") << QPointF(1500, 200) << true;
        QTest::newRow("on the taller second only") << QPointF(3000, 1300) << true;
        QTest::newRow("bottom edge of the second") << QPointF(3000, 1408) << true;
        QTest::newRow("title bar below the second") << QPointF(3000, 1420) << false;
        // The second display reaches down to 1440, but it does not help here: the frame spans x
        // 100 to 1000, where the first display ends at 1080 and leaves 10 rows.
        QTest::newRow("title bar below the first") << QPointF(100, 1070) << false;
        QTest::newRow("above the displays") << QPointF(100, -5) << false;
        QTest::newRow("a sliver on the right") << QPointF(4430, 10) << false;
        QTest::newRow("far left") << QPointF(-4500, 0) << false;
        QTest::newRow("mostly off the left") << QPointF(-850, 100) << false;
    }
    void reachableOnDisplays()
    {
        QFETCH(QPointF, topLeft);
        QFETCH(bool, reachable);
        QCOMPARE(isReachableOnDisplays(topLeft, QSizeF(900, 700), kTwoDisplays), reachable);
        // With no displays no position is reachable, including those that pass with the two
        // displays.
        QVERIFY(!isReachableOnDisplays(topLeft, QSizeF(900, 700), {}));
    }

    // A breakpoint starts at its own lower bound: 768 is already TABLET and 1024 already DESKTOP.
    // The 767.5 row guards against rounding the width before the comparison, which would turn it
    // into 768.
    void breakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0.0 << "MOBILE";
        QTest::newRow("767") << 767.0 << "MOBILE";
        QTest::newRow("767.5") << 767.5 << "MOBILE";
        QTest::newRow("768") << 768.0 << "TABLET";
        QTest::newRow("1023") << 1023.0 << "TABLET";
        QTest::newRow("1024") << 1024.0 << "DESKTOP";
        QTest::newRow("2560") << 2560.0 << "DESKTOP";
    }
    void breakpoints()
    {
        QFETCH(double, width);
        QFETCH(QString, name);
        QCOMPARE(breakpointName(width), name);
    }

    // Restore at start: size and reachable position from the preferences, defaults otherwise. The
    // window starts where the window manager put it, (7, 9), and stays there unless a stored
    // position is applied; the displays are the two injected ones, not the test machine's.
    void restore_data()
    {
        // Has to match the point restore() puts the window at before attaching.
        const QPoint placed(7, 9);
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QPoint>("expectedPosition");
        QTest::newRow("both stored") << R"({"width": 1024.0, "height": 768.0})"
                                     << R"({"x": 40.0, "y": 30.0})" << QSize(1024, 768) << QPoint(40, 30);
        QTest::newRow("nothing stored") << ""
                                        << "" << QSize(900, 700) << placed;
        // Size and position are judged independently: an unreadable size falls back to the default
        // while the good position is still applied.
        QTest::newRow("bad size") << "garbage"
                                  << R"({"x": 40.0, "y": 30.0})" << QSize(900, 700) << QPoint(40, 30);
        QTest::newRow("small size") << R"({"width": 300.0, "height": 200.0})"
                                    << "" << QSize(500, 600) << placed;
        // The fraction survives parsing and is rounded when it reaches the window, whose size is
        // in whole pixels: 1200.5 becomes 1201.
        QTest::newRow("fractional size") << R"({"width": 1200.5, "height": 800.0})"
                                         << "" << QSize(1201, 800) << placed;
        QTest::newRow("position on the second display")
            << ""
            << R"({"x": 3000.0, "y": 100.0})" << QSize(900, 700) << QPoint(3000, 100);
        // A reachable position is applied as stored, not pulled to the display's edge at x 0.
        QTest::newRow("position partly left of the first")
            << ""
            << R"({"x": -10.0, "y": 50.0})" << QSize(900, 700) << QPoint(-10, 50);
        // The frame would end at -4000 + 900 = -3100, so no part of it touches a display.
        QTest::newRow("position off the displays") << ""
                                                   << R"({"x": -4000.0, "y": 30.0})" << QSize(900, 700) << placed;
        QTest::newRow("title bar below the displays") << ""
                                                      << R"({"x": 100.0, "y": 1070.0})" << QSize(900, 700) << placed;
        // One unusable member drops the whole position; the valid y of 30 is not applied alone.
        QTest::newRow("bad position") << ""
                                      << R"({"x": null, "y": 30.0})" << QSize(900, 700) << placed;
    }
    void restore()
    {
        QFETCH(QString, size);
        QFETCH(QString, position);
        QFETCH(QSize, expectedSize);
        QFETCH(QPoint, expectedPosition);
        WindowFixture fixture(size.isEmpty() ? std::nullopt : std::optional<QString>(size),
                              position.isEmpty() ? std::nullopt : std::optional<QString>(position));
        // The window is created and placed before attach(), so a row that expects (7, 9) shows
        // that the controller left it alone. It is not shown here, which lets the check below
        // credit attach() with showing it.
        fixture.window.create();
        fixture.window.setFramePosition(QPoint(7, 9));
        fixture.controller->attach(&fixture.window);
        QVERIFY(fixture.window.isVisible());
        QCOMPARE(fixture.window.size(), expectedSize);
        // The minimum is also set on the window itself, so later resizes are held to the same
        // limit as the opening size.
        QCOMPARE(fixture.window.minimumSize(), QSize(500, 600));
        QCOMPARE(fixture.window.framePosition(), expectedPosition);
    }

    void resizeAndMoveAreStored()
    {
        // With nothing stored the window opens 900 wide, between 768 and 1024, hence the TABLET
        // checked below.
        WindowFixture fixture(std::nullopt, std::nullopt);
        fixture.controller->attach(&fixture.window);
        fixture.settle();
        // Connected after the first settle, so changes made while attaching are not counted.
        QSignalSpy breakpoint(fixture.controller.get(), &MainWindowController::breakpointChanged);
        QCOMPARE(fixture.controller->breakpoint(), QStringLiteral("TABLET"));

        dragStep(fixture.window, QPoint(300, 200), QSize(1100, 800));
        // The layout follows at once; the preferences once the frame has settled.
        QCOMPARE(fixture.controller->breakpoint(), QStringLiteral("DESKTOP"));
        // Going from 900 to 1100 crosses 1024 once, but a lower bound keeps the test independent
        // of sizes the platform may report on the way.
        QVERIFY(breakpoint.count() >= 1);
        fixture.settle();
        // Compares the exact text, decimals included, and so pins the stored format. The later
        // checks compare parsed values.
        QCOMPARE(fixture.prefs.getString(storage::prefkeys::mainWindowSize),
                 QStringLiteral("{\"width\": 1100.0, \"height\": 800.0}"));
        QCOMPARE(*fixture.prefs.getMainWindowPosition(), QStringLiteral("{\"x\": 300.0, \"y\": 200.0}"));

        // Dragged off every display, over good positions on the way: the last settled one stays.
        dragStep(fixture.window, QPoint(100, 200), QSize(1000, 800));
        // The clock stands still between the two steps, so (100, 200) never settles although it is
        // reachable. The width goes down to 1000 and back to 1100 because dragStep() needs a
        // change of width in both steps.
        dragStep(fixture.window, QPoint(-3000, 200), QSize(1100, 800));
        fixture.settle();
        // Makes sure the platform really moved the window away. Had it kept the window on a
        // display, the next check would say nothing about refusing unreachable positions.
        QVERIFY(fixture.window.framePosition().x() < -2000);
        QCOMPARE(storedJson(fixture.prefs.getMainWindowPosition()), (QJsonObject{{"x", 300}, {"y", 200}}));

        // The next start reopens where the window was left.
        MainWindowController next(
            fixture.prefs, [] { return kTwoDisplays; },
            [&fixture](std::chrono::milliseconds duration) { return fixture.clock.wait(duration); });
        // Declared after its controller and so destroyed before it, the same order as in the
        // fixture.
        QWindow reopened;
        next.attach(&reopened);
        QCOMPARE(reopened.size(), QSize(1100, 800));
        QCOMPARE(reopened.framePosition(), QPoint(300, 200));
    }

    // A drag sends a move and a resize per step; the preference file is written when it ends.
    void dragWritesTheSettledFrameOnce()
    {
        WindowFixture fixture(std::nullopt, std::nullopt);
        fixture.controller->attach(&fixture.window);
        fixture.settle();
        // Taken after settling, so writes caused by attaching do not count against the drag.
        const int before = fixture.writes();

        QPoint position;
        QSize size;
        // Forty steps at a third of the delay add up to more than 13 settle delays. No write in
        // that time shows that each step starts the wait anew; a wait counted from the first step
        // would have ended during the drag. The last step leaves position (590, 295) and size 1156
        // × 778.
        for (int step = 0; step < 40; ++step) {
            position = QPoint(200 + step * 10, 100 + step * 5);
            size = QSize(1000 + step * 4, 700 + step * 2);
            dragStep(fixture.window, position, size);
            // Never still for a whole settle delay while the drag goes on.
            fixture.clock.advance(MainWindowController::kSettleDelay / 3);
        }
        QCOMPARE(fixture.writes(), before);

        fixture.settle();
        QCOMPARE(fixture.writes(), before + 2); // the size and the position, once each
        QCOMPARE(storedJson(fixture.prefs.getString(storage::prefkeys::mainWindowSize)),
                 (QJsonObject{{"width", size.width()}, {"height", size.height()}}));
        QCOMPARE(storedJson(fixture.prefs.getMainWindowPosition()),
                 (QJsonObject{{"x", position.x()}, {"y", position.y()}}));
        // Another full wait without a change must not write the same frame again.
        fixture.settle();
        QCOMPARE(fixture.writes(), before + 2);
    }

    // Closing (or the controller going) while the frame settles writes it there and then.
    void closingMidSettleWritesTheLastFrame_data()
    {
        QTest::addColumn<bool>("closeWindow"); // else the controller goes
        QTest::newRow("window closed") << true;
        QTest::newRow("controller gone") << false;
    }
    void closingMidSettleWritesTheLastFrame()
    {
        QFETCH(bool, closeWindow);
        WindowFixture fixture(std::nullopt, std::nullopt);
        fixture.controller->attach(&fixture.window);
        fixture.settle();
        const int before = fixture.writes();

        dragStep(fixture.window, QPoint(400, 300), QSize(1200, 900));
        dragStep(fixture.window, QPoint(420, 310), QSize(1210, 910));
        // Half the delay leaves the wait pending, so the frame is known to the controller but not
        // yet in the file.
        fixture.clock.advance(MainWindowController::kSettleDelay / 2);
        QCOMPARE(fixture.writes(), before);
        if (closeWindow)
            fixture.window.close();
        else
            fixture.controller.reset();

        // Checked without advancing the clock or running the event loop: both endings have to
        // write before close() or reset() returns. The preferences belong to the fixture, so they
        // can still be read once the controller is gone.
        QCOMPARE(fixture.writes(), before + 2);
        QCOMPARE(storedJson(fixture.prefs.getString(storage::prefkeys::mainWindowSize)),
                 (QJsonObject{{"width", 1210}, {"height", 910}}));
        QCOMPARE(storedJson(fixture.prefs.getMainWindowPosition()), (QJsonObject{{"x", 420}, {"y", 310}}));
        // Nothing is left to write when the wait ends.
        fixture.settle();
        // In the second row the clock passes the end of the wait with the controller already
        // destroyed.
        QCOMPARE(fixture.writes(), before + 2);
    }

    // The notifier asks for the displays when setDisplaySize() is called. The function captures
    // the list by reference, so the test changes the displays by editing it.
    void displaySize()
    {
        QList<QRect> displays;
        DisplaySizeNotifier notifier([&displays] { return displays; });
        // Until a size is known, no point is within bounds.
        QVERIFY(!notifier.isInDisplayBounds(10, 10));
        notifier.setDisplaySize();
        QVERIFY(!notifier.state());
        displays = kTwoDisplays;
        notifier.setDisplaySize();
        // Widths and heights are both summed, 1920 + 2560 and 1080 + 1440. This is not the joint
        // rectangle, which would be 4480 × 1440.
        QCOMPARE(notifier.state(), QSize(4480, 2520));
        QVERIFY(notifier.isInDisplayBounds(3000, 2000));
        // The bounds reach equally far to the negative side, and the limit itself is outside:
        // -3000 passes, while -4500 and exactly 4480 do not.
        QVERIFY(notifier.isInDisplayBounds(-3000, -2000));
        QVERIFY(!notifier.isInDisplayBounds(-4500, 0));
        QVERIFY(!notifier.isInDisplayBounds(4480, 0));
        // An empty list does not clear a known size; the last one is kept.
        displays.clear();
        notifier.setDisplaySize();
        QCOMPARE(notifier.state(), QSize(4480, 2520));
    }

    // Pins the state before anything has filled it in. The version is unset, the texts are empty,
    // and one flag starts as true, which is easy to lose when the model is changed.
    void windowSystemInfoStartsUninitialised()
    {
        Container container;
        const WindowSystemInfoModel &info = container.read<WindowSystemStateNotifier>().state();
        QCOMPARE(info.isInitialized, false);
        QVERIFY(!info.osVersion);
        QCOMPARE(info.modelName, QString());
        QCOMPARE(info.uuid, QString());
        QCOMPARE(info.isSamsungPop, true);
        QCOMPARE(info.modelNameRaw, QString());
        QCOMPARE(info.manufacture, QString());
    }

    // The third value is added after a plus sign on the internal network and left out elsewhere;
    // the name given first appears in neither text.
    void buildStrings_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("text");
        QTest::newRow("internal network") << true << "2.9.1+112";
        QTest::newRow("outside") << false << "2.9.1";
    }
    void buildStrings()
    {
        QFETCH(bool, internal);
        QFETCH(QString, text);
        QCOMPARE(buildString({QStringLiteral("tindral"), QStringLiteral("2.9.1"), QStringLiteral("112")}, internal),
                 text);
    }

    // Compares by index, so the order of registration is part of the expectation.
    void hotKeyTable()
    {
        KeyUtil keys;
        keys.registerHotKeys();
        const QList<HotKey> registered = keys.registered();
        const QList<std::pair<int, Qt::KeyboardModifiers>> expected{
            {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Q, Qt::ControlModifier},
            {Qt::Key_W, Qt::ControlModifier}, {Qt::Key_D, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier},
            {Qt::Key_M, Qt::ControlModifier}};
        // Has to come before the loop: a mismatch ends the test here, before at() could run past
        // the shorter list.
        QCOMPARE(registered.size(), expected.size());
        QSet<QString> identifiers;
        for (qsizetype i = 0; i < registered.size(); ++i) {
            QCOMPARE(registered.at(i).key, expected.at(i).first);
            QCOMPARE(registered.at(i).modifiers, expected.at(i).second);
            // The pattern asks for a version 4 UUID in lower case without braces: the third group
            // begins with 4 and the fourth with 8, 9, a or b.
            QVERIFY(QRegularExpression(
                        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(registered.at(i).identifier)
                        .hasMatch());
            identifiers.insert(registered.at(i).identifier);
        }
        // The set drops duplicates, so equal sizes mean that no two hot keys share an identifier.
        QCOMPARE(identifiers.size(), registered.size());
        keys.unregisterAll();
        QVERIFY(keys.registered().isEmpty());
    }

    // Being handled and having an effect are separate: Ctrl+D is taken but neither calls back nor
    // quits. Modifiers must match exactly, so an added Shift makes the press unknown, except that
    // the keypad flag is disregarded.
    void hotKeyPresses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("outcome"); // callback:<key>, quit, consumed, ignored
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "callback";
        QTest::newRow("ctrl+f") << int(Qt::Key_F) << int(Qt::ControlModifier) << "callback";
        QTest::newRow("ctrl+w") << int(Qt::Key_W) << int(Qt::ControlModifier) << "callback";
        QTest::newRow("ctrl+q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "quit";
        QTest::newRow("ctrl+d") << int(Qt::Key_D) << int(Qt::ControlModifier) << "consumed";
        QTest::newRow("ctrl+shift+f") << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << "ignored";
        QTest::newRow("plain f") << int(Qt::Key_F) << int(Qt::NoModifier) << "ignored";
        QTest::newRow("keypad ctrl+q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::KeypadModifier) << "quit";
    }
    void hotKeyPresses()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        int quits = 0;
        QList<int> received;
        KeyUtil keys([&quits] { ++quits; });
        keys.setCallback([&received](const HotKey &hotKey) { received.append(hotKey.key); });
        keys.registerHotKeys();

        // Through the window, as the platform delivers it.
        QWindow window;
        // Key events are sent once the window is exposed. The KeyUtil is not told about this
        // window, so the presses must reach it by a route that is not tied to one window.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(received, outcome == QLatin1String("callback") ? QList<int>{key} : QList<int>{});
        QCOMPARE(quits, outcome == QLatin1String("quit") ? 1 : 0);
        // The return value tells whether the press was taken, which is also true for the consumed
        // row. This call acts a second time, so it must follow the checks on received and quits.
        QCOMPARE(keys.handleKeyPress(key, Qt::KeyboardModifiers(modifiers)), outcome != QLatin1String("ignored"));

        keys.unregisterAll();
        received.clear();
        // After unregisterAll() the same press through the window must no longer reach the
        // callback, although the callback itself is still set.
        QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(received.isEmpty());
    }

    void hotKeyWithoutCallbackDoesNothing()
    {
        // Built without a quit function or callback. A registered key still counts as handled, so
        // the result does not depend on someone listening.
        KeyUtil keys;
        keys.registerHotKeys();
        QVERIFY(keys.handleKeyPress(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(keys.handleKeyPress(Qt::Key_Q, Qt::ControlModifier)); // no quit wired: nothing happens
    }

    // Quitting goes through the close path: every step runs, in order, even after a failing one.
    void quitRunsTheCloseSteps()
    {
        QStringList ran;
        CloseSequence sequence;
        sequence.addStep(QStringLiteral("viewer"), [&ran]() -> QCoro::Task<void> {
            // The timer suspends this step for 20 ms, which gives the test time to see the window
            // held open. It also proves the order: a sequence that did not wait would record the
            // next step first.
            QTimer timer;
            timer.start(20);
            co_await timer;
            ran.append(QStringLiteral("viewer"));
        });
        sequence.addStep(QStringLiteral("fails"), [&ran]() -> QCoro::Task<void> {
            ran.append(QStringLiteral("fails"));
            throw std::runtime_error("push failed");
            // Not reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of being delivered through the task.
            co_return;
        });
        sequence.addStep(QStringLiteral("session log"), [&ran]() -> QCoro::Task<void> {
            ran.append(QStringLiteral("session log"));
            co_return;
        });
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Watching ties the sequence to the window, so a close is held back until the steps have
        // run.
        sequence.watch(&window);
        KeyUtil keys([&sequence] { sequence.requestClose(); });
        keys.registerHotKeys();

        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(window.isVisible()); // held open while the steps run
        QVERIFY(sequence.isRunning());
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); // a second request starts nothing new
        QTRY_VERIFY(!window.isVisible());
        // Also shows that the second Ctrl+Q had no effect, since a restarted sequence would have
        // recorded names twice.
        QCOMPARE(ran, (QStringList{"viewer", "fails", "session log"}));
        QVERIFY(sequence.isDone());
    }

    // Steps that end at once (or none at all) close the window on the first request.
    void closePathWithNothingToWaitFor_data()
    {
        QTest::addColumn<bool>("withStep");
        QTest::newRow("no steps") << false;
        QTest::newRow("a step that ends at once") << true;
    }
    void closePathWithNothingToWaitFor()
    {
        QFETCH(bool, withStep);
        int ran = 0;
        CloseSequence sequence;
        if (withStep) {
            sequence.addStep(QStringLiteral("at once"), [&ran]() -> QCoro::Task<void> {
                ++ran;
                co_return;
            });
        }
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        sequence.watch(&window);
        sequence.requestClose();
        // A plain check without waiting: steps that do not suspend must be finished when
        // requestClose() returns. Hiding the window is given time below.
        QVERIFY(sequence.isDone());
        QTRY_VERIFY(!window.isVisible());
        // The count catches a step that is run again when the window finally closes.
        QCOMPARE(ran, withStep ? 1 : 0);
    }

    // The close still ends at the cap; the step that outlived it goes with the sequence, not with
    // the process.
    void hangingCloseStepTimesOut()
    {
        // Declared outside the block because the step's guard writes to it while the sequence is
        // being destroyed at the block's end.
        bool stepGone = false;
        {
            CloseSequence sequence;
            // The figures have to stay in this order: the cap of 100 ms, the test's patience of 10
            // s, the step's timer of 60 s. That way the window can close in time through the cap
            // alone.
            sequence.setTimeout(100);
            sequence.addStep(QStringLiteral("hangs"), [gone = &stepGone]() -> QCoro::Task<void> {
                // Runs when the coroutine's frame is destroyed, finished or not. It keeps its own
                // copy of the pointer in that frame, so it does not depend on the closure still
                // being there.
                const auto mark = qScopeGuard([gone] { *gone = true; });
                QTimer timer;
                timer.start(60000);
                co_await timer;
            });
            QWindow window;
            window.show();
            sequence.watch(&window);
            // Closes the window directly instead of calling requestClose(), so the watched window
            // itself must hold the close back.
            window.close();
            QVERIFY(window.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
            QVERIFY(sequence.isDone());
            // Done does not mean that the step has ended: it is still suspended here, and is
            // destroyed when the sequence leaves the block.
            QVERIFY(!stepGone);
        }
        QVERIFY(stepGone);
    }
};

// Supplies main() and the application object that the windows and timers need. The include after
// it brings in the meta-object code for the class, which is required because Q_OBJECT is used in a
// source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
