// The token tables, their interpolation, the type scale, the icon factories and the width and
// dialog rules, as plain values.

#include "design/layout/breakpoints.h"
#include "design/modal/modal_layout.h"
#include "design/tokens/asset_references.h"
#include "design/tokens/custom_assets.h"
#include "design/tokens/custom_colors.h"
#include "design/tokens/text_styles.h"

#include <QTest>

using namespace tindral;
using namespace tindral::design;

// Lets the token enums travel in test columns as typed values. The macro specialises a Qt
// template, so it stands at global scope with full names.
Q_DECLARE_METATYPE(tindral::design::ColorToken)
Q_DECLARE_METATYPE(tindral::design::AssetToken)

class TestDesignTokens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Samples both colour sets across the table, including its first and last rows. The u suffix
    // keeps each colour an unsigned int like QRgb, since row data must have the exact type of its
    // column.
    void colorSets_data()
    {
        QTest::addColumn<ColorToken>("token");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        using enum ColorToken;
        QTest::newRow("ui background") << uiBackground << "uiBackground"
                                       << "ui-background" << 0xFFFFFFFFu << 0xFF171717u;
        QTest::newRow("ui 05") << ui05 << "ui05"
                               << "ui-05" << 0xFFECECECu << 0xFF6F6F6Fu;
        QTest::newRow("ui up 03") << uiUp03 << "uiUp03"
                                  << "ui-up-03" << 0xFFFFFFFFu << 0xFF555555u;
        QTest::newRow("primary") << primary << "primary"
                                 << "primary" << 0xFFFFEB60u << 0xFFFEF08Cu;
        QTest::newRow("primary press") << primaryPress << "primaryPress"
                                       << "primary-press" << 0xFFFFE04Bu << 0xFFFFF7BFu;
        QTest::newRow("secondary press") << secondaryPress << "secondaryPress"
                                         << "secondary-press" << 0xFF242424u << 0xFFFFFFFFu;
        // The showcase label is stored text, not made from the field name: here it is dangerPress,
        // while primaryPress is shown as primary-press.
        QTest::newRow("danger press label") << dangerPress << "dangerPress"
                                            << "dangerPress" << 0xFFBC1A1Au << 0xFFEB683Fu;
        QTest::newRow("cancel") << cancel << "cancel"
                                << "cancel" << 0xFFC1C1C1u << 0xFF6F6F6Fu;
        QTest::newRow("text 01") << text01 << "text01"
                                 << "text-01" << 0xFF242424u << 0xFFFBFBFBu;
        QTest::newRow("text 04") << text04 << "text04"
                                 << "text-04" << 0xFF8B8B8Bu << 0xFFA5A5A5u;
        QTest::newRow("audio") << audio << "audio"
                               << "audio" << 0xFFA451F7u << 0xFFB773FBu;
        // The last token that has a showcase label; the unlabelled colours begin right after it.
        QTest::newRow("focus, last named") << focus << "focus"
                                           << "focus" << 0xFF469FE3u << 0xFF81BFEFu;
        // An empty label marks a fixed colour, which has the same value in both sets.
        QTest::newRow("fixed 01") << fixed01 << "fixed01"
                                  << "" << 0xFFFF7A5Au << 0xFFFF7A5Au;
        // The alpha is 70 % of 255, or 178.5, cut to 178, which is 0xB2.
        QTest::newRow("fixed 06 at 70 %") << fixed06 << "fixed06"
                                          << "" << 0xB2B0B3BCu << 0xB2B0B3BCu;
        QTest::newRow("palette 14, last") << palette14 << "palette14"
                                          << "" << 0xFFAA8525u << 0xFFAA8525u;
    }

    // Reads each token in three ways that must agree: through the two sets, through its table row,
    // and back from its field name to the token.
    void colorSets()
    {
        QFETCH(ColorToken, token);
        QFETCH(QString, field);
        QFETCH(QString, label);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        QCOMPARE(CustomColors::light().rgba(token), light);
        QCOMPARE(CustomColors::dark().rgba(token), dark);
        const ColorTokenInfo &info = colorTokenInfo(token);
        QCOMPARE(QLatin1String(info.field), field);
        QCOMPARE(QLatin1String(info.showcaseLabel), label);
        // The token is wrapped in an optional because QCOMPARE needs both sides to have the same
        // type, and the lookup returns none for an unknown name.
        QCOMPARE(colorTokenByField(field), std::optional<ColorToken>(token));
    }

    // Sixty colours, the first 39 of them named; counted here rather than read from the
    // constants the table is sized by.
    void colorTableIsInDeclarationOrder()
    {
        const auto table = colorTokenTable();
        // A new colour must change this number, and a new labelled one also the 39 at the end.
        QCOMPARE(int(table.size()), 60);
        int named = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // A missing row shows as a zero-filled one out of place.
            QCOMPARE(int(table[i].token), int(i));
            // The pointer is tested before it is read, so a row without a field name fails with
            // its index instead of crashing.
            QVERIFY2(table[i].field && *table[i].field, qPrintable(QString::number(i)));
            // Named tokens carry a showcase label and come first; the fixed colours are equal in both sets.
            if (QByteArray(table[i].showcaseLabel).isEmpty()) {
                // A colour without a label that differed between the sets would fail here, so a
                // themed colour has to be given a label.
                QCOMPARE(table[i].light, table[i].dark);
            } else {
                // The count equals the index only while no unlabelled row has gone before. A
                // labelled row at index 40 after 39 named ones would compare 39 with 40 and fail.
                QCOMPARE(named, int(i));
                ++named;
            }
        }
        // The labelled tokens are therefore rows 0 to 38, and the 21 fixed colours rows 39 to 59.
        QCOMPARE(named, 39);
    }

    // Expected colours between light at 0 and dark at 1, worked out channel by channel.
    void colorInterpolation_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<ColorToken>("token");
        QTest::addColumn<QRgb>("expected");
        using enum ColorToken;
        QTest::newRow("text02 at 0") << 0.0 << text02 << 0xFF555555u;
        // Each channel goes from 0x55 (85) to 0xDF (223), and the middle is exactly 154, or 0x9A.
        QTest::newRow("text02 halfway") << 0.5 << text02 << 0xFF9A9A9Au;
        QTest::newRow("text02 at 1") << 1.0 << text02 << 0xFFDFDFDFu;
        // From 0x24 (36) to 0xFF (255) the middle is 145.5, which becomes 145, or 0x91; rounding
        // would give 0x92.
        QTest::newRow("secondaryPress halfway, cut toward zero") << 0.5 << secondaryPress << 0xFF919191u;
        // Red gives 254.5 and becomes 0xFE, green 237.5 and becomes 0xED, blue exactly 118, or
        // 0x76.
        QTest::newRow("primary halfway") << 0.5 << primary << 0xFFFEED76u;
        // Equal ends must come back exactly at any t. Because fractions are cut, a sum that landed
        // just under the whole number would lose one step.
        QTest::newRow("chatbook equal in both") << 0.37 << chatbook << 0xFFEB683Fu;
        QTest::newRow("fixed06 keeps its alpha") << 0.5 << fixed06 << 0xB2B0B3BCu;
        QTest::newRow("palette05 equal in both") << 0.9 << palette05 << 0xFFE9C761u;
    }

    void colorInterpolation()
    {
        QFETCH(double, t);
        QFETCH(ColorToken, token);
        QFETCH(QRgb, expected);
        const CustomColors mixed = CustomColors::light().lerp(&CustomColors::dark(), t);
        // Compared as hexadecimal text so that a failure shows readable colours instead of large
        // decimal numbers.
        QCOMPARE(QString::number(mixed.rgba(token), 16), QString::number(expected, 16));
    }

    // The ends must equal the whole sets, not just the sampled tokens, or a finished theme change
    // would leave colours slightly off.
    void interpolationEndsAreTheSets()
    {
        QVERIFY(CustomColors::light().lerp(&CustomColors::dark(), 0.0) == CustomColors::light());
        QVERIFY(CustomColors::light().lerp(&CustomColors::dark(), 1.0) == CustomColors::dark());
        // The receiver is the start and the argument the end, so the same rule holds going from
        // dark to light.
        QVERIFY(CustomColors::dark().lerp(&CustomColors::light(), 1.0) == CustomColors::light());
        // Without another set the receiver comes back unchanged.
        QVERIFY(CustomColors::dark().lerp(nullptr, 0.5) == CustomColors::dark());
    }

    void lerpColorMovesEveryChannel()
    {
        // Alpha moves like the colours: all four channels go from 0 to 127.5 and are cut to 127,
        // or 0x7F.
        QCOMPARE(lerpColor(0x00000000, 0xFFFFFFFF, 0.5), QRgb(0x7F7F7F7F));
        // Channels may move in opposite directions. Alpha falls from 255 to 191.25, giving 0xBF,
        // while red rises from 0 to 63.75, giving 0x3F.
        QCOMPARE(lerpColor(0xFF000000, 0x00FF0000, 0.25), QRgb(0xBF3F0000));
    }

    // Dark file names follow no single pattern, so the table stores both names and these rows take
    // one of each form.
    void assetSets_data()
    {
        QTest::addColumn<AssetToken>("token");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        using enum AssetToken;
        QTest::newRow("-white") << share16 << "icon-share-16_1.png"
                                << "icon-share-16_1-white.png";
        QTest::newRow("_white") << share24 << "icon-share-24_1.png"
                                << "icon-share-24_1_white.png";
        // The dark file here has a different base name altogether, so it could not be found by
        // adding a suffix to the light one.
        QTest::newRow("own dark name") << likeBook << "icon-viewer-list-20_1.5.png"
                                       << "icon-like_book-20_1.5-white.png";
        QTest::newRow("tab _dark") << tabWebtoon << "icon-webtoon-24_2.png"
                                   << "icon-webtoon-24_2_dark.png";
        QTest::newRow("close") << close24 << "icon-x-24_2px.png"
                               << "icon-x-24_2px-white.png";
        QTest::newRow("36 px") << statisticsRoutine36 << "icon-statistics_routine-36.png"
                               << "icon-statistics_routine-36-white.png";
    }

    void assetSets()
    {
        QFETCH(AssetToken, token);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(CustomAssets::light().path(token), QStringLiteral("assets/images/") + light);
        QCOMPARE(CustomAssets::dark().path(token), QStringLiteral("assets/images/") + dark);
    }

    // The two sets are first shown to differ; otherwise equality with the light set would prove
    // nothing.
    void assetPathsDoNotInterpolate()
    {
        // Toward the other set all the way: a lerp that moved would end on the dark paths.
        QVERIFY(CustomAssets::light() != CustomAssets::dark());
        for (double t : {0.0, 0.5, 1.0})
            QVERIFY(CustomAssets::light().lerp(&CustomAssets::dark(), t) == CustomAssets::light());
    }

    // The row index must equal the token's value, and each row must hold a field name and two
    // non-empty paths.
    void assetTableIsInDeclarationOrder()
    {
        const auto table = assetTokenTable();
        QCOMPARE(int(table.size()), 44);
        for (std::size_t i = 0; i < table.size(); ++i) {
            QCOMPARE(int(table[i].token), int(i));
            // Each pointer is tested before the character it points to, so a missing name fails
            // with the row number.
            QVERIFY2(table[i].field && table[i].light && *table[i].light && table[i].dark && *table[i].dark,
                     qPrintable(QString::number(i)));
            // Going from name to token and back also shows that field names are unique: two rows
            // sharing a name could not both get their own token.
            QCOMPARE(assetTokenByField(QLatin1String(table[i].field)), std::optional<AssetToken>(table[i].token));
        }
    }

    // Letter spacing is mostly -0.002 times the size, as with display5, where 40 gives -0.08. The
    // rows marked as not -0.028 break that pattern.
    void textStyles_data()
    {
        QTest::addColumn<QString>("factory");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("letterSpacing");
        QTest::addColumn<double>("lineHeight");
        QTest::newRow("display5") << "display5" << 40.0 << 700 << -0.08 << 52.0;
        QTest::newRow("display4") << "display4" << 36.0 << 700 << -0.072 << 46.0;
        QTest::newRow("display3") << "display3" << 32.0 << 700 << -0.064 << 42.0;
        QTest::newRow("display1") << "display1" << 24.0 << 700 << -0.048 << 34.0;
        QTest::newRow("headline") << "headline" << 20.0 << 700 << -0.04 << 28.0;
        QTest::newRow("subhead2") << "subhead2" << 14.0 << 700 << -0.028 << 20.0;
        QTest::newRow("bodyLong2") << "bodyLong2" << 16.0 << 400 << -0.032 << 28.0;
        // By the usual factor a size of 14 would give -0.028. This style has -0.032 and body1 has
        // -0.036, so their spacing cannot be computed from the size.
        QTest::newRow("bodyLong1 not -0.028") << "bodyLong1" << 14.0 << 400 << -0.032 << 24.0;
        QTest::newRow("body1 not -0.028") << "body1" << 14.0 << 400 << -0.036 << 20.0;
        QTest::newRow("caption1") << "caption1" << 10.0 << 400 << -0.02 << 14.0;
        // Same size, spacing and line height as headline; only the weight differs.
        QTest::newRow("headlineRegular") << "headlineRegular" << 20.0 << 400 << -0.04 << 28.0;
        QTest::newRow("display1Regular") << "display1Regular" << 24.0 << 400 << -0.048 << 34.0;
    }

    void textStyles()
    {
        QFETCH(QString, factory);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(double, letterSpacing);
        QFETCH(double, lineHeight);
        const auto style = textStyle(factory);
        // An unknown name gives an empty optional, which must be caught before the fields are
        // read.
        QVERIFY(style);
        QCOMPARE(style->family, QStringLiteral("Pretendard"));
        QCOMPARE(style->size, size);
        QCOMPARE(style->weight, weight);
        QCOMPARE(style->letterSpacing, letterSpacing);
        // The line height comes from a function rather than a stored field, so a tiny rounding
        // error is allowed.
        QVERIFY(qAbs(style->lineHeight() - lineHeight) < 1e-9);
    }

    // Style names are matched with their case: body1 exists, Body1 does not.
    void unknownTextStyleIsNone() { QVERIFY(!textStyle(QStringLiteral("Body1"))); }

    void themedIconFactoriesFollowTheSet()
    {
        const auto icons = iconFactoryTable();
        // The member is found by its token and not by position, so the table can be reordered
        // without breaking this part.
        const auto share = std::find_if(icons.begin(), icons.end(),
                                        [](const IconFactory &i) { return i.themed == AssetToken::share16; });
        // Must hold before share is read, as the end iterator points to no icon.
        QVERIFY(share != icons.end());
        QCOMPARE(share->size, 16);
        QCOMPARE(iconPath(*share, CustomAssets::dark()), QStringLiteral("assets/images/icon-share-16_1-white.png"));
        QCOMPARE(iconPath(*share, CustomAssets::light()), QStringLiteral("assets/images/icon-share-16_1.png"));
        // The 24-pixel drawing shown at 16 is the table's first member.
        QCOMPARE(icons.front().size, 16);
        // Even with the dark set this icon gives the plain file name, so not every icon has a dark
        // variant. The 24 in the name is the drawing's size, not the size shown.
        QCOMPARE(iconPath(icons.front(), CustomAssets::dark()), QStringLiteral("assets/images/icon-settings-24_2.png"));
    }

    // Takes both sides of each limit. The column count and the breakpoint name are checked
    // together, but they do not change at the same widths.
    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("breakpoint");
        QTest::newRow("0") << 0.0 << 3 << "MOBILE";
        QTest::newRow("767") << 767.0 << 3 << "MOBILE";
        // Widths may be fractions. 767.5 lies after the mobile range, which ends at 767, and
        // before the tablet range, which starts at 768, so it has no name and gets 7 columns.
        QTest::newRow("between ranges") << 767.5 << 7 << "";
        QTest::newRow("768") << 768.0 << 4 << "TABLET";
        QTest::newRow("1023") << 1023.0 << 4 << "TABLET";
        QTest::newRow("1024") << 1024.0 << 5 << "DESKTOP";
        QTest::newRow("1100") << 1100.0 << 5 << "DESKTOP";
        // Inside the desktop range the columns step twice more: 5 up to 1100, 7 up to 1440, and 8
        // from 1441.
        QTest::newRow("1101") << 1101.0 << 7 << "DESKTOP";
        QTest::newRow("1200") << 1200.0 << 7 << "DESKTOP";
        QTest::newRow("1440") << 1440.0 << 7 << "DESKTOP";
        QTest::newRow("1441") << 1441.0 << 8 << "DESKTOP";
    }

    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(QString, breakpoint);
        QCOMPARE(gridColumnCount(width), columns);
        QCOMPARE(QLatin1String(breakpointName(activeBreakpoint(width))), breakpoint);
    }

    // Rows are items divided by columns, rounded up: 10 items in 7 columns need 2 rows, 14 still
    // fit in 2, and no items give no row.
    void gridRows_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0 << 7 << 0;
        QTest::newRow("one short row") << 3 << 7 << 1;
        QTest::newRow("exactly full") << 14 << 7 << 2;
        QTest::newRow("10 at 7 columns") << 10 << 7 << 2;
        QTest::newRow("one past full") << 9 << 8 << 2;
    }

    void gridRows()
    {
        QFETCH(int, items);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QCOMPARE(gridRowCount(items, columns), rows);
    }

    // An empty optional means the width decides: 16 below 1024 and 32 from there on. A given
    // padding is used as it is, whatever the width.
    void sideMargins_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<std::optional<double>>("padding");
        QTest::addColumn<double>("margin");
        QTest::newRow("1023 by width") << 1023.0 << std::optional<double>() << 16.0;
        QTest::newRow("1024 by width") << 1024.0 << std::optional<double>() << 32.0;
        QTest::newRow("500 by width") << 500.0 << std::optional<double>() << 16.0;
        QTest::newRow("given 8") << 1600.0 << std::optional<double>(8.0) << 8.0;
        // A given 0 is a real choice and must not be taken for no padding, which would give 16 at
        // this width.
        QTest::newRow("given 0") << 500.0 << std::optional<double>(0.0) << 0.0;
    }

    void sideMargins()
    {
        QFETCH(double, width);
        QFETCH(std::optional<double>, padding);
        QFETCH(double, margin);
        QCOMPARE(maxWidthSideMargin(width, padding), margin);
    }

    // Rows go by position, a plain number, because there are more layouts than modal types. A
    // button that is not shown has a flex of 0.
    void modalButtonSets_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("cancelFlex");
        QTest::addColumn<int>("confirmFlex");
        QTest::addColumn<bool>("danger");
        QTest::newRow("primaryOneButton") << int(ModalType::primaryOneButton) << false << true << 0 << 1 << false;
        QTest::newRow("primaryTwoButton") << int(ModalType::primaryTwoButton) << true << true << 1 << 1 << false;
        QTest::newRow("dangerOneButton") << int(ModalType::dangerOneButton) << false << true << 0 << 1 << true;
        QTest::newRow("dangerTwoButton") << int(ModalType::dangerTwoButton) << true << true << 1 << 1 << true;
        // Flex values are shares of the row: 144 of 360 is 40 % for cancel and 216 of 360 is 60 %
        // for confirm.
        QTest::newRow("position 4: both, 144 to 216") << 4 << true << true << 144 << 216 << false;
        QTest::newRow("position 5: cancel alone") << 5 << true << false << 1 << 0 << false;
        // A position beyond the known ones falls back to the lone cancel button, so the dialog can
        // still be closed.
        QTest::newRow("past the layouts: cancel alone") << 6 << true << false << 1 << 0 << false;
    }

    // Each field is compared separately, so a failure names the part of the layout that is wrong.
    void modalButtonSets()
    {
        QFETCH(int, position);
        QFETCH(bool, cancel);
        QFETCH(bool, confirm);
        QFETCH(int, cancelFlex);
        QFETCH(int, confirmFlex);
        QFETCH(bool, danger);
        const ModalButtonLayout layout = modalButtonLayout(position);
        QCOMPARE(layout.cancel, cancel);
        QCOMPARE(layout.confirm, confirm);
        QCOMPARE(layout.cancelFlex, cancelFlex);
        QCOMPARE(layout.confirmFlex, confirmFlex);
        QCOMPARE(layout.danger, danger);
    }

    // The first four types draw the row of their own index; cancelOneButton the single cancel
    // button of position 5, never the 144 : 216 pair of position 4.
    void modalTypesTakeTheirPositions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::newRow("primaryOneButton") << int(ModalType::primaryOneButton) << 0;
        QTest::newRow("primaryTwoButton") << int(ModalType::primaryTwoButton) << 1;
        QTest::newRow("dangerOneButton") << int(ModalType::dangerOneButton) << 2;
        QTest::newRow("dangerTwoButton") << int(ModalType::dangerTwoButton) << 3;
        // This type is fifth in its enum, at index 4, yet takes position 5, so casting the type to
        // a position would be wrong for it alone.
        QTest::newRow("cancelOneButton") << int(ModalType::cancelOneButton) << 5;
    }

    void modalTypesTakeTheirPositions()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        QCOMPARE(modalPosition(static_cast<ModalType>(type)), position);
        // Asking by type must give the same layout as asking by the mapped position, which keeps
        // the two overloads in step.
        QCOMPARE(modalButtonLayout(static_cast<ModalType>(type)), modalButtonLayout(position));
    }
};

// These tests use plain values only and run without a GUI application, so they need no display. A
// test that needs fonts or a window does not belong here.
QTEST_GUILESS_MAIN(TestDesignTokens)
#include "tst_design_tokens.moc"
