// The small controls, the grid and container, the overlay layer and the dark-mode setting
// screen, drawn offscreen: their colours by theme, their pointer handling and their layout.
// Pictures go to the build folder.

#include "design/overlay/overlay_slot.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/tokens/custom_colors.h"
#include "storage/pref_helper.h"
#include "support/render_fixture.h"
#include "support/test_env.h"

#include <QCoroTask>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;

namespace {

// Loads small QML scenes through DesignRenderer and checks them by the pixels of a grabbed
// picture, by the properties of items looked up by objectName, and by the state left in the
// renderer's container after simulated clicks. The button and keyword tests share this sheet, so
// its objectNames, its layout and its tap counter are part of what they rely on; the other tests
// bring their own scene. Each test function builds a fresh renderer and scene, so a tap count
// starts at zero in every run.
constexpr auto kSheet = R"QML(
import QtQuick
import Tindral.Design
Rectangle {
    color: Theme.colors.uiBackground
    property int taps: 0
    Column {
        x: 24; y: 24; spacing: 16
        Row {
            spacing: 12
            BaseButton { objectName: "primary"; title: "동의"; type: "primary"; onTapped: taps++ }
            BaseButton { objectName: "secondary"; title: "보조"; type: "secondary" }
            BaseButton { objectName: "tertiary"; title: "세번째"; type: "tertiary" }
            BaseButton { objectName: "cancel"; title: "동의 안함"; type: "cancel" }
            BaseButton { objectName: "cancelBlack"; title: "닫기"; type: "cancelBlack" }
            BaseButton { objectName: "danger"; title: "삭제"; type: "danger" }
            BaseButton { objectName: "Primary"; title: "대문자"; type: "Primary" }
        }
        Row {
            spacing: 12
            BaseButton { objectName: "disabled"; title: "인증하기"; isEnabled: false; width: 200; onTapped: taps += 100 }
            DefaultButton { objectName: "defaultButton"; title: "전체취소" }
            DefaultLabel { text: "NEW"; color: Theme.colors.error }
            SpeechBubble { StyledText { text: "완독까지 3일"; color: Theme.fixed.white; textStyle: Theme.text.caption2 } }
        }
        Row {
            spacing: 8
            Keywords { objectName: "kwL"; size: "L"; text: "오디오북"; colorName: "audio" }
            Keywords { objectName: "kwS"; size: "S"; text: "오디오북"; colorName: "audio" }
            Keywords { objectName: "kwXS"; size: "XS"; text: "챗북"; colorName: "chatbook" }
            Keywords { objectName: "kwXXS"; size: "XXS"; text: "도슨트북"; colorName: "text04" }
            Keywords { objectName: "kwM"; size: "M"; text: "기본"; colorName: "darkMode" }
            Keywords { objectName: "kwError"; text: "오류"; colorName: "error" }
            Keywords { objectName: "kwText03"; text: "키워드"; colorName: "text03" }
        }
        BaseButton { objectName: "tutorial"; title: "알아보기"; width: 425; height: 100; radius: 42; fontSize: 36; shadow: true }
    }
}
)QML";

// Ties a button of the sheet, by its objectName, to colour tokens rather than to fixed colours, so
// one table serves both the light and the dark run.
struct Expected
{
    const char *name;
    ColorToken fill;
    ColorToken press;
};

} // namespace

class TestComponentsRender : public QObject
{
    Q_OBJECT

public:
    // QTest runs this before it constructs the application, so the rendering choice is made before
    // any window exists.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void componentSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The theme is set before the sheet is shown, and the expected colours are taken from the
    // matching palette, so both rows run the same checks.
    void componentSheet()
    {
        QFETCH(bool, dark);
        DesignRenderer r;
        r.setDark(dark);
        QVERIFY(r.show(kSheet, {1100, 420}));
        const QImage image = r.grab(dark ? QStringLiteral("components-dark") : QStringLiteral("components-light"));
        const CustomColors &colors = dark ? CustomColors::dark() : CustomColors::light();
        // The column starts at 24,24, so the pixel at 4,4 shows bare page. If this fails, the
        // theme itself is off and the button colours below would mislead.
        QVERIFY2(closeTo(image.pixel(4, 4), colors.rgba(ColorToken::uiBackground)), qPrintable(hex(image.pixel(4, 4))));
        using enum ColorToken;
        // Two rows do not follow their own name: cancelBlack shares the fill of cancel, and the
        // capitalised type "Primary" has to give the same colour as "primary".
        const Expected buttons[] = {{"primary", primary, primaryPress},    {"secondary", secondary, secondaryPress},
                                    {"tertiary", tertiary, tertiaryPress}, {"cancel", cancel, cancelPress},
                                    {"cancelBlack", cancel, cancelPress},  {"danger", danger, dangerPress},
                                    {"Primary", primary, primaryPress}};
        for (const Expected &button : buttons) {
            QQuickItem *item = r.find(QString::fromLatin1(button.name));
            QVERIFY(item);
            // Sampled 6 pixels in from the top left rather than at the centre, where the title
            // could cover the fill.
            const QPoint corner = item->mapToScene(QPointF(6, 6)).toPoint();
            QVERIFY2(closeTo(image.pixel(corner), colors.rgba(button.fill)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(button.name), hex(image.pixel(corner)))));
        }
        // A disabled button is drawn at 40 % over the page.
        QQuickItem *disabled = r.find(QStringLiteral("disabled"));
        // The expected value lies 40 % of the way from the page colour to primary: a channel of
        // 200 on the page and 100 in primary would give 160. Blending rounds, hence the wider
        // tolerance of 4.
        const QRgb faded = lerpColor(colors.rgba(uiBackground), colors.rgba(primary), 0.4);
        QVERIFY2(closeTo(image.pixel(disabled->mapToScene(QPointF(6, 6)).toPoint()), faded, 4),
                 qPrintable(hex(image.pixel(disabled->mapToScene(QPointF(6, 6)).toPoint()))));
        // The quaternary default button is filled with ui05.
        const QPoint defaultButton = r.find(QStringLiteral("defaultButton"))->mapToScene(QPointF(6, 6)).toPoint();
        QVERIFY2(closeTo(image.pixel(defaultButton), colors.rgba(ui05)), qPrintable(hex(image.pixel(defaultButton))));
    }

    // One renderer goes through three gestures in a row, so the tap count carries over from each
    // step to the next. The theme is not set here, and the colours are compared with the light
    // palette.
    void buttonPointerHandling()
    {
        DesignRenderer r;
        QQuickItem *root = r.show(kSheet, {1100, 420});
        QVERIFY(root);
        const CustomColors &colors = CustomColors::light();
        const QPoint primary = r.centreOf(QStringLiteral("primary"));
        const QPoint corner = r.find(QStringLiteral("primary"))->mapToScene(QPointF(6, 6)).toPoint();

        // Press and release are sent separately so that a picture can be taken while the button is
        // held down.
        QTest::mousePress(r.view.get(), Qt::LeftButton, {}, primary);
        QVERIFY(closeTo(r.grab(QStringLiteral("button-pressed")).pixel(corner), colors.rgba(ColorToken::primaryPress)));
        QTest::mouseRelease(r.view.get(), Qt::LeftButton, {}, primary);
        QCOMPARE(root->property("taps").toInt(), 1);
        QVERIFY(closeTo(r.grab(QStringLiteral("button-released")).pixel(corner), colors.rgba(ColorToken::primary)));

        // Released outside: back to normal, no tap.
        QTest::mousePress(r.view.get(), Qt::LeftButton, {}, primary);
        // This point is still inside the 1100 by 420 window but far from the button in the top
        // row, so the release is delivered and only its position can cancel the tap.
        QTest::mouseMove(r.view.get(), QPoint(1000, 400));
        QTest::mouseRelease(r.view.get(), Qt::LeftButton, {}, QPoint(1000, 400));
        // Still 1 from the first gesture; a tap counted on this release would make it 2.
        QCOMPARE(root->property("taps").toInt(), 1);
        QVERIFY(closeTo(r.grab(QStringLiteral("button-cancelled")).pixel(corner), colors.rgba(ColorToken::primary)));

        // Disabled: the pressed colour shows, the tap never runs.
        const QPoint disabled = r.centreOf(QStringLiteral("disabled"));
        const QPoint disabledCorner = r.find(QStringLiteral("disabled"))->mapToScene(QPointF(6, 6)).toPoint();
        QTest::mousePress(r.view.get(), Qt::LeftButton, {}, disabled);
        // The 40 % fade applies to the pressed colour as well, so the expected pixel is mixed from
        // primaryPress instead of primary.
        const QRgb pressedFaded
            = lerpColor(colors.rgba(ColorToken::uiBackground), colors.rgba(ColorToken::primaryPress), 0.4);
        QVERIFY(closeTo(r.grab(QStringLiteral("button-disabled-pressed")).pixel(disabledCorner), pressedFaded, 4));
        QTest::mouseRelease(r.view.get(), Qt::LeftButton, {}, disabled);
        // The disabled button's handler adds 100, not 1, so a tap that slipped through would read
        // 101 and could not be mistaken for one of the primary button.
        QCOMPARE(root->property("taps").toInt(), 1);
    }

    void keywordMeasures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("L") << "kwL" << 26.0 << 13.0;
        QTest::newRow("S") << "kwS" << 18.0 << 8.0;
        QTest::newRow("XS") << "kwXS" << 21.0 << 10.0;
        QTest::newRow("XXS") << "kwXXS" << 16.0 << 8.0;
        // The sheet gives this keyword size "M", which must fall back to the measures of L, 26
        // high with a font size of 13, instead of failing or collapsing.
        QTest::newRow("unknown size keeps L") << "kwM" << 26.0 << 13.0;
    }

    void keywordMeasures()
    {
        QFETCH(QString, name);
        QFETCH(double, height);
        QFETCH(double, fontSize);
        DesignRenderer r;
        QVERIFY(r.show(kSheet, {1100, 420}));
        QQuickItem *chip = r.find(name);
        QVERIFY(chip);
        QCOMPARE(chip->height(), height);
        // A key missing from measures would convert to 0 here, so a renamed entry fails the
        // comparison.
        QCOMPARE(chip->property("measures").toMap().value(QStringLiteral("fontSize")).toDouble(), fontSize);
    }

    void keywordColours()
    {
        DesignRenderer r;
        QVERIFY(r.show(kSheet, {1100, 420}));
        const CustomColors &colors = CustomColors::light();
        // The chip is searched for inside each keyword, because every keyword examined here has a
        // child of that same name.
        QQuickItem *error = r.find(QStringLiteral("kwError"))->findChild<QQuickItem *>(QStringLiteral("chip"));
        QQuickItem *text03 = r.find(QStringLiteral("kwText03"))->findChild<QQuickItem *>(QStringLiteral("chip"));
        QQuickItem *audio = r.find(QStringLiteral("kwL"))->findChild<QQuickItem *>(QStringLiteral("chip"));
        QVERIFY(error && text03 && audio);
        const QColor errorFill = error->property("color").value<QColor>();
        // rgb() leaves the alpha out, so the hue is compared exactly and the 11 % opacity is
        // checked separately, with room for rounding.
        QCOMPARE(errorFill.rgb(), colors.color(ColorToken::error).rgb());
        QVERIFY(qAbs(errorFill.alphaF() - 0.11) < 0.01);
        // The audio keyword has a fully transparent fill; its colour appears in the border,
        // checked below.
        QCOMPARE(audio->property("color").value<QColor>().alpha(), 0);
        // A rectangle's border is a grouped property, so it is fetched as an object first and its
        // colour read from that.
        const auto border = [](QQuickItem *chip) {
            return chip->property("border").value<QObject *>()->property("color").value<QColor>();
        };
        // The text03 keyword takes its border from ui05 and not from the token it is named after.
        QCOMPARE(border(text03), colors.color(ColorToken::ui05));
        QCOMPARE(border(audio), colors.color(ColorToken::audio));
    }

    void gridRowsAndCells()
    {
        DesignRenderer r;
        QQuickItem *root = r.show(R"QML(
import QtQuick
import Tindral.Design
Item {
    RowBasedGridView {
        objectName: "grid"
        anchors.fill: parent
        items: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]
        cellDelegate: Rectangle {
            property var cellItem
            property int position
            objectName: "cell" + cellItem
            implicitHeight: cellItem === "9" ? 120 : 80
            color: Theme.colors.primary
            Text { text: parent.cellItem + "@" + parent.position }
        }
    }
}
)QML",
                                  {1200, 600});
        QVERIFY(root);
        r.grab(QStringLiteral("grid-1200"));
        QQuickItem *grid = r.find(QStringLiteral("grid"));
        // Ten items in seven columns make two rows, 7 + 3; count is the number of rows, not of
        // items.
        QCOMPARE(grid->property("columns").toInt(), 7);
        QCOMPARE(grid->property("count").toInt(), 2);
        QQuickItem *first = r.find(QStringLiteral("cell1"));
        QQuickItem *eighth = r.find(QStringLiteral("cell8"));
        QQuickItem *tenth = r.find(QStringLiteral("cell10"));
        QVERIFY(first && eighth && tenth);
        // The short last row keeps the cell width of full rows; spacers fill the rest.
        QCOMPARE(tenth->width(), first->width());
        // The width left for cells is 1200 less 24 on both sides and six gaps of 8, so 1104;
        // divided by 7 that is about 157.7, rounded to 158 on both sides of the comparison.
        QCOMPARE(qRound(first->width()), qRound((1200 - 48 - 6 * 8) / 7.0));
        QCOMPARE(first->mapToScene({0, 0}).x(), 24.0);
        QCOMPARE(first->property("position").toInt(), 0);
        // position is not the index in items: the tenth item has index 9 and is in column 2 of its
        // row, counted from 0, yet its position is 4.
        QCOMPARE(tenth->property("position").toInt(), 4);
        // Cells of a row stretch to its tallest; rows are 16 apart.
        QCOMPARE(eighth->height(), 120.0);
        // Only "9" asks for 120, so "8" beside it grows from 80 to 120 while the first row keeps
        // 80. The stretch stays within a row.
        QCOMPARE(first->height(), 80.0);
        // The second row starts at 80 + 16 = 96, which also shows that nothing is added above the
        // first row.
        QCOMPARE(eighth->mapToScene({0, 0}).y(), 80.0 + 16.0);
        QVERIFY(!r.find(QStringLiteral("cell11")));
    }

    // An empty list must give zero rows, not one row made up of spacers.
    void emptyGridHasNoRows()
    {
        DesignRenderer r;
        QVERIFY(r.show("import QtQuick\nimport Tindral.Design\nRowBasedGridView { objectName: \"grid\"; items: [] }\n",
                       {800, 400}));
        QCOMPARE(r.find(QStringLiteral("grid"))->property("count").toInt(), 0);
    }

    void maxWidthMargins_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("boxX");
        QTest::addColumn<double>("boxWidth");
        // The margin changes exactly at 1024: 1023 - 2 * 16 = 991, but 1024 - 2 * 32 = 960, so the
        // box gets narrower as the window grows by one pixel. At 1600 the limit of 640 decides,
        // and the rest is halved: (1600 - 640) / 2 = 480.
        QTest::newRow("1023: 16 each side") << 1023 << 16.0 << 991.0;
        QTest::newRow("1024: 32 each side") << 1024 << 32.0 << 960.0;
        QTest::newRow("wide: centred at 640") << 1600 << 480.0 << 640.0;
    }

    void maxWidthMargins()
    {
        QFETCH(int, window);
        QFETCH(double, boxX);
        QFETCH(double, boxWidth);
        DesignRenderer r;
        // The limit is 640 only for windows wider than 1500. The two narrower rows get 1550, more
        // than their whole width, so there the margins alone set the box.
        QVERIFY(r.show("import QtQuick\nimport Tindral.Design\n"
                       "Item { MaxWidthContainer { width: parent.width; height: 40; maxWidth: 640 > 0 && parent.width "
                       "> 1500 ? 640 : 1550 } }\n",
                       {window, 100}));
        QQuickItem *box = r.find(QStringLiteral("maxWidthBox"));
        QCOMPARE(box->mapToScene({0, 0}).x(), boxX);
        QCOMPARE(box->width(), boxWidth);
    }

    void overlayKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::newRow("toast") << "toast"
                               << "toast";
        QTest::newRow("text") << "text"
                              << "overlayText";
        QTest::newRow("downloading") << "downloading"
                                     << "downloadingNotice";
        QTest::newRow("dialog") << "dialog"
                                << "sessionDialog";
    }

    // The kind selects the call on the slot, the expected blocking and dimming, and the picture's
    // name; item is the objectName that must exist once the overlay is up.
    void overlayKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        DesignRenderer r;
        QQuickItem *root = r.show(R"QML(
import QtQuick
import Tindral.Design
Loading {
    id: window
    property int taps: 0
    Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground }
    BaseButton { objectName: "under"; x: 10; y: 10; title: "아래"; onTapped: window.taps++ }
}
)QML",
                                  {800, 600});
        QVERIFY(root);
        OverlaySlot &slot = r.container.read<OverlaySlot>();
        bool confirmed = false;
        // The doubled backslash puts a backslash and an n into the toast's text as two characters,
        // not a line break. Each waitFor returns while its overlay is still showing; for the
        // dialog this means the task does not wait for an answer, which comes from the click
        // further down.
        if (kind == QLatin1String("toast"))
            QCoro::waitFor(slot.showDefaultToastOverlay(QStringLiteral("링크가 복사되었습니다.\\n공유해보세요.")));
        else if (kind == QLatin1String("text"))
            QCoro::waitFor(slot.showTextOverlay(QStringLiteral("업데이트 중입니다")));
        else if (kind == QLatin1String("downloading"))
            QCoro::waitFor(slot.showDownloadingOverlay());
        else
            QCoro::waitFor(slot.showDialogOverlay([&] { confirmed = true; }));
        // Lets pending events run, so that the scene can react to the slot's new state before it
        // is drawn and searched.
        QCoreApplication::processEvents();
        const QImage image = r.grab(QStringLiteral("overlay-") + kind);
        QVERIFY(r.find(item));
        // The toast leaves the window usable; the others block it and dim all but the download notice.
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("under")));
        // The click goes to the button's position whatever lies on top, so the counter tells
        // whether the overlay let it through.
        QCOMPARE(root->property("taps").toInt(), kind == QLatin1String("toast") ? 1 : 0);
        const QRgb page = CustomColors::light().rgba(ColorToken::uiBackground);
        // Dimming is black at 70 % over the page, so a channel of 200 would drop to 60. The
        // sampled pixel lies 10 pixels from the bottom right corner, away from the overlay's own
        // content.
        const QRgb expected = (kind == QLatin1String("toast") || kind == QLatin1String("downloading"))
            ? page
            : lerpColor(page, 0xFF000000, 0.7);
        QVERIFY2(closeTo(image.pixel(790, 590), expected, 4), qPrintable(hex(image.pixel(790, 590))));
        if (kind == QLatin1String("dialog")) {
            QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("confirmButton")));
            // Checked straight after the click, without waiting: confirming has to run the
            // callback and clear the slot before the click call returns.
            QVERIFY(confirmed);
            QVERIFY(!slot.isShowing());
        }
    }

    void darkModeSettingScreen()
    {
        // Declared before the renderer, so it is destroyed after it and after the PrefHelper that
        // the renderer's container holds.
        TempAppDir dir;
        DesignRenderer r;
        // The preferences go into the container, with a known starting mode, before the screen is
        // loaded. Starting from light makes the change to dark below a real one.
        auto &prefs = r.container.put(std::make_unique<storage::PrefHelper>());
        prefs.init();
        prefs.setThemeMode(QStringLiteral("light"));
        QQuickItem *root = r.show("import QtQuick\nimport Tindral.Design\n"
                                  "Rectangle { color: Theme.colors.uiBackground\n"
                                  "  DarkModeSettingScreen { objectName: \"screen\"; anchors.fill: parent } }\n",
                                  {900, 500});
        QVERIFY(root);
        r.grab(QStringLiteral("dark-mode-setting-light"));
        // Opened as the first page: no back arrow.
        QVERIFY(!r.find(QStringLiteral("backButton")));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("themeOption1")));
        // A click has to reach both places: the notifier that drives the running theme and the
        // stored preference. Checking one alone would miss a choice that is applied but not saved,
        // or the reverse.
        QCOMPARE(r.container.read<ThemeModeNotifier>().value(), DarkModeType::dark);
        QCOMPARE(prefs.getThemeMode(), std::optional<QString>(QStringLiteral("dark")));
        auto &animation = r.container.read<Theme>().animation();
        // Jumps to the end of the colour transition; a picture taken midway would show a mix of
        // the light and dark backgrounds.
        animation.setCurrentTime(animation.duration());
        const QImage dark = r.grab(QStringLiteral("dark-mode-setting-dark"));
        // Compared with a fixed colour instead of a palette token, so a change to the dark page
        // background has to be made here too.
        QVERIFY2(closeTo(dark.pixel(890, 490), 0xFF171717), qPrintable(hex(dark.pixel(890, 490))));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("themeOption2")));
        // Choosing the system mode stores the word "system" itself, not the light or dark it
        // currently resolves to.
        QCOMPARE(prefs.getThemeMode(), std::optional<QString>(QStringLiteral("system")));
        QCOMPARE(r.container.read<ThemeModeNotifier>().value(), DarkModeType::system);
    }
};

QTEST_MAIN(TestComponentsRender)
#include "tst_components_render.moc"
