// The showcase page and the component sheet drawn in light and dark: the pictures go to the
// build folder, and known pixels are checked so that a blank or unthemed render fails.

#include "design/showcase/showcase_state.h"
#include "design/tokens/custom_colors.h"
#include "render_fixture.h"

#include <QFontInfo>
#include <QRawFont>

using namespace tindral;
using namespace tindral::design;
using namespace tindral::test;

class TestShowcaseRender : public QObject
{
    Q_OBJECT

public:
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
};

QTEST_MAIN(TestShowcaseRender)
#include "tst_showcase_render.moc"
