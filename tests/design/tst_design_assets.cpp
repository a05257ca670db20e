// Every asset path the code names resolves to a bundled, readable picture, and the fonts are
// registered under the families the views ask for.

#include "design/design_system.h"
#include "design/tokens/asset_references.h"
#include "design/tokens/custom_assets.h"
#include "design/tokens/text_styles.h"
#include "service/enums/gnb_tab.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace tindral;
using namespace tindral::design;

namespace {

// Paths written as literals anywhere in the sources ("assets/images/…png" or "…svg").
QStringList pathsInSources()
{
    // The name part allows no slash, so only files directly under assets/images are matched. The
    // expression is static, so it is compiled once.
    static const QRegularExpression literal(QStringLiteral(R"(assets/images/[A-Za-z0-9_.\-]+\.(png|svg))"));
    QStringList paths;
    // The scan reads the source tree itself at run time, subfolders included, so the test needs
    // the sources at the path built into TINDRAL_SOURCE_DIR.
    QDirIterator files(QStringLiteral(TINDRAL_SOURCE_DIR "/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened adds no paths and does not fail here; the two known
        // literals checked in namedPathsResolve_data show that the scan worked.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();)
            paths << match.next().captured(0);
    }
    // Paths joined in QML from a prefix and a file name.
    static const QRegularExpression joined(QStringLiteral(R"(icon\("([A-Za-z0-9_.\-]+\.png)\")"));
    QFile showcase(QStringLiteral(TINDRAL_SOURCE_DIR "/src/design/qml/DesignSystemScreen.qml"));
    // If this screen cannot be opened, its joined names are simply left out of the list.
    if (showcase.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(showcase.readAll());
        // Group 1 is the bare file name, so icon("icon-x-24_2px.png") becomes
        // assets/images/icon-x-24_2px.png, the same form as the literals found above.
        for (auto match = joined.globalMatch(text); match.hasNext();)
            paths << QStringLiteral("assets/images/") + match.next().captured(1);
    }
    paths.removeDuplicates();
    return paths;
}

// Gathers the paths held in the design tables, with the light and the dark file of each themed
// entry, so a file missing from one set only is still found.
QStringList pathsInTables()
{
    QStringList paths;
    for (const AssetTokenInfo &info : assetTokenTable())
        paths << assetPath(info.light) << assetPath(info.dark);
    for (const AssetGenImage *image : rasterReferences())
        paths << image->path;
    for (const SvgGenImage *image : vectorReferences())
        paths << image->path;
    // Each icon is resolved against both sets; one with the same file in both gives its path
    // twice, and removeDuplicates drops the second.
    for (const IconFactory &icon : iconFactoryTable()) {
        paths << iconPath(icon, CustomAssets::light()) << iconPath(icon, CustomAssets::dark());
    }
    paths << screenPicturePaths();
    // The cast relies on the tab values running from 0 to kGnbTabCount - 1 without gaps.
    for (int tab = 0; tab < kGnbTabCount; ++tab)
        paths << selectedIcon(static_cast<GnbTab>(tab));
    paths.removeDuplicates();
    return paths;
}

} // namespace

// Checks the real files behind the names: that they exist and decode, then the size and colour of
// a few samples, then the fonts. Qt Test runs each _data slot first and calls the slot of the same
// name once per row.
class TestDesignAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, because fontsAreRegistered can only find the families
    // after they are loaded.
    void initTestCase() { loadDesignFonts(); }

    void namedPathsResolve_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList fromSources = pathsInSources();
        // The scan itself must find the screens' literals, or it would pass on nothing.
        QVERIFY(fromSources.contains(QStringLiteral("assets/images/icon-arrow_left-24_2.png")));
        QVERIFY(fromSources.contains(QStringLiteral("assets/images/icon-book-32-duotone.png")));
        // The tables and the sources name many of the same files; merging them gives one row per
        // path, and sorting keeps the row order steady, as directory iteration has no fixed order.
        QStringList all = pathsInTables() + fromSources;
        all.removeDuplicates();
        all.sort();
        for (const QString &path : all)
            QTest::newRow(qPrintable(path)) << path;
    }

    void namedPathsResolve()
    {
        QFETCH(QString, path);
        QVERIFY(path.startsWith(QLatin1String(kAssetRoot)));
        const QString resource = assetResourcePath(path);
        // Existence is tested apart from decoding, so a failure tells a missing resource from a
        // damaged one.
        QVERIFY2(QFile::exists(resource), qPrintable(resource));
        // The reader is used instead of loading a QImage directly because it can say why decoding
        // failed.
        QImageReader reader(resource);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    }

    // Icons are drawn at twice their logical size; a 24-pixel icon is 48 × 48.
    void iconsHaveTheirSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pixels");
        QTest::newRow("16") << "assets/images/icon-share-16_1-white.png" << 32;
        QTest::newRow("20") << "assets/images/icon-like_book-20_1.5-white.png" << 40;
        QTest::newRow("24") << "assets/images/icon-x-24_2px.png" << 48;
        QTest::newRow("32") << "assets/images/icon-book-32-duotone.png" << 64;
        QTest::newRow("36") << "assets/images/icon-clock-36.png" << 72;
    }

    void iconsHaveTheirSize()
    {
        QFETCH(QString, path);
        QFETCH(int, pixels);
        // A file that fails to load gives a null image of size 0 × 0, so the size comparison fails
        // as well.
        const QImage image(assetResourcePath(path));
        QCOMPARE(image.size(), QSize(pixels, pixels));
    }

    // A light icon is drawn dark and its dark-theme file light, so each shows on its background.
    void variantsAreDrawnInTheirColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("light");
        QTest::newRow("light set") << "assets/images/icon-menu-24_2.png" << false;
        QTest::newRow("-white") << "assets/images/icon-menu-24_2-white.png" << true;
        QTest::newRow("_white") << "assets/images/icon-info-24_1_white.png" << true;
        QTest::newRow("_dark") << "assets/images/icon-feed-24_2_dark.png" << true;
    }

    void variantsAreDrawnInTheirColours()
    {
        QFETCH(QString, path);
        QFETCH(bool, light);
        const QImage image = QImage(assetResourcePath(path)).convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        long lightness = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Only nearly opaque pixels count. The transparent ground and soft edges would
                // otherwise pull the average toward whatever colour they carry.
                if (qAlpha(p) > 200) {
                    ++inked;
                    lightness += qGray(p);
                }
            }
        }
        // This must stay ahead of the division below: with no inked pixel, inked is 0.
        QVERIFY2(inked > 20, "the icon is blank");
        // The mean grey is a whole number from 0 to 255, and exactly 128 counts as dark. An icon
        // drawn in #242424 averages 36, one in white 255.
        QCOMPARE(lightness / inked > 128, light);
    }

    void selectedTabIconsAreYellow()
    {
        const QImage image
            = QImage(assetResourcePath(selectedIcon(GnbTab::shelf))).convertToFormat(QImage::Format_ARGB32);
        bool yellow = false;
        // Both loops stop at the first match. An image that failed to load has no pixels, so
        // yellow stays false and the test fails.
        for (int y = 0; y < image.height() && !yellow; ++y) {
            for (int x = 0; x < image.width() && !yellow; ++x)
                yellow = image.pixel(x, y) == 0xFFFFEB60;
        }
        QVERIFY(yellow);
    }

    void fontsAreRegistered_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("Pretendard 400") << QString::fromLatin1(kPretendardFamily) << 400;
        QTest::newRow("Pretendard 500") << QString::fromLatin1(kPretendardFamily) << 500;
        QTest::newRow("Pretendard 700") << QString::fromLatin1(kPretendardFamily) << 700;
        QTest::newRow("SpoqaHanSansNeo 400") << QString::fromLatin1(kSpoqaFamily) << 400;
        QTest::newRow("SpoqaHanSansNeo 700") << QString::fromLatin1(kSpoqaFamily) << 700;
    }

    void fontsAreRegistered()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFont font(family);
        // The weights in the rows are used directly as QFont weights, 400 being normal and 700
        // bold.
        font.setWeight(QFont::Weight(weight));
        font.setPixelSize(14);
        // QFont keeps the family that was asked for even when it is absent; QFontInfo tells which
        // font was really matched, so a silent fallback shows here.
        const QFontInfo info(font);
        // Spaces are removed because a font may register its family as separate words while the
        // constant has none.
        QVERIFY2(info.family().remove(QLatin1Char(' ')) == family, qPrintable(info.family()));
        QCOMPARE(info.weight(), weight);
        // QRawFont looks at this one font without the fallback that text layout applies, so the
        // Hangul glyph must be in the font itself.
        QVERIFY(QRawFont::fromFont(font).supportsCharacter(QChar(u'한')));
    }
};

QTEST_MAIN(TestDesignAssets)
#include "tst_design_assets.moc"
