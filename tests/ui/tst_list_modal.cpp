// The menu dialog shown through the modal host and drawn in the window: its size, what the
// awaiting caller receives for each way of closing it, the keyboard, and the hot keys that must
// leave Escape to an open dialog.

#include "dialog_render_fixture.h"
#include "shell/window/key_util.h"
#include "support/running_client.h"
#include "ui/dialogs/list_dialogs.h"

#include <QCoroTask>
#include <QSignalSpy>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;
using namespace tindral::ui;

namespace {

using Keys = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// Both sizes leave room for either menu: the card is 319 wide and, with the shelf's five rows, 34
// + 5 * 48 + 26 + 1 + 56 = 357 high.
const QSize kWide(1280, 800);
const QSize kSmallest(500, 600);

// The shelf's two menus, as its buttons fill them.
QList<ListModalItem> writeMenu()
{
    // The position in this list is the answer a caller receives, so the tests that expect 1 for
    // the diary or 2 for the review depend on this order.
    return {{AssetToken::post, QStringLiteral("포스트 쓰기"), 16},
            {AssetToken::publish, QStringLiteral("독서 다이어리 쓰기"), 16},
            {AssetToken::review, QStringLiteral("한 줄 리뷰 쓰기"), 16}};
}

QList<ListModalItem> shelfMenu()
{
    // Five rows against three above, so the card's height is checked at two row counts. The
    // running client test clicks index 3, the help row.
    return {{AssetToken::profile, QStringLiteral("프로필 편집"), 16},
            {AssetToken::lock, QStringLiteral("공개 설정"), 16},
            {AssetToken::heart16, QStringLiteral("좋아요 한 독서노트"), 16},
            {AssetToken::questionMark, QStringLiteral("도움말 다시보기"), 16},
            {AssetToken::share16, QStringLiteral("내서재 공유"), 16}};
}

// Row names count from zero, like the indexes in the answers: rowName(1) is "listModalRow1", the
// second row.
QString rowName(int index) { return QStringLiteral("listModalRow%1").arg(index); }

} // namespace

// Most tests here share one order of steps: start the dialog and keep its task, let events run,
// send input, check that the host has closed everything, and only then wait for the task. The task
// finishes when the dialog closes, so waiting for it before the closing input would block the
// test.
class TestListModal : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, which is early enough to
    // choose how windows are rendered.
    static void initMain() { DialogRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void cardSizeFollowsTheRows_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("window");
        // Two window sizes, two themes and two menus give eight data rows.
        for (const QSize &window : {kWide, kSmallest}) {
            for (bool dark : {false, true}) {
                const QByteArray size = QByteArray::number(window.width()) + "x" + QByteArray::number(window.height());
                // A plain string literal streamed into a test row is stored as a QString, so it
                // matches the type of the "menu" column.
                QTest::addRow("write %s %s", dark ? "dark" : "light", size.constData()) << "write" << dark << window;
                QTest::addRow("menu %s %s", dark ? "dark" : "light", size.constData()) << "menu" << dark << window;
            }
        }
    }
    void cardSizeFollowsTheRows()
    {
        QFETCH(QString, menu);
        QFETCH(bool, dark);
        QFETCH(QSize, window);
        DialogRenderer r;
        r.setDark(dark);
        QVERIFY(r.show(window));
        const QList<ListModalItem> items = menu == QLatin1String("write") ? writeMenu() : shelfMenu();
        // The call runs up to its first suspension and hands back the unfinished task. It has to
        // be kept, since the answer is read from it after the close.
        auto answer = showListModal(r.host(), items);
        // Queued work gets a turn here, before the card is looked up by name.
        QCoreApplication::processEvents();
        QQuickItem *card = r.find(QStringLiteral("listModalCard"));
        QVERIFY(card);
        QCOMPARE(card->width(), 319.0);
        // Three rows give 34 + 144 + 26 + 1 + 56 = 261 and five give 357. Only the row part grows;
        // the gaps, the divider and the close button stay fixed.
        QCOMPARE(card->height(), 34.0 + items.size() * 48 + 26 + 1 + 56);
        // Centred in the window.
        const QPointF topLeft = card->mapToScene({0, 0});
        // The card's width is odd, so in a 1280 window it starts at 480.5; adding half the width,
        // 159.5, gives 640. Rounding absorbs half-pixel positions.
        QCOMPARE(qRound(topLeft.x() + card->width() / 2), window.width() / 2);
        QCOMPARE(qRound(topLeft.y() + card->height() / 2), window.height() / 2);
        QCOMPARE(r.find(QStringLiteral("listModalRow0"))->height(), 48.0);
        QCOMPARE(r.find(QStringLiteral("listModalClose"))->height(), 56.0);

        // Menu, theme and size all go into the name, so that the eight data rows do not share one
        // image name.
        const QImage image = r.grab(QStringLiteral("list-modal-%1-%2-%3x%4")
                                        .arg(menu, dark ? "dark" : "light")
                                        .arg(window.width())
                                        .arg(window.height()));
        const QColor uiUp02 = r.container.read<Theme>().colors()->uiUp02();
        // Ten pixels below the card's top is still in the gap above the first row, so no text or
        // icon can colour this pixel.
        const QPoint inGap = (topLeft + QPointF(card->width() / 2, 10)).toPoint();
        QVERIFY2(closeTo(image.pixel(inGap), uiUp02.rgb()), qPrintable(hex(image.pixel(inGap))));
        // The divider: #B0B3BC at 30 % over the card.
        const QQuickItem *divider = r.find(QStringLiteral("listModalDivider"));
        const QPoint onDivider = divider->mapToScene({divider->width() / 2, 0}).toPoint();
        // Blends one colour channel the way the translucent divider is drawn. Over a channel of
        // 255, 0xB0 (176) gives 52.8 + 178.5, rounded to 231.
        const auto mix = [](int over, int under) { return qRound(over * 0.3 + under * 0.7); };
        const QRgb expected = qRgb(mix(0xB0, uiUp02.red()), mix(0xB3, uiUp02.green()), mix(0xBC, uiUp02.blue()));
        QVERIFY2(closeTo(image.pixel(onDivider), expected, 4), qPrintable(hex(image.pixel(onDivider))));

        r.click(QStringLiteral("listModalClose"));
        QVERIFY(r.closesAll());
        // A task can only be moved, not copied, hence std::move. An empty optional is the answer
        // for a menu closed without a row.
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
    }

    // The caller runs the row's action once the menu has closed: only the clicked row's.
    void rowClickClosesWithItsIndex()
    {
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        QStringList ran;
        // The actions stand in the same order as the rows of writeMenu, so the returned index
        // selects the action directly.
        const QList<std::function<void()>> actions{[&ran] { ran << QStringLiteral("post"); },
                                                   [&ran] { ran << QStringLiteral("diary"); },
                                                   [&ran] { ran << QStringLiteral("review"); }};
        auto answer = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        // The spy has to be connected before the click. The lookup returns a plain QQuickItem,
        // whose C++ class has no rowTapped, so the signal is named as text. What the spy records
        // stays readable after the menu has gone.
        QSignalSpy tapped(r.find(QStringLiteral("listModal")), SIGNAL(rowTapped(int)));
        r.click(rowName(1));
        QVERIFY(r.closesAll());
        const std::optional<int> index = QCoro::waitFor(std::move(answer));
        // QCOMPARE leaves the test on a mismatch, so from here on the optional is known to hold a
        // value and can be dereferenced.
        QCOMPARE(index, 1);
        // The host is already empty before the action runs, so an action that opens another dialog
        // would not find the menu still there.
        QVERIFY(r.host().dialogs().isEmpty());
        actions.at (*index)();
        QCOMPARE(ran, QStringList{QStringLiteral("diary")});
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.front().front().toInt(), 1);
    }

    void closingWithoutARow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("barrier") << "barrier";
        QTest::newRow("escape") << "escape";
        QTest::newRow("click on the card between rows") << "card";
    }
    void closingWithoutARow()
    {
        QFETCH(QString, how);
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        auto answer = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        if (how == QLatin1String("close")) {
            r.click(QStringLiteral("listModalClose"));
        } else if (how == QLatin1String("barrier")) {
            // The three-row card in this window starts at about x 480 and y 270, so this point
            // lies well outside it, on the barrier.
            r.click(QPoint(10, 10));
        } else if (how == QLatin1String("escape")) {
            r.key(Qt::Key_Escape);
        } else {
            // The gap above the first row belongs to the card: the dialog stays.
            const QQuickItem *card = r.find(QStringLiteral("listModalCard"));
            // 17 is half of the 34 pixels above the first row, so the click lands on the card but
            // on no row.
            r.click(card->mapToScene({card->width() / 2, 17}).toPoint());
            QCoreApplication::processEvents();
            QCOMPARE(r.host().dialogs().size(), 1);
            // The dialog was meant to survive the click above, so it is closed by its button to
            // reach the same final checks as the other cases.
            r.click(QStringLiteral("listModalClose"));
        }
        QVERIFY(r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
        // The page must not have received the Escape that closed the dialog. It also gives the
        // count of one below a known start.
        QCOMPARE(r.pageKeys(), 0);
        // The page has the keyboard back.
        r.key(Qt::Key_A);
        QCOMPARE(r.pageKeys(), 1);
    }

    void withoutCloseOnTapTheMenuStays()
    {
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        // Going through the spec and the host instead of showListModal allows a property to be
        // changed. The answer is then the raw QVariant, not an optional index.
        ModalSpec spec = listModalSpec(writeMenu());
        // An insert replaces any value already stored under this key.
        spec.properties.insert(QStringLiteral("closeOnTap"), false);
        auto answer = r.host().showModal(spec);
        QCoreApplication::processEvents();
        QSignalSpy tapped(r.find(QStringLiteral("listModal")), SIGNAL(rowTapped(int)));
        // The rows are tapped in falling order, 2 and then 0, so the recorded values can only
        // match if each tap reports its own row rather than a running count.
        r.click(rowName(2));
        r.click(rowName(0));
        QCoreApplication::processEvents();
        QCOMPARE(r.host().dialogs().size(), 1);
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped.at(0).front().toInt(), 2);
        QCOMPARE(tapped.at(1).front().toInt(), 0);
        r.click(QStringLiteral("listModalClose"));
        QVERIFY(r.closesAll());
        // The close button answers with an invalid QVariant. showListModal turns such an answer
        // into an empty optional, as the "nothing" row of the last test shows.
        QVERIFY(!QCoro::waitFor(std::move(answer)).isValid());
    }

    void keyboard_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("result"); // -1: closed without a row
        const auto plain = Qt::KeyboardModifiers();
        // With nothing focused at first, the first Tab reaches row 0 and the second row 1, which
        // Return then chooses.
        QTest::newRow("tab, tab, enter") << Keys{{Qt::Key_Tab, plain}, {Qt::Key_Tab, plain}, {Qt::Key_Return, plain}}
                                         << 1;
        QTest::newRow("tab, space") << Keys{{Qt::Key_Tab, plain}, {Qt::Key_Space, plain}} << 0;
        // The keypad's Enter is a different key code from Return and carries its own modifier, so
        // it needs a case of its own.
        QTest::newRow("keypad enter") << Keys{{Qt::Key_Tab, plain},
                                              {Qt::Key_Tab, plain},
                                              {Qt::Key_Tab, plain},
                                              {Qt::Key_Enter, Qt::KeypadModifier}}
                                      << 2;
        // Past the last row comes the close button, then the first row again.
        QTest::newRow("tab to the close button") << Keys{{Qt::Key_Tab, plain},
                                                         {Qt::Key_Tab, plain},
                                                         {Qt::Key_Tab, plain},
                                                         {Qt::Key_Tab, plain},
                                                         {Qt::Key_Return, plain}}
                                                 << -1;
        // Five Tabs visit rows 0, 1 and 2, the close button, and row 0 again.
        QTest::newRow("tab wraps") << Keys{{Qt::Key_Tab, plain}, {Qt::Key_Tab, plain}, {Qt::Key_Tab, plain},
                                           {Qt::Key_Tab, plain}, {Qt::Key_Tab, plain}, {Qt::Key_Return, plain}}
                                   << 0;
        // Going backwards from no focus, the first step lands on the close button and the second
        // on the last row, 2.
        QTest::newRow("shift+tab starts at the end")
            << Keys{{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return, plain}} << 2;
        // Shift with Tab can also arrive as the separate key Backtab. Two Tabs lead to row 1 and
        // one step back to row 0.
        QTest::newRow("backtab") << Keys{{Qt::Key_Tab, plain},
                                         {Qt::Key_Tab, plain},
                                         {Qt::Key_Backtab, Qt::ShiftModifier},
                                         {Qt::Key_Return, plain}}
                                 << 0;
        // If Return chose a row without focus, the result would be 0 or more; -1 shows that the
        // menu was still open for Escape.
        QTest::newRow("enter without focus does nothing, escape closes")
            << Keys{{Qt::Key_Return, plain}, {Qt::Key_A, plain}, {Qt::Key_Escape, plain}} << -1;
    }
    void keyboard()
    {
        // The alias Keys is needed here: written out, the type contains a comma, which the macro
        // would take as the end of its first argument.
        QFETCH(Keys, keys);
        QFETCH(int, result);
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        auto answer = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        for (const auto &[key, modifiers] : keys)
            r.key(key, modifiers);
        QVERIFY(r.closesAll());
        const std::optional<int> index = QCoro::waitFor(std::move(answer));
        // Indexes start at zero, so -1 cannot be mistaken for a chosen row.
        QCOMPARE(index.value_or(-1), result);
        QCOMPARE(r.pageKeys(), 0); // no key reached the page beneath
    }

    // The focus frame shows on the keyboard's row only; a hovered or pressed row keeps the card's colour.
    void focusFrameOnlyUnderKeyboardFocus()
    {
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        auto answer = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        // Asks the drawn items instead of the focus state. isVisible also takes hidden parents
        // into account, and a row without any frame item counts as not shown.
        const auto frameShown = [&r](int row) {
            for (QQuickItem *frame : r.find(rowName(row))->findChildren<QQuickItem *>(QStringLiteral("focusFrame"))) {
                if (frame->isVisible())
                    return true;
            }
            return false;
        };
        const QColor uiUp02 = r.container.read<Theme>().colors()->uiUp02();
        const QQuickItem *row0 = r.find(rowName(0));
        // The middle of row 0's upper edge, where the focus frame is drawn. The same point is read
        // from both images: card colour first, focus colour after Tab.
        const QPoint edge = row0->mapToScene({row0->width() / 2, 0}).toPoint();
        QTest::mouseMove(r.view.get(), r.centreOf(rowName(2)));
        // Press without release, so that the row is still held down while the image is taken.
        QTest::mousePress(r.view.get(), Qt::LeftButton, {}, r.centreOf(rowName(2)));
        QImage image = r.grab(QStringLiteral("list-modal-pressed"));
        QVERIFY(!frameShown(0) && !frameShown(1) && !frameShown(2));
        QVERIFY2(closeTo(image.pixel(edge), uiUp02.rgb()), qPrintable(hex(image.pixel(edge))));
        const QQuickItem *row2 = r.find(rowName(2));
        // Just inside the corner of the pressed row, where a pressed or hovered background would
        // show.
        const QPoint pressedEdge = row2->mapToScene({4, 2}).toPoint();
        QVERIFY2(closeTo(image.pixel(pressedEdge), uiUp02.rgb()), qPrintable(hex(image.pixel(pressedEdge))));
        QTest::mouseRelease(r.view.get(), Qt::LeftButton, {}, QPoint(5, 5)); // released off the row: no tap
        QCoreApplication::processEvents();
        // A press that ends elsewhere must not count as a choice, so the menu is still open for
        // the keyboard part.
        QCOMPARE(r.host().dialogs().size(), 1);

        r.key(Qt::Key_Tab);
        QVERIFY(frameShown(0) && !frameShown(1));
        image = r.grab(QStringLiteral("list-modal-focus"));
        const QColor focus = r.container.read<Theme>().colors()->focus();
        QVERIFY2(closeTo(image.pixel(edge), focus.rgb(), 6), qPrintable(hex(image.pixel(edge))));
        r.key(Qt::Key_Escape);
        QVERIFY(r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
    }

    // The window's hot keys take Escape before any item sees it; with a dialog open they leave it
    // (and every other key but quit) to the dialog, and take it back once the dialog is gone.
    void hotKeysLeaveKeysToAnOpenDialog()
    {
        DialogRenderer r;
        QVERIFY(r.show(kWide));
        // The key handler comes from the renderer's own container, so it acts on the same window
        // and dialog host as the menu below.
        shell::KeyUtil &keys = r.container.read<shell::KeyUtil>();
        QList<int> heard;
        int quits = 0;
        // Ordinary hot keys and quitting report through separate callbacks, which lets the test
        // tell that only quitting gets through while a menu is open.
        keys.setCallback([&heard](const shell::HotKey &hotKey) { heard << hotKey.key; });
        keys.setQuit([&quits] { ++quits; });
        keys.registerHotKeys();

        auto answer = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        r.key(Qt::Key_W, Qt::ControlModifier);
        r.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(r.host().dialogs().size(), 1);
        r.key(Qt::Key_Escape);
        QVERIFY(r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
        // Checked after the close as well: the Escape that closed the menu must not be heard by
        // the hot keys too.
        QVERIFY(heard.isEmpty());
        QCOMPARE(r.pageKeys(), 0);

        auto second = showListModal(r.host(), writeMenu());
        QCoreApplication::processEvents();
        r.key(Qt::Key_Q, Qt::ControlModifier); // quitting still works over a dialog
        QCOMPARE(quits, 1);
        // Choosing row 0 by keyboard after Ctrl+Q shows that the quit key neither closed the menu
        // nor moved its focus.
        r.key(Qt::Key_Tab);
        r.key(Qt::Key_Return);
        QVERIFY(r.closesAll());
        QCOMPARE(QCoro::waitFor(std::move(second)), 0);
        // Lets the rest of the closing run before the next Escape, which has to go to the window's
        // hot keys.
        QCoreApplication::processEvents();

        r.key(Qt::Key_Escape);
        QCOMPARE(heard, QList<int>{Qt::Key_Escape});
        // The callbacks hold references to heard and quits, which are destroyed before the
        // renderer, so the hot keys are dropped while both still exist.
        keys.unregisterAll();
    }

    // The client as main() assembles it: the dialogs load from the ui module into the main
    // window's dialog layer, and Escape gets past the window's hot keys to an open menu.
    void inTheRunningClient()
    {
        RunningClient client;
        QVERIFY(client.start());
        QVERIFY(client.signIn());
        QQuickWindow *window = client.window();
        Container &container = client.container();
        ModalHost &host = container.read<ModalHost>();
        // Inside the rail the hot keys are on.
        QTRY_VERIFY_WITH_TIMEOUT(!container.read<shell::KeyUtil>().registered().isEmpty(), 10000);
        // Key presses need an active window with a focused item, so activation is awaited before
        // the first Escape is sent.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        DialogPresenter *presenter = container.find<DialogPresenter>();
        QVERIFY(presenter);
        // Gives null until the item exists, which lets the waits below use the lookup itself as
        // their condition.
        const auto find = [&client](const char *name) { return client.find(QString::fromLatin1(name)); };

        auto menu = showListModal(*presenter, writeMenu());
        // The second row appearing shows that the menu is loaded. An Escape sent earlier could
        // find no dialog to close.
        QTRY_VERIFY_WITH_TIMEOUT(find("listModalRow1"), 10000);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(host.dialogs().isEmpty(), 10000);
        QCOMPARE(QCoro::waitFor(std::move(menu)), std::nullopt);

        auto again = showListModal(*presenter, shelfMenu());
        QTRY_VERIFY_WITH_TIMEOUT(find("listModalRow3"), 10000);
        QQuickItem *row = find("listModalRow3");
        // Mouse events take window coordinates, so the centre of the row is mapped from the row to
        // the scene first.
        QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(host.dialogs().isEmpty(), 10000);
        QCOMPARE(QCoro::waitFor(std::move(again)), 3);

        // The tour is the counterpart to the menus: the same presenter and the same key, but
        // Escape must leave it open.
        auto tour = showTutorialModal(*presenter);
        QTRY_VERIFY_WITH_TIMEOUT(find("tutorialCanvas"), 10000);
        QTest::keyClick(window, Qt::Key_Escape); // the tour stays
        QCoreApplication::processEvents();
        QCOMPARE(host.dialogs().size(), 1);
        QQuickItem *later = find("tutorialLater");
        QTest::mouseClick(window, Qt::LeftButton, {},
                          later->mapToScene({later->width() / 2, later->height() / 2}).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(host.dialogs().isEmpty(), 10000);
        // Waiting for the task lets the tour's coroutine finish before the client is taken down.
        QCoro::waitFor(std::move(tour));
    }

    // What the shelf's menu rows hand back: an index only for a row that exists.
    void answersOutsideTheRowsCountAsNoRow_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("result");
        // writeMenu has three rows, so 0 and 2 are the outermost valid answers and 3 and -1 the
        // nearest invalid ones.
        QTest::newRow("first row") << QVariant(0) << 0;
        QTest::newRow("last row") << QVariant(2) << 2;
        QTest::newRow("past the rows") << QVariant(3) << -1;
        QTest::newRow("negative") << QVariant(-1) << -1;
        QTest::newRow("not a number") << QVariant(QStringLiteral("확인")) << -1;
        QTest::newRow("nothing") << QVariant() << -1;
    }
    void answersOutsideTheRowsCountAsNoRow()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, result);
        // Stands in for the dialog host: it records the spec and answers at once, so any QVariant
        // can be tried without a window.
        struct Presenter final : DialogPresenter
        {
            QVariant answer;
            ModalSpec spec;
            // Not used by list menus; it is here because the interface has to be complete.
            QCoro::Task<ModalResult> showTextModal(TextModalSpec) override { co_return ModalResult::dismissed; }
            QCoro::Task<QVariant> showModal(ModalSpec shown) override
            {
                spec = shown;
                co_return answer;
            }
        } presenter;
        presenter.answer = answer;
        // The presenter's coroutine never suspends, so the wait returns without any input. This
        // way only the conversion from QVariant to index is tested.
        QCOMPARE(QCoro::waitFor(showListModal(presenter, writeMenu())).value_or(-1), result);
        // The recorded spec also shows that a list menu can be closed from the barrier and uses
        // the default barrier colour.
        QVERIFY(presenter.spec.barrierDismissible);
        QCOMPARE(presenter.spec.barrierColor, QColor::fromRgba(kDefaultBarrierColor));
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestListModal)
#include "tst_list_modal.moc"
