// The navigation rail screen drawn offscreen (software scene graph) in light and dark, over the
// client's real states: its pictures go to the build folder as rail_<case>_<theme>.png, and its
// parts are checked by name, place and pixel.

#include "rail_fixture.h"

#include "design/theme/theme.h"
#include "library/download/book_download_state_notifier.h"
#include "service/models/book/book_model.h"
#include "shell/shell_context.h"
#include "shell/state/app_flags.h"
#include "support/render_fixture.h"

#include <QTemporaryDir>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using Rail = tindral::ui::rail::MainRailScreenState;

namespace {

constexpr QSize kWindow{900, 700};
constexpr int kRailWidth = 70;
constexpr QRgb kSelectedLabel = 0xFFFFB904;

struct Scene
{
    Scene()
        : r([this](Container &container) { client.wire(container); })
    {
        shell::ShellContext::attach(r.engine, r.container);
    }

    [[nodiscard]] bool show()
    {
        root = r.show("import QtQuick\nimport Tindral.Ui\nMainRailScreen {}\n", kWindow);
        return root != nullptr;
    }
    [[nodiscard]] Rail *rail() const { return root->property("railState").value<Rail *>(); }
    [[nodiscard]] QQuickItem *find(const QString &name) const { return r.find(name); }
    [[nodiscard]] QColor color(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("color").value<QColor>() : QColor();
    }
    [[nodiscard]] QString source(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("source").toUrl().toString() : QString();
    }
    // The panel's bottom edge, measured from the content's bottom edge (positive: inside).
    [[nodiscard]] qreal panelBottom() const
    {
        QQuickItem *panel = DesignRenderer::findIn(r.view->rootObject(), u"railContent"_s);
        QQuickItem *box = panel ? panel->findChild<QQuickItem *>(u"railDownloadPanel"_s) : nullptr;
        return box ? panel->height() - (box->y() + box->height()) : -1e9;
    }
    QImage grab(const QString &name, bool dark) { return r.grab(u"rail_%1_%2"_s.arg(name, dark ? "dark" : "light")); }

    RailClient client; // before the renderer, whose container it wires
    DesignRenderer r;
    QQuickItem *root = nullptr;
};

QString coverFile(QTemporaryDir &dir)
{
    QImage red(100, 144, QImage::Format_RGB32);
    red.fill(QColor(0xD03030));
    const QString path = dir.filePath(u"cover.png"_s);
    red.save(path);
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class TestRailRender : public RenderTest
{
    Q_OBJECT

private Q_SLOTS:
    // The five tabs in rail order; search selected, feed under the pointer: both yellow, the
    // others in the theme's icon and text03.
    void tabs_data() { theme_data(); }
    void tabs()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        QVERIFY(s.show());
        s.client.tab().setTab(GnbTab::search);
        QTest::mouseMove(s.r.view.get(), QPoint(400, 400)); // from off the rail, whatever the last case left
        QTest::mouseMove(s.r.view.get(), s.r.centreOf(u"railTab_%1"_s.arg(int(GnbTab::feed))));
        QTRY_COMPARE_WITH_TIMEOUT(s.rail()->hoveredTab(), int(GnbTab::feed), 10000);

        auto &theme = s.r.container.read<design::Theme>();
        for (GnbTab tab : ui::rail::kRailOrder) {
            const bool highlighted = tab == GnbTab::search || tab == GnbTab::feed;
            const QString n = QString::number(int(tab));
            QCOMPARE(s.color(u"railTabLabel_"_s + n).rgba(),
                     highlighted ? kSelectedLabel : theme.colors()->text03().rgba());
            QCOMPARE(s.source(u"railTabIcon_"_s + n).contains(u"-yellow"_s), highlighted);
        }
        // Top to bottom: home, story, search, feed, shelf.
        QList<qreal> ys;
        for (GnbTab tab : {GnbTab::home, GnbTab::story, GnbTab::search, GnbTab::feed, GnbTab::shelf})
            ys.append(s.r.centreOf(u"railTab_%1"_s.arg(int(tab))).y());
        QVERIFY(std::is_sorted(ys.begin(), ys.end()));
        QCOMPARE(s.r.centreOf(u"railTab_0"_s).x(), kRailWidth / 2);

        const QImage image = s.grab(u"tabs"_s, dark);
        QVERIFY(closeTo(image.pixel(10, 650), theme.colors()->uiUp().rgb()));
        QVERIFY(closeTo(image.pixel(kRailWidth - 1, 650), theme.colors()->ui04().rgb()));
        s.rail()->leaveTab();
    }

    // The toggle opens the drawer over the content's top left and tints its icon.
    void drawerOpen_data() { theme_data(); }
    void drawerOpen()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        QVERIFY(s.show());
        auto &theme = s.r.container.read<design::Theme>();
        QVERIFY(!s.source(u"drawerToggleIcon"_s).isEmpty());
        const QString closedIcon = s.source(u"drawerToggleIcon"_s);

        s.r.click(u"drawerToggle"_s);
        QVERIFY(s.client.drawer().visible());
        QVERIFY(s.source(u"drawerToggleIcon"_s) != closedIcon);
        QCOMPARE(s.r.container.read<design::Theme>()
                     .assetUrl(u"assets/images/icon-setting-16_1.png"_s, theme.colors()->audio())
                     .toString(),
                 s.source(u"drawerToggleIcon"_s));
        if (!s.rail()->drawerSource().isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(s.find(u"mainRailDrawer"_s), 10000);
            QCOMPARE(s.find(u"mainRailDrawer"_s)->mapToScene(QPointF(0, 0)), QPointF(kRailWidth, 0));
        }
        s.grab(u"drawer_open"_s, dark);

        // A tap on the page closes it.
        s.r.click(QPoint(800, 400));
        QVERIFY(!s.client.drawer().visible());
    }

    // One queued item slides the panel in, 16 above the bottom; an empty queue slides it out.
    void panelIn_data() { theme_data(); }
    void panelIn()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        QVERIFY(s.show());
        QVERIFY(s.panelBottom() < 0);
        auto &queue = s.r.container.read<library::BookDownloadStateNotifier>();
        auto book = std::make_shared<BookModel>(u"B1"_s);
        book->contentName = u"달빛 아래의 도서관"_s;
        book->fileTypeCode = FileTypeCode::epub;

        queue.updateState(BookDownloadState::downloading, book, 0.4);
        QTRY_COMPARE_WITH_TIMEOUT(s.panelBottom(), 16.0, 10000);
        QQuickItem *box = s.find(u"downloadPanelBox"_s);
        QVERIFY(box);
        QCOMPARE(box->mapToScene(QPointF(box->width() / 2, 0)).x(), kRailWidth + (kWindow.width() - kRailWidth) / 2.0);
        s.grab(u"panel_in"_s, dark);

        awaitTask(queue.clearAll());
        QTRY_VERIFY_WITH_TIMEOUT(s.panelBottom() < 0, 10000);
    }

    // The story bubble beside the story tab, until the story tab is tapped.
    void speechBubble_data() { theme_data(); }
    void speechBubble()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        QVERIFY(s.show());
        QQuickItem *bubble = s.find(u"storyBubble"_s);
        QVERIFY(bubble);
        QCOMPARE(bubble->mapToScene(QPointF(0, 0)), QPointF(kRailWidth + 1, 78));
        const QImage image = s.grab(u"speech_bubble"_s, dark);
        const QRgb fill = s.r.container.read<design::Theme>().fixed()->speechBubble().rgb();
        QVERIFY2(closeTo(image.pixel(kRailWidth + 1 + 10, 78 + 3), fill), qPrintable(hex(image.pixel(81, 81))));

        awaitTask(s.rail()->onTapMainRailGnb(GnbTab::story));
        QVERIFY(!s.find(u"storyBubble"_s));
    }

    // Offline the rail keeps its tabs and toggle but shows nothing below them.
    void offline_data() { theme_data(); }
    void offline()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        s.client.setLastRead(QJsonObject{{u"book_id"_s, u"B1"_s}});
        QVERIFY(s.show());
        QVERIFY(s.find(u"railBottomGroup"_s));
        QVERIFY(s.find(u"lastReadThumbnail"_s));

        s.client.goOffline();
        QTRY_VERIFY_WITH_TIMEOUT(!s.find(u"railBottomGroup"_s), 10000);
        QVERIFY(!s.find(u"railRefresh"_s));
        QVERIFY(s.find(u"drawerToggle"_s));
        s.grab(u"offline"_s, dark);
    }

    // The last-read cover: as it is when downloaded; darkened under the white download icon when not.
    void lastRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("downloaded light") << false << true;
        QTest::newRow("downloaded dark") << true << true;
        QTest::newRow("not downloaded light") << false << false;
        QTest::newRow("not downloaded dark") << true << false;
    }
    void lastRead()
    {
        QFETCH(bool, dark);
        QFETCH(bool, downloaded);
        Scene s;
        QTemporaryDir dir;
        if (downloaded) {
            BookModel book(u"B1"_s);
            book.bookSeq = u"B1"_s;
            book.fileTypeCode = FileTypeCode::epub;
            s.client.database().saveBook(book);
        }
        s.client.setLastRead(QJsonObject{{u"book_id"_s, u"B1"_s}, {u"content_thumb_url"_s, coverFile(dir)}});
        s.r.setDark(dark);
        QVERIFY(s.show());
        QQuickItem *cover = s.find(u"lastReadCover"_s);
        QVERIFY(cover);
        QTRY_COMPARE_WITH_TIMEOUT(cover->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QCOMPARE(cover->width(), 50.0);
        QCOMPARE(cover->height(), 72.0);
        QCOMPARE(bool(s.find(u"lastReadShade"_s)), !downloaded);
        QCOMPARE(bool(s.find(u"lastReadDownloadIcon"_s)), !downloaded);

        const QImage image = s.grab(downloaded ? u"last_read_downloaded"_s : u"last_read_not_downloaded"_s, dark);
        // A point of the cover away from the icon: red, or red under black at 0.7.
        const QPointF at = cover->mapToScene(QPointF(8, 8));
        const QRgb pixel = image.pixel(at.toPoint());
        const QRgb expected = downloaded ? qRgb(0xD0, 0x30, 0x30) : qRgb(0xD0 * 3 / 10, 0x30 * 3 / 10, 0x30 * 3 / 10);
        QVERIFY2(closeTo(pixel, expected, 4), qPrintable(hex(pixel)));
    }

    // A cover that fails to load shows the no-thumbnail picture instead.
    void lastReadFailedCover()
    {
        Scene s;
        s.client.setLastRead(
            QJsonObject{{u"book_id"_s, u"B1"_s}, {u"content_thumb_url"_s, u"http://127.0.0.1:9/cover.jpg"_s}});
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.find(u"lastReadNoThumbnail"_s), 10000);
        QVERIFY(s.source(u"lastReadNoThumbnail"_s).contains(u"no_thumbnail"_s));
    }

    // Full screen hides the rail; the content spans the window.
    void fullScreen_data() { theme_data(); }
    void fullScreen()
    {
        QFETCH(bool, dark);
        Scene s;
        s.r.setDark(dark);
        QVERIFY(s.show());
        s.r.container.read<shell::FullScreenState>().setValue(true);
        QTRY_VERIFY_WITH_TIMEOUT(!s.find(u"rail"_s), 10000);
        QQuickItem *content = s.find(u"railContent"_s);
        QVERIFY(content);
        QCOMPARE(content->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(content->width(), qreal(kWindow.width()));
        s.grab(u"full_screen"_s, dark);
    }
};

QTEST_MAIN(TestRailRender)
#include "tst_rail_render.moc"
