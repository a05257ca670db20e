// The developer screen drawn offscreen as the router shows it: its sections in the table's order,
// each a heading, its view (where one is built) and its gap; the padding of the scrolling column;
// the report of its first frame; and the pictures in both themes.

#include "design/theme/theme.h"
#include "devtools/devtools_registration.h"
#include "shell/shell_context.h"
#include "support/render_fixture.h"

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

struct Section
{
    QString heading;
    QString view; // object name of the view, empty while none is built
    qreal gap;
};

const QList<Section> kSections{
    {u"Theme"_s, u"themeView"_s, 0},
    {u"Member"_s, u"memberView"_s, 8},
    {u"Viewer"_s, u"viewerView"_s, 8},
    {u"Story"_s, u"storyView"_s, 8},
    {u"StoryAudio"_s, u"storyAudioView"_s, 8},
    {u"StoryBookView"_s, u"storyBookView"_s, 8},
    {u"DB"_s, u"databaseView"_s, 8},
    {u"MemberInfo"_s, u"memberInfoView"_s, 8},
    {u"Local Server"_s, u"localServerView"_s, 8},
    {u"TTS"_s, u"ttsView"_s, 24},
    {u"LOG"_s, u"logView"_s, 24},
};

// The screen from its registered source, in a window of its own.
struct Scene
{
    explicit Scene(bool dark = false)
    {
        shell::ShellContext::attach(r.engine, r.container);
        devtools::registerDevtools(r.container);
        r.setDark(dark);
        const QUrl source = r.container.read<shell::ScreenRegistry>().source(QLatin1String(devtools::kDevelopScreen));
        root = r.show("import QtQuick\nLoader { source: \"" + source.toString().toUtf8() + "\" }\n", QSize(720, 560));
    }

    DesignRenderer r;
    QQuickItem *root = nullptr;
};

QQuickItem *childNamed(QQuickItem *section, const QString &name) { return DesignRenderer::findIn(section, name); }

} // namespace

class TestDevelopScreen : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void sectionsInTheTableOrder()
    {
        Scene s;
        QVERIFY(s.root);
        QQuickItem *screen = s.r.find(u"developScreen"_s);
        QVERIFY(screen);
        QStringList headings;
        for (const QVariant &entry : screen->property("sections").toList())
            headings.append(entry.toMap().value(u"heading"_s).toString());
        QStringList expected;
        for (const Section &section : kSections)
            expected.append(section.heading);
        QCOMPARE(headings, expected);

        // Drawn one under the other in that order, from the padded top-left corner.
        qreal nextTop = 8;
        for (const Section &section : kSections) {
            QQuickItem *item = s.r.find(u"developSection_"_s + section.heading);
            QVERIFY2(item, qPrintable(section.heading));
            const QPointF topLeft = item->mapToScene(QPointF(0, 0));
            QCOMPARE(topLeft, QPointF(8, nextTop));
            QCOMPARE(item->width(), 720.0 - 16);

            QQuickItem *heading = childNamed(item, u"sectionHeading"_s);
            QCOMPARE(heading->property("text").toString(), section.heading);
            QQuickItem *gap = childNamed(item, u"sectionGap"_s);
            const qreal gapHeight = gap ? gap->height() : 0;
            QCOMPARE(gapHeight, section.gap);
            qreal viewHeight = 0;
            if (!section.view.isEmpty()) {
                QQuickItem *view = childNamed(item, section.view);
                QVERIFY2(view, qPrintable(section.view));
                QVERIFY(view->height() > 0);
                QCOMPARE(view->mapToScene(QPointF(0, 0)).y(), topLeft.y() + heading->height());
                viewHeight = view->height();
            }
            // Heading, view, gap: nothing else.
            QCOMPARE(item->height(), heading->height() + viewHeight + gapHeight);
            nextTop += item->height();
        }
    }

    void firstFrameIsReported()
    {
        Scene s;
        QVERIFY(s.root);
        // The report item is invisible: found among the objects, not the drawn items.
        QObject *reportObject = s.root->findChild<QObject *>(u"developScreenLoadReport"_s);
        QVERIFY(reportObject);
        QCOMPARE(reportObject->property("screenName").toString(), u"DevelopScreen"_s);
        QTRY_VERIFY_WITH_TIMEOUT(reportObject->property("reported").toBool(), 10000);
    }

    // The column scrolls when the window is shorter than the screen's content.
    void scrollsWhenShort()
    {
        Scene s;
        QVERIFY(s.root);
        s.r.resize(QSize(720, 120));
        QQuickItem *scroll = s.r.find(u"developScroll"_s);
        QVERIFY(scroll);
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
        QTest::mouseMove(s.r.view.get(), QPoint(300, 60));
        QWheelEvent wheel(QPointF(300, 60), QPointF(300, 60), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.r.view.get(), &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(scroll->property("contentY").toReal() > 0, 10000);
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        Scene s(dark);
        QVERIFY(s.root);
        const QImage image = s.r.grab(dark ? u"develop_dark"_s : u"develop_light"_s);
        const QColor background
            = s.r.container.read<design::Theme>().colors()->property("uiBackground").value<QColor>();
        QVERIFY2(closeTo(image.pixel(image.width() - 2, image.height() - 2), background.rgb()),
                 qPrintable(hex(image.pixel(image.width() - 2, image.height() - 2))));
    }
};

QTEST_MAIN(TestDevelopScreen)
#include "tst_develop_screen.moc"
