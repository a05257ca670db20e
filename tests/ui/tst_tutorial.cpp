// The shelf tutorial on a manual clock: the picture, frame and bubbles of every step and the
// waits between them, the ways out (and the ones that must not close it), clicks that arrive
// twice before the view drops their button, a wait that ends after the dialog has gone, and the
// speech bubble's outline.

#include "dialog_render_fixture.h"
#include "support/manual_clock.h"
#include "ui/dialogs/list_dialogs.h"
#include "ui/dialogs/tutorial_sequence.h"

#include <QCoroTask>
#include <QPointer>

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

const QSize kWide(1280, 800);
const QSize kSmallest(500, 600);

// The dialog on a manual clock in a rendered window.
struct TutorialFixture
{
    // The theme is set before the window shows, so the dialog is built in it. A QVERIFY in here
    // would just leave the constructor and the test would run on, so the outcome goes into ok for
    // each test to check.
    explicit TutorialFixture(QSize window = kWide, bool dark = false)
    {
        r.setDark(dark);
        ok = r.show(window);
        // The dialog takes its delays from this callable, so its waits end when a test advances
        // the clock and not with real time. The callable keeps this, which ties the fixture to its
        // address: it must not be copied or moved.
        shown.emplace(showTutorialModal(r.host(), [this](std::chrono::milliseconds d) { return clock.wait(d); }));
        QCoreApplication::processEvents();
    }

    // Goes through the modal's QML property, so it gives null when the modal is not in the window.
    // The pointer is borrowed from the dialog and dangles once that has gone; hold it in a
    // QPointer across a close.
    [[nodiscard]] QObject *sequence() const
    {
        QQuickItem *modal = r.find(QStringLiteral("tutorialModal"));
        return modal ? modal->property("sequence").value<QObject *>() : nullptr;
    }
    [[nodiscard]] bool showing(const char *name) const { return r.find(QString::fromLatin1(name)) != nullptr; }
    // The bubble that shows, 0 for none.
    [[nodiscard]] int bubble() const
    {
        // Counts up and stops at the first hit: a bubble 1 left standing beside bubble 2 reads as
        // 1, and so fails a test that expects 2.
        for (int n = 1; n <= 3; ++n) {
            if (r.find(QStringLiteral("tutorialBubble%1").arg(n)))
                return n;
        }
        return 0;
    }
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        QCoreApplication::processEvents();
    }
    void press(const char *name)
    {
        r.click(QString::fromLatin1(name));
        QCoreApplication::processEvents();
    }
    [[nodiscard]] bool closed() { return r.host().dialogs().isEmpty(); }

    // Members are destroyed from the last to the first: the task, then the renderer with its
    // window, then the clock. Declared below r, the clock would go while waits may still be
    // pending on it.
    ManualClock clock; // outlives the waits of the dialog
    DialogRenderer r;
    // Empty until the constructor's body has opened the dialog. A test that closes the tour moves
    // the task out and waits for it, which shows that the coroutine ran to its end.
    std::optional<QCoro::Task<void>> shown;
    bool ok = false;
};

// Collects depth first, an item's own text before those of its children, so the expected lists
// follow the order of the item tree. A null or hidden item gives an empty list and takes its whole
// subtree with it.
QStringList texts(QQuickItem *item)
{
    QStringList list;
    if (!item || !item->isVisible())
        return list;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        list << text.toString();
    for (QQuickItem *child : item->childItems())
        list << texts(child);
    return list;
}

} // namespace

// walkThrough, waysOut and the closing test click through the real dialog,
// repeatedClicksMoveOneStep calls TutorialSequence without a view, and bubbleOutline loads the
// painter alone. Each row builds its own renderer or sequence, so rows share no state.
class TestTutorial : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls a static initMain before it creates the application object, which is early
    // enough to choose the renderer; an ordinary init slot runs after it.
    static void initMain() { DialogRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // Every step as the member sees it, in both themes, at 1280 × 800 and at the smallest window.
    void walkThrough_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        for (const QSize &window : {kWide, kSmallest}) {
            for (bool dark : {false, true})
                QTest::addRow("%s %dx%d", dark ? "dark" : "light", window.width(), window.height()) << window << dark;
        }
    }
    void walkThrough()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        const QString suffix
            = QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(window.width()).arg(window.height());
        TutorialFixture t(window, dark);
        QVERIFY(t.ok);
        DialogRenderer &r = t.r;

        // The canvas is scaled as a whole into a box of at most 1000 × 750, 60 clear of each side.
        QQuickItem *canvas = r.find(QStringLiteral("tutorialCanvas"));
        QVERIFY(canvas);
        QCOMPARE(canvas->size(), QSizeF(1800, 1200));
        const QRectF onScreen = canvas->mapRectToScene(QRectF(0, 0, 1800, 1200));
        // 1280 × 800 gives min(1160, 1000, 750 * 1.24 = 930) = 930, so the height term decides;
        // 500 × 600 gives min(380, 1000, 744) = 380, so the side margins do. At the canvas's 3:2
        // shape these are 620 and about 253 high.
        const qreal boxWidth = std::min({window.width() - 120.0, 1000.0, std::min(window.height(), 750) * 1.24});
        QCOMPARE(qRound(onScreen.width()), qRound(boxWidth));
        QCOMPARE(qRound(onScreen.center().x()), window.width() / 2);
        QVERIFY(onScreen.left() >= 60 && onScreen.height() <= 750);
        QQuickItem *later = r.find(QStringLiteral("tutorialLater"));
        QVERIFY(later->mapToScene({0, 0}).y() >= onScreen.bottom() + 19);
        QVERIFY(later->mapToScene({0, later->height()}).y() <= window.height());

        QVERIFY(t.showing("tutorialStart"));
        QCOMPARE(t.bubble(), 0);
        // The start picture at its natural size, centred at the top.
        QQuickItem *picture = r.find(QStringLiteral("tutorialPicture"));
        // Polled in real time: the clock stands still here, so the size arrives without the tour's
        // own waits. 1440 in a canvas of 1800 leaves 360, half of it on each side, hence the 180
        // below.
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("pictureWidth").toReal(), 1440.0, 10000);
        QCOMPARE(picture->property("pictureX").toReal(), 180.0);
        QCOMPARE(picture->property("pictureY").toReal(), 0.0);
        QVERIFY(!t.showing("tutorialFrame"));
        r.grab(QStringLiteral("tutorial-0-") + suffix);

        // A: the picture slides up and the button goes; nothing else for one second.
        t.press("tutorialStart");
        QVERIFY(!t.showing("tutorialStart"));
        // The slide runs on real time while the manual clock is untouched, so however long it
        // takes, none of the one-second wait is used up.
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("pictureY").toReal(), -700.0, 10000);
        QCOMPARE(picture->property("pictureWidth").toReal(), 1800.0);
        QCOMPARE(picture->property("pictureHeight").toReal(), 1125.0);
        // 999 ms and then 1 ms pin the wait to exactly one second: a shorter wait fails the checks
        // between them, a longer one the check after.
        t.advance(999ms);
        QCOMPARE(t.bubble(), 0);
        QVERIFY(!t.showing("tutorialFrame"));
        t.advance(1ms);
        QCOMPARE(t.bubble(), 1);
        QQuickItem *frame = r.find(QStringLiteral("tutorialFrame"));
        QVERIFY(frame);
        QCOMPARE(frame->position(), QPointF(25, 657));
        QCOMPARE(frame->size(), QSizeF(340, 70));
        QCOMPARE(texts(r.find(QStringLiteral("tutorialBubble1"))),
                 (QStringList{"내서재에 담긴 책이", "어떤 상태인지 알려드려요", "17%", "독서 진행률", "다운로드 됨",
                              "24일 남음", "재다운로드까지", "남은 날짜", "1", "/", "3", "다음"}));
        QCOMPARE(r.find(QStringLiteral("tutorialBubble1"))->position(), QPointF(390, 335));
        r.grab(QStringLiteral("tutorial-1-") + suffix);

        // B: the frame moves and grows; no bubble for 700 ms.
        t.press("tutorialNext");
        QCOMPARE(t.bubble(), 0);
        // The bottom edge stays put while the frame grows upward: 657 + 70 = 727 before, 592 + 135
        // = 727 after.
        QTRY_COMPARE_WITH_TIMEOUT(frame->y(), 592.0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(frame->height(), 135.0, 10000);
        t.advance(699ms);
        QCOMPARE(t.bubble(), 0);
        t.advance(1ms);
        QCOMPARE(t.bubble(), 2);
        QCOMPARE(texts(r.find(QStringLiteral("tutorialBubble2"))),
                 (QStringList{"책 제목 영역을 클릭하면", "더보기 메뉴가 나옵니다.", "2", "/", "3", "다음"}));
        QCOMPARE(r.find(QStringLiteral("tutorialBubble2"))->position(), QPointF(370, 550));
        r.grab(QStringLiteral("tutorial-2-") + suffix);

        // The menu step: the picture dims under the cover with the menu picture; then bubble 3.
        t.press("tutorialNext");
        QVERIFY(!t.showing("tutorialFrame"));
        QVERIFY(t.showing("tutorialCover"));
        QVERIFY(t.showing("tutorialMenuPicture"));
        QCOMPARE(picture->opacity(), 0.7);
        QCOMPARE(t.bubble(), 0);
        t.advance(700ms);
        QCOMPARE(t.bubble(), 3);
        QQuickItem *bubble3 = r.find(QStringLiteral("tutorialBubble3"));
        QCOMPARE(texts(bubble3),
                 (QStringList{"더보기 메뉴에서", "다양한 내서재 기능을", "사용하세요", "3", "/", "3", "알겠어요"}));
        // The last bubble is placed by its right edge and its middle, 200 from the canvas's right
        // and at half of 1200, so its own size may change without moving these two numbers.
        QCOMPARE(bubble3->x() + bubble3->width(), 1800.0 - 200);
        QCOMPARE(bubble3->y() + bubble3->height() / 2, 600.0);
        QVERIFY(!t.showing("tutorialNext")); // only the last bubble carries "알겠어요"
        r.grab(QStringLiteral("tutorial-3-") + suffix);

        t.press("tutorialDone");
        QVERIFY(t.r.closesAll());
        // Runs the event loop until the coroutine ends. The dialog has to be closed by now, or
        // this would wait without end.
        QCoro::waitFor(std::move(*t.shown));
        QVERIFY(t.closed());
    }

    // "다음에 보기" closes the tour at every step; Escape and the barrier never do.
    void waysOut_data()
    {
        QTest::addColumn<int>("stage"); // 0: start picture, 1: sliding, 2–4: bubbles 1–3
        QTest::addColumn<QString>("how"); // "later", "escape" or "barrier"
        for (int stage = 0; stage <= 4; ++stage) {
            for (const char *how : {"later", "escape", "barrier"})
                QTest::addRow("stage %d, %s", stage, how) << stage << QString::fromLatin1(how);
        }
    }
    void waysOut()
    {
        QFETCH(int, stage);
        QFETCH(QString, how);
        TutorialFixture t;
        QVERIFY(t.ok);
        if (stage >= 1)
            t.press("tutorialStart");
        if (stage >= 2)
            t.advance(1s);
        // Bubble 1 is reached by the wait alone, so stage 2 skips the loop, stage 3 goes round
        // once and stage 4 twice.
        for (int bubble = 3; bubble <= stage; ++bubble) {
            t.press("tutorialNext");
            t.advance(700ms);
        }
        QCOMPARE(t.bubble(), std::max(0, stage - 1));
        if (how == QLatin1String("later")) {
            t.press("tutorialLater");
            QVERIFY(t.closed());
            QVERIFY(t.r.closesAll());
            QCoro::waitFor(std::move(*t.shown));
            return;
        }
        if (how == QLatin1String("escape"))
            t.r.key(Qt::Key_Escape);
        else
            t.r.click(QPoint(3, 3));
        QCoreApplication::processEvents();
        QVERIFY(!t.closed());
        QCOMPARE(t.r.pageKeys(), 0);
        t.press("tutorialLater");
        QVERIFY(t.closed());
        QVERIFY(t.r.closesAll());
        QCoro::waitFor(std::move(*t.shown));
    }

    // The barrier behind the tour is black at 80 %.
    void barrierIsDarkAndFixed()
    {
        TutorialFixture t;
        QVERIFY(t.ok);
        const QImage image = t.r.grab(QStringLiteral("tutorial-barrier"));
        const QColor page = t.r.container.read<Theme>().colors()->uiBackground();
        // Black at 80 % lets a fifth of each channel through: 255 becomes 51. The tolerance of 4
        // below leaves room for rounding in the blend.
        const auto dim = [](int channel) { return qRound(channel * 0.2); };
        const QRgb expected = qRgb(dim(page.red()), dim(page.green()), dim(page.blue()));
        QVERIFY2(closeTo(image.pixel(3, 3), expected, 4), qPrintable(hex(image.pixel(3, 3))));
    }

    // Closing during the one-second wait ends the tour cleanly: the wait's end finds nothing.
    void closingDuringAWaitChangesNothing_data()
    {
        QTest::addColumn<int>("stage"); // 1: after "알아보기", 2: after the first "다음"
        QTest::newRow("during the guide's wait") << 1;
        QTest::newRow("during a bubble's wait") << 2;
    }
    void closingDuringAWaitChangesNothing()
    {
        QFETCH(int, stage);
        TutorialFixture t;
        QVERIFY(t.ok);
        QPointer<QObject> sequence = t.sequence();
        QVERIFY(sequence);
        t.press("tutorialStart");
        if (stage == 2) {
            t.advance(1s);
            t.press("tutorialNext");
        }
        // One pending wait proves that the dialog is closed in the middle of one; without this
        // check the row could pass with nothing to interrupt.
        QCOMPARE(t.clock.waiting(), 1);
        t.press("tutorialLater");
        QVERIFY(t.r.closesAll());
        QCoro::waitFor(std::move(*t.shown));
        QTRY_VERIFY_WITH_TIMEOUT(!sequence, 10000); // the counters go with the dialog
        // Two seconds pass both the 1 s and the 700 ms wait, so the pending one ends with its
        // sequence already destroyed.
        t.advance(2s);
        QCOMPARE(t.clock.waiting(), 0);
        QVERIFY(t.closed());
        QCOMPARE(t.bubble(), 0);
    }

    // Clicks delivered twice before the view drops the button move the tour one step only.
    void repeatedClicksMoveOneStep_data()
    {
        QTest::addColumn<QStringList>("script"); // start, next, or a wait in ms
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("bubble");
        QTest::newRow("start twice") << QStringList{"start", "start", "1000"} << 1 << 0 << 1;
        QTest::newRow("next before the guide shows") << QStringList{"start", "next", "1000"} << 1 << 0 << 1;
        QTest::newRow("next twice") << QStringList{"start", "1000", "next", "next", "700"} << 1 << 1 << 2;
        // 300 + 400 reaches 700 counted from the first next. Had the second next begun the wait
        // again, the bubble would be 300 ms short at the end.
        QTest::newRow("next while the frame moves")
            << QStringList{"start", "1000", "next", "300", "next", "400"} << 1 << 1 << 2;
        QTest::newRow("next twice on bubble 2")
            << QStringList{"start", "1000", "next", "700", "next", "next", "700"} << 1 << 2 << 3;
        QTest::newRow("next on the last bubble")
            << QStringList{"start", "1000", "next", "700", "next", "700", "next", "700"} << 1 << 2 << 3;
        QTest::newRow("start after the tour began")
            << QStringList{"start", "1000", "next", "start", "700"} << 1 << 1 << 2;
    }
    void repeatedClicksMoveOneStep()
    {
        QFETCH(QStringList, script);
        QFETCH(int, page);
        QFETCH(int, step);
        QFETCH(int, bubble);
        ManualClock clock;
        // The calls go straight to the sequence, as a click would that the view had not yet
        // stopped. The clock is declared first because the sequence's callable holds a reference
        // to it.
        TutorialSequence sequence([&clock](std::chrono::milliseconds d) { return clock.wait(d); });
        for (const QString &command : script) {
            if (command == QLatin1String("start"))
                sequence.start();
            else if (command == QLatin1String("next"))
                sequence.next();
            else
                clock.advance(std::chrono::milliseconds(command.toInt()));
        }
        QCOMPARE(sequence.page(), page);
        QCOMPARE(sequence.step(), step);
        QCOMPARE(sequence.bubble(), bubble);
        QCOMPARE(sequence.bubbleStep(), bubble - 1);
        QCOMPARE(clock.waiting(), 0); // no second wait was started
    }

    // The bubble's outline: a rounded body from x = 18 and a tail whose rounded tip reaches
    // toward x = 0, its lower end tailOffset above the bottom.
    void bubbleOutline_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("tailOffset");
        // The tail's lower end is height - tailOffset from the top, which is 100 in all three
        // rows; what varies is the length of body below it.
        QTest::newRow("bubble 1 tail") << 150 << 50;
        QTest::newRow("bubble 2 tail") << 230 << 130;
        QTest::newRow("bubble 3 tail") << 300 << 200;
    }
    void bubbleOutline()
    {
        QFETCH(int, height);
        QFETCH(int, tailOffset);
        DialogRenderer r;
        QVERIFY(r.show(QSize(260, 320)));
        QQmlComponent component(&r.engine);
        component.setData(QStringLiteral("import QtQuick\nimport Tindral.Ui\n"
                                         "Rectangle { width: 260; height: 320; color: \"white\"\n"
                                         "  BubblePainter { x: 20; y: 10; width: 200; height: %1; tailOffset: %2;"
                                         " fillColor: \"#ff0000\" } }\n")
                              .arg(height)
                              .arg(tailOffset)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/bubble_test.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The pointer owns the item: setParentItem sets only the visual parent. Declared after the
        // renderer and the component, it is destroyed before both.
        std::unique_ptr<QObject> object(component.create());
        auto *item = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(item);
        item->setParentItem(r.view->rootObject());
        const QImage image = r.grab(QStringLiteral("tutorial-bubble-%1").arg(tailOffset));
        const int tail = height - tailOffset; // the tail's lower end
        const auto at = [&image](int x, int y) { return image.pixel(20 + x, 10 + y); };
        // With the tail's end at 100, the tail samples lie at y = 84 inside, 70 just above and 98
        // just below. Points outside must be white, which catches a body drawn too far left or
        // with square corners.
        const struct
        {
            int x, y;
            bool inside;
            const char *where;
        } samples[] = {
            {100, height / 2, true, "body"},
            {19, 20, true, "body's left edge"},
            {100, 1, true, "top edge"},
            {10, tail - 16, true, "tail"},
            {5, tail - 16, true, "near the tip"},
            {1, tail - 16, false, "left of the tip"},
            {10, 2, false, "left of the body's top corner"},
            {10, 20, false, "left of the body, above the tail"},
            {12, tail - 30, false, "above the tail"},
            {12, tail - 2, false, "below the tail"},
            {10, height - 5, false, "left of the body's bottom corner"},
            {199, 1, false, "top-right corner"},
            {20, height - 2, false, "bottom-left corner"},
        };
        for (const auto &sample : samples) {
            // A half-blended edge pixel is within 40 of neither red nor white, so samples must
            // keep off the outline itself.
            const bool red = closeTo(at(sample.x, sample.y), qRgb(0xFF, 0, 0), 40);
            const bool white = closeTo(at(sample.x, sample.y), qRgb(0xFF, 0xFF, 0xFF), 40);
            QVERIFY2(sample.inside ? red : white,
                     qPrintable(QStringLiteral("%1 (%2, %3): %4")
                                    .arg(QLatin1String(sample.where))
                                    .arg(sample.x)
                                    .arg(sample.y)
                                    .arg(hex(at(sample.x, sample.y)))));
        }
    }
};

QTEST_MAIN(TestTutorial)
#include "tst_tutorial.moc"
