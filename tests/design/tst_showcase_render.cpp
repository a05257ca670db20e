// The showcase page and the component sheet drawn in light and dark: the pictures go to the
// build folder, and known pixels are checked so that a blank or unthemed render fails.

#include "design/showcase/showcase_state.h"
#include "design/tokens/custom_colors.h"
#include "support/render_fixture.h"

#include <QFontInfo>
#include <QRawFont>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;

// Renders the design system's QML offscreen through DesignRenderer and checks it by sampled
// pixels, by stored state or by walking the item tree. Two switches are in play: setDark sets the
// client's theme, while ShowcaseState in the renderer's container holds the page's own light or
// dark tab. Each test function builds its own renderer, so neither setting leaks from one row to
// the next.
class TestShowcaseRender : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, so the rendering choice is
    // in place before any window exists.
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void showcasePage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void showcasePage()
    {
        QFETCH(bool, dark);
        DesignRenderer r;
        r.setDark(dark);
        // The page's own switch is set as well as the client's theme, before the page loads: tab 1
        // is dark, tab 0 light.
        r.container.read<ShowcaseState>().setSelectedTab(dark ? 1 : 0);
        QQuickItem *root = r.show("import QtQuick\nimport Tindral.Design\nDesignSystemScreen {}\n", {1100, 2400});
        QVERIFY(root);
        const QImage image = r.grab(dark ? QStringLiteral("showcase-dark") : QStringLiteral("showcase-light"));
        const QRgb page = dark ? 0xFF171717 : 0xFFFFFFFF;
        QVERIFY2(closeTo(image.pixel(4, 4), page), qPrintable(hex(image.pixel(4, 4))));
        // The LIGHT/DARK toggle of the page's own state is filled grey.
        const QPoint toggle = r.centreOf(dark ? QStringLiteral("toggleDARK") : QStringLiteral("toggleLIGHT"));
        QVERIFY2(closeTo(image.pixel(toggle + QPoint(-30, -12)), 0xFFBDBDBD), qPrintable(hex(image.pixel(toggle))));
    }

    void pageSwitchOutlivesTheVisit()
    {
        DesignRenderer r;
        const QByteArray page = "import QtQuick\nimport Tindral.Design\nDesignSystemScreen {}\n";
        QVERIFY(r.show(page, {1100, 800}));
        QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, r.centreOf(QStringLiteral("toggleDARK")));
        // Shows that the click reached the container's state, so the dark pixel after the second
        // show comes from that stored tab and not from the client's theme, which this test leaves
        // alone.
        QCOMPARE(r.container.read<ShowcaseState>().selectedTab(), 1);
        QVERIFY(r.show(page, {1100, 800})); // a new visit
        const QImage image = r.grab(QStringLiteral("showcase-revisited"));
        QVERIFY2(closeTo(image.pixel(4, 4), 0xFF171717), qPrintable(hex(image.pixel(4, 4))));
    }

    // Themed icons follow the client's theme, quoted files the page's own switch.
    void themedIconsFollowTheClientTheme()
    {
        DesignRenderer r;
        r.setDark(true);
        QVERIFY(r.show("import QtQuick\nimport Tindral.Design\nDesignSystemScreen {}\n", {1100, 800}));
        QStringList sources;
        // A std::function because the lambda has to call itself by name; it walks the visual
        // children depth first.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            // An item without a source property gives an empty string here and is skipped. For the
            // rest only the file name is kept, so "assets/images/icon-heart-24_1.png" becomes
            // "icon-heart-24_1.png".
            const QString source = item->property("source").toUrl().toString();
            if (source.contains(QLatin1String("assets/images/")))
                sources << source.section(QLatin1Char('/'), -1);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(r.view->rootObject());
        QVERIFY(sources.contains(QStringLiteral("icon-today-24_2_dark.png"))); // tabToday, themed
        QVERIFY(sources.contains(QStringLiteral("icon-share-16_1-white.png"))); // share16, themed
        QVERIFY(sources.contains(QStringLiteral("icon-add_post-24_2.png"))); // fixed, page LIGHT
        QVERIFY(sources.contains(QStringLiteral("icon-heart-24_1.png")));
        // The white heart would mean that the quoted files had followed the dark client theme
        // instead of the page's switch.
        QVERIFY(!sources.contains(QStringLiteral("icon-heart-24_1-white.png")));
    }

    void typeScaleRows_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("size") << "40.0px";
        QTest::newRow("line height") << "52.0px";
        QTest::newRow("fractional line height") << "46.0px";
        QTest::newRow("letter spacing of Body 1") << "-0.3px";
        QTest::newRow("family") << "Pretendard";
        QTest::newRow("a swatch value") << "#ff242424";
        QTest::newRow("the dark primary") << "#fffef08c";
    }

    void typeScaleRows()
    {
        QFETCH(QString, cell);
        DesignRenderer r;
        // Both views are loaded together because the rows look for type cells as well as colour
        // values.
        QVERIFY(r.show("import QtQuick\nimport Tindral.Design\nColumn { FontView {} ColorView {} }\n", {1100, 800}));
        bool found = false;
        std::function<void(QQuickItem *)> search = [&](QQuickItem *item) {
            // The text must match the whole cell. Items without a text property compare as empty,
            // which no row looks for, and a match is kept for the rest of the walk.
            found = found || item->property("text").toString() == cell;
            for (QQuickItem *child : item->childItems())
                search(child);
        };
        search(r.view->rootObject());
        QVERIFY(found);
    }
};

QTEST_MAIN(TestShowcaseRender)
#include "tst_showcase_render.moc"
