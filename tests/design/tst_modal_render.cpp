// Dialogs shown from C++ through the modal host, drawn in the window: each ModalType's buttons,
// widths and fills in light and dark, the answer the caller receives for each button and for
// the barrier, and dialogs with content of their own. Pictures go to the build folder.

#include "design/modal/modal_host.h"
#include "design/tokens/custom_colors.h"
#include "support/render_fixture.h"
#include "support/scripted_dialog_presenter.h"

#include <QCoroTask>
#include <QFontInfo>
#include <QRawFont>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;

// Makes the two enums storable in a QVariant, which addColumn and QFETCH need to carry them as
// test data.
Q_DECLARE_METATYPE(tindral::design::ModalType)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

namespace {

// The rectangle covers the whole page with uiBackground, so a pixel beside the card has a known
// colour beneath the barrier. The barrier checks compute their expected colour from it.
constexpr auto kRootQml = "import QtQuick\nimport Tindral.Design\n"
                          "Loading { Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground } }\n";
// Large enough that even the 555-wide card fits and the corner points (5, 5) and (10, 10) stay
// outside the card. The tests sample and click the barrier there.
const QSize kWindow(800, 600);

QString typeName(ModalType type) { return enumName(type); }

} // namespace

// Each rendered test builds its own DesignRenderer and takes the ModalHost from that renderer's
// container, so no dialog carries over to the next test. The task from a show call is kept
// unawaited while the test looks at the picture and clicks; waiting on it before the click would
// block, since nobody would have answered yet.
class TestModalRender : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, early enough for the
    // rendering backend to be chosen before any window exists.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    // The expected buttons are written out here, not read from the layout table the view uses,
    // so that a wrong table shows as a wrong picture.
    void layouts_data()
    {
        QTest::addColumn<ModalType>("type");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("cancelWidth"); // 0: no cancel button
        QTest::addColumn<int>("confirmWidth"); // 0: no confirm button
        QTest::addColumn<bool>("danger"); // confirm filled with the danger colour
        QTest::addColumn<QString>("press"); // the button pressed: "confirm", "cancel" or "barrier"
        QTest::addColumn<ModalResult>("result");
        // Five types in two themes give ten rows, and the barrier row makes eleven. Two buttons
        // share the 328 card evenly, 164 each; a lone button takes all 328.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("primaryOneButton %s", theme)
                << ModalType::primaryOneButton << dark << 0 << 328 << false << "confirm" << ModalResult::confirmed;
            QTest::addRow("primaryTwoButton %s", theme)
                << ModalType::primaryTwoButton << dark << 164 << 164 << false << "cancel" << ModalResult::cancelled;
            QTest::addRow("dangerOneButton %s", theme)
                << ModalType::dangerOneButton << dark << 0 << 328 << true << "confirm" << ModalResult::confirmed;
            QTest::addRow("dangerTwoButton %s", theme)
                << ModalType::dangerTwoButton << dark << 164 << 164 << true << "confirm" << ModalResult::confirmed;
            // The cancel button alone, across the card.
            QTest::addRow("cancelOneButton %s", theme)
                << ModalType::cancelOneButton << dark << 328 << 0 << false << "cancel" << ModalResult::cancelled;
        }
        // One type and theme is enough here, because this row is about the answer: dismissed is
        // distinct from the cancelled that the cancel button gives.
        QTest::newRow("barrier closes without a choice")
            << ModalType::primaryTwoButton << false << 164 << 164 << false << "barrier" << ModalResult::dismissed;
    }

    void layouts()
    {
        QFETCH(ModalType, type);
        QFETCH(bool, dark);
        QFETCH(int, cancelWidth);
        QFETCH(int, confirmWidth);
        QFETCH(bool, danger);
        QFETCH(QString, press);
        QFETCH(ModalResult, result);
        DesignRenderer r;
        r.setDark(dark);
        QVERIFY(r.show(kRootQml, kWindow));
        ModalHost &host = r.container.read<ModalHost>();
        // Titles and actions given to one-button layouts do not bring the cancel button back.
        auto answer = host.showTextModal(
            {.title = QStringLiteral("알림"),
             .subtitle = QStringLiteral("다운로드한 책을 삭제할까요?\n삭제한 책은 다시 받을 수 있습니다."),
             .type = type,
             .cancelButtonTitle = QStringLiteral("취소")});
        // A QCoro task runs at once up to its first suspension, so the dialog is already listed
        // although the event loop has not turned since the call.
        QCOMPARE(host.dialogs().size(), 1);
        // Taken before the press, which closes the dialog. The name leaves out the press, so the
        // barrier row writes the same picture name as the light primaryTwoButton row.
        const QImage image = r.grab(QStringLiteral("modal-%1-%2").arg(typeName(type), dark ? "dark" : "light"));
        const CustomColors &colors = dark ? CustomColors::dark() : CustomColors::light();

        QQuickItem *card = r.find(QStringLiteral("modalCard"));
        QVERIFY(card);
        QCOMPARE(card->width(), 328.0);
        // The sample must hit plain card fill and not a glyph, so it lies 40 above the card's
        // centre.
        const QPoint inCard = r.centreOf(QStringLiteral("modalCard")) - QPoint(0, 40);
        QVERIFY2(closeTo(image.pixel(inCard), colors.rgba(ColorToken::uiUp03)), qPrintable(hex(image.pixel(inCard))));
        // The barrier is black at 54 % over the page.
        const QRgb barrier = lerpColor(colors.rgba(ColorToken::uiBackground), 0xFF000000, 0.54);
        // On a white page each channel would be 255 × 0.46, about 117. The tolerance of 4 leaves
        // room for rounding in the blend.
        QVERIFY2(closeTo(image.pixel(10, 10), barrier, 4), qPrintable(hex(image.pixel(10, 10))));

        QQuickItem *confirm = r.find(QStringLiteral("confirmButton"));
        QQuickItem *cancel = r.find(QStringLiteral("cancelButton"));
        // A button that is not found counts as width 0, matching the 0 in the data rows, so one
        // comparison checks both presence and size.
        QCOMPARE(confirm ? qRound(confirm->width()) : 0, confirmWidth);
        QCOMPARE(cancel ? qRound(cancel->width()) : 0, cancelWidth);
        if (confirm) {
            const QRgb fill = danger ? colors.rgba(ColorToken::danger) : colors.rgba(ColorToken::primary);
            // A point near the button's top left corner, away from the title in the middle. Scene
            // coordinates serve directly as pixel coordinates, which holds only while the picture
            // has one pixel per scene unit.
            const QPoint at = confirm->mapToScene(QPointF(8, 8)).toPoint();
            QVERIFY2(closeTo(image.pixel(at), fill), qPrintable(hex(image.pixel(at))));
            QCOMPARE(confirm->height(), 56.0);
        }
        if (cancel) {
            const QPoint at = cancel->mapToScene(QPointF(8, 8)).toPoint();
            QVERIFY2(closeTo(image.pixel(at), colors.rgba(ColorToken::cancel)), qPrintable(hex(image.pixel(at))));
        }
        if (confirm && cancel)
            QVERIFY(cancel->mapToScene({0, 0}).x() < confirm->mapToScene({0, 0}).x());

        // The press column doubles as the start of an object name: "confirm" becomes
        // "confirmButton". The barrier has no such name and is clicked in the window's corner.
        if (press == QLatin1String("barrier"))
            QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(press + QStringLiteral("Button")));
        // Tasks can only be moved, hence std::move. waitFor runs the event loop until the answer
        // arrives, so a click that misses its target shows up as a test that hangs, not as a
        // failed comparison.
        QCOMPARE(QCoro::waitFor(std::move(answer)), result);
        QVERIFY(host.dialogs().isEmpty());
    }

    void defaultTitlesAndTextColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void defaultTitlesAndTextColours()
    {
        QFETCH(bool, dark);
        DesignRenderer r;
        r.setDark(dark);
        QVERIFY(r.show(kRootQml, kWindow));
        ModalHost &host = r.container.read<ModalHost>();
        // Neither button title is given, so the texts checked below are the defaults.
        auto answer = host.showTextModal({.title = QStringLiteral("제목"),
                                          .subtitle = QStringLiteral("한 줄"),
                                          .type = ModalType::primaryTwoButton});
        QCoreApplication::processEvents();
        // Finds a button's title as its first direct child with a "text" property; deeper
        // descendants are not searched. Wrapping the title in another item would make this return
        // null and fail the check that follows.
        const auto titleOf = [&](const char *button) {
            for (QQuickItem *child : r.find(QString::fromLatin1(button))->childItems()) {
                if (child->property("text").isValid())
                    return child;
            }
            // The cast gives both returns the same type, which the lambda's deduced return type
            // requires.
            return static_cast<QQuickItem *>(nullptr);
        };
        QQuickItem *confirmTitle = titleOf("confirmButton");
        QQuickItem *cancelTitle = titleOf("cancelButton");
        QVERIFY(confirmTitle && cancelTitle);
        QCOMPARE(confirmTitle->property("text").toString(), QStringLiteral("확인"));
        QCOMPARE(cancelTitle->property("text").toString(), QStringLiteral("닫기"));
        // The primary confirm title keeps its dark text in both themes; cancel uses text01.
        QCOMPARE(confirmTitle->property("color").value<QColor>(), QColor::fromRgba(0xFF242424));
        const CustomColors &colors = dark ? CustomColors::dark() : CustomColors::light();
        QCOMPARE(cancelTitle->property("color").value<QColor>(), colors.color(ColorToken::text01));
        // A one-line message still takes a 60-high box.
        QQuickItem *message = r.find(QStringLiteral("modalMessage"));
        QVERIFY(message);
        // The parent is measured because the text item's own height need not be that of the box
        // around it.
        QCOMPARE(message->parentItem()->height(), 60.0);
        // Answers through the host by the dialog's id, without a click, and must give the same
        // result as the cancel button.
        host.cancel(host.dialogs().front().toMap().value(QStringLiteral("id")).toInt());
        QCOMPARE(QCoro::waitFor(std::move(answer)), ModalResult::cancelled);
    }

    void hangulIsSetInPretendard()
    {
        DesignRenderer r;
        QVERIFY(r.show(kRootQml, kWindow));
        auto answer = r.container.read<ModalHost>().showTextModal(
            {.title = QStringLiteral("이용 안내"), .subtitle = QStringLiteral("다시 로그인해주세요.")});
        QCoreApplication::processEvents();
        QQuickItem *title = r.find(QStringLiteral("modalTitle"));
        QVERIFY(title);
        const QFont font = title->property("font").value<QFont>();
        // QFontInfo describes the font that was actually matched, while QFont only repeats what
        // was asked for. A missing Pretendard would therefore be noticed here.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Pretendard"));
        QCOMPARE(QFontInfo(font).weight(), 700);
        // A raw font stands for one physical font without fallback. Ordinary text drawing would
        // silently borrow a missing glyph from another family.
        const QRawFont raw = QRawFont::fromFont(font);
        for (const QChar c : QStringLiteral("이용안내확인닫기"))
            QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
        // Relies on a new host numbering its first dialog 1. An invalid QVariant as the result
        // reaches the caller as dismissed.
        r.container.read<ModalHost>().finish(1, QVariant());
        QCOMPARE(QCoro::waitFor(std::move(answer)), ModalResult::dismissed);
    }

    // A click on the card, its text included, is no click on the barrier beneath.
    void clickOnTheCardKeepsTheDialog()
    {
        DesignRenderer r;
        QVERIFY(r.show(kRootQml, kWindow));
        ModalHost &host = r.container.read<ModalHost>();
        auto answer = host.showTextModal(
            {.title = QStringLiteral("이용 안내"), .subtitle = QStringLiteral("다시 로그인해주세요.")});
        QCoreApplication::processEvents();
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("modalTitle")));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("modalMessage")));
        QCoreApplication::processEvents();
        QCOMPARE(host.dialogs().size(), 1);
        // The same kind of click on the barrier does close the dialog, which shows that the two
        // clicks before it were really delivered to a dismissible one.
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(QCoro::waitFor(std::move(answer)), ModalResult::dismissed);
    }

    void nonDismissibleBarrierKeepsTheDialog()
    {
        DesignRenderer r;
        QVERIFY(r.show(kRootQml, kWindow));
        ModalHost &host = r.container.read<ModalHost>();
        auto answer = host.showTextModal({.title = QStringLiteral("초기화"),
                                          .subtitle = QStringLiteral("잠시만요"),
                                          .barrierDismissible = false,
                                          .barrierColor = QColor::fromRgba(0xCC000000)});
        QCoreApplication::processEvents();
        const QImage image = r.grab(QStringLiteral("modal-barrier-80"));
        // Alpha 0xCC is 204/255, or 80 % black. Over a white page that leaves 255 × 0.2 = 51,
        // which is 0x33.
        QVERIFY2(closeTo(image.pixel(10, 10), 0xFF333333, 4), qPrintable(hex(image.pixel(10, 10))));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(10, 10));
        // Lets a wrongly triggered close take effect before the dialogs are counted.
        QCoreApplication::processEvents();
        QCOMPARE(host.dialogs().size(), 1);
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("confirmButton")));
        QCOMPARE(QCoro::waitFor(std::move(answer)), ModalResult::confirmed);
    }

    void dialogsStackNewestOnTop()
    {
        DesignRenderer r;
        QVERIFY(r.show(kRootQml, kWindow));
        ModalHost &host = r.container.read<ModalHost>();
        // Both calls are left pending, so two dialogs are open together and each caller holds its
        // own task.
        auto first = host.showTextModal({.title = QStringLiteral("첫째"), .subtitle = QStringLiteral("1")});
        auto second = host.showTextModal(
            {.title = QStringLiteral("둘째"), .subtitle = QStringLiteral("2"), .type = ModalType::dangerOneButton});
        QCoreApplication::processEvents();
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("confirmButton")) + QPoint(0, 0));
        // The click reached the newest dialog only.
        QCOMPARE(QCoro::waitFor(std::move(second)), ModalResult::confirmed);
        QCOMPARE(host.dialogs().size(), 1);
        // The list runs from oldest to newest, so the front entry is the dialog that was opened
        // first.
        QCOMPARE(host.dialogs().front().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("첫째"));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(QCoro::waitFor(std::move(first)), ModalResult::dismissed);
    }

    void customContentReturnsItsResult()
    {
        DesignRenderer r;
        QVERIFY(r.show(kRootQml, kWindow));
        // Deletes the directory and the QML file when the test ends, so it has to stay in scope
        // while the dialog is in use.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ResetPrompt.qml"));
        QFile qml(file);
        QVERIFY(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick\nimport Tindral.Design\n"
                  "BaseModal {\n  property string question\n"
                  "  width: 555; type: Modal.ModalType.primaryTwoButton; closeOnTap: false\n"
                  "  onConfirmTapped: finished(true)\n  onCancelTapped: finished(false)\n"
                  "  StyledText { objectName: \"question\"; text: question }\n}\n");
        // Closing writes out the buffered text; the component is loaded from disk only afterwards.
        qml.close();
        ModalHost &host = r.container.read<ModalHost>();
        auto answer = host.showModal({.component = QUrl::fromLocalFile(file),
                                      .properties = {{QStringLiteral("question"), QStringLiteral("초기화할까요?")}}});
        QCoreApplication::processEvents();
        QQuickItem *question = r.find(QStringLiteral("question"));
        QVERIFY(question);
        QCOMPARE(question->property("text").toString(), QStringLiteral("초기화할까요?"));
        // A wider card stretches its buttons.
        QCOMPARE(r.find(QStringLiteral("modalCard"))->width(), 555.0);
        // Half of 555 is 277.5, so both sides are rounded, to 278, before they are compared.
        QCOMPARE(qRound(r.find(QStringLiteral("confirmButton"))->width()), qRound(555.0 / 2));
        r.grab(QStringLiteral("modal-custom-555"));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("confirmButton")));
        // showModal passes on the value given to finished() as a QVariant, here the true from
        // onConfirmTapped, instead of a ModalResult.
        QCOMPARE(QCoro::waitFor(std::move(answer)), QVariant(true));
    }

    void closingTheWindowAnswersWaitingCallers()
    {
        // Held by pointer so that the test decides when the host dies. It needs neither a window
        // nor a container.
        auto host = std::make_unique<ModalHost>(nullptr);
        auto answer = host->showTextModal({.title = QStringLiteral("제목"), .subtitle = QStringLiteral("내용")});
        // Destroying the host must complete the pending task; otherwise the caller would wait
        // forever on a dialog that is gone.
        host.reset();
        QCOMPARE(QCoro::waitFor(std::move(answer)), ModalResult::dismissed);
    }

    void presenterIsRegisteredForCallersBelow()
    {
        Container container;
        registerDesignServices(container);
        // Both lookups must lead to the same object. The cast brings the host to the interface
        // type, so that pointers of one type are compared.
        QCOMPARE(container.find<DialogPresenter>(), static_cast<DialogPresenter *>(&container.read<ModalHost>()));
    }

    void callersCanBeTestedWithAScriptedPresenter()
    {
        // Declared before the container that refers to it, and so destroyed after it.
        ScriptedDialogPresenter presenter;
        presenter.textAnswers = {ModalResult::cancelled, ModalResult::confirmed};
        Container container;
        container.registerRef<DialogPresenter>(presenter);
        // A caller as other subsystems write one: ask until the member confirms.
        const auto askTwice = [](DialogPresenter &dialogs) -> QCoro::Task<int> {
            // The loop stops after five questions even if no confirmation comes, so a wrong script
            // cannot keep it going.
            int asked = 0;
            ModalResult answer = ModalResult::cancelled;
            while (answer != ModalResult::confirmed && asked < 5) {
                ++asked;
                answer = co_await dialogs.showTextModal({.title = QStringLiteral("삭제"),
                                                         .subtitle = QStringLiteral("삭제할까요?"),
                                                         .type = ModalType::dangerTwoButton});
            }
            co_return asked;
        };
        // The script is used in order: the first question gets cancelled, the second confirmed,
        // and the loop ends with asked at 2.
        QCOMPARE(QCoro::waitFor(askTwice(*container.find<DialogPresenter>())), 2);
        // The presenter records each request, so a test can check what a caller asked for as well
        // as how it reacted.
        QCOMPARE(presenter.textModals.size(), 2);
        QCOMPARE(presenter.textModals.front().type, ModalType::dangerTwoButton);
        // An empty script answers as a closed window would.
        QCOMPARE(QCoro::waitFor(presenter.showTextModal({})), ModalResult::dismissed);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc file has to be included here, after
// the class.
QTEST_MAIN(TestModalRender)
#include "tst_modal_render.moc"
