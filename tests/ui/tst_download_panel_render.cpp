// The download panel drawn offscreen (software scene graph) in a plain frame, as the rail screen
// will place it: its pictures go to the build folder, and its parts are checked by name and
// pixel. Taps go through the view to the panel's state.

#include "library/download/book_download_state_notifier.h"
#include "library/download/download_info_body_state.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "support/download_fakes.h"
#include "support/render_fixture.h"

#include <QTemporaryDir>

#include <cmath>
#include <optional>

using namespace tindral;
using namespace tindral::test;

namespace {

constexpr QRgb kErrorColor = 0xFFF57046;
constexpr QRgb kFixed02 = 0xFF171717;
constexpr QSize kWindow{532, 492};
// Blended pixels (the panel's glass over the page) are compared with a little more slack.
constexpr int kBlendSlack = 4;
// Nothing listens there: the cover fails and the no-thumbnail picture stays.
const QString kDeadCover = QStringLiteral("http://127.0.0.1:9/cover.jpg");

struct BookSpec
{
    QString id;
    QString title;
    QString author;
    bool adult = false;
    bool audiobook = false;
    bool chatbook = false;
    QString cover;
};

std::shared_ptr<BookModel> book(const BookSpec &spec)
{
    auto model = std::make_shared<BookModel>(spec.id);
    model->fileTypeCode = FileTypeCode::epub;
    model->contentName = spec.title;
    model->author = spec.author;
    model->isAdult = spec.adult;
    if (!spec.cover.isEmpty())
        model->contentThumbUrl = spec.cover;
    BookBadgeModel badge;
    badge.isAudiobook = spec.audiobook;
    badge.isChatbook = spec.chatbook;
    model->badge = badge;
    return model;
}

std::shared_ptr<EpisodeModel> episode(const QString &uuid, const QString &label, std::optional<BookSpec> series)
{
    auto model = std::make_shared<EpisodeModel>();
    model->episodeUuid = uuid;
    model->episodeLabel = label;
    model->fileTypeCode = FileTypeCode::epub;
    model->imageUrl = kDeadCover;
    if (series) {
        model->bookId = series->id;
        model->book = *book(*series);
    }
    return model;
}

struct Scene
{
    Scene() { r.container.registerRef<Overlays>(overlays); }

    library::BookDownloadStateNotifier &queue() { return r.container.read<library::BookDownloadStateNotifier>(); }
    void add(const library::DownloadItem &item, BookDownloadState state, std::optional<double> fraction)
    {
        queue().updateState(state, item, fraction);
    }

    bool show()
    {
        return r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Ui\n"
                      "Rectangle {\n"
                      "  color: Theme.colors.uiBackground\n"
                      "  DownloadInfoView { objectName: \"panel\"; x: 16; y: 16; width: parent.width - 32 }\n"
                      "}\n",
                      kWindow)
            != nullptr;
    }

    [[nodiscard]] QQuickItem *find(const QString &name, QQuickItem *below = nullptr) const
    {
        return below ? DesignRenderer::findIn(below, name) : r.find(name);
    }
    // The named part inside the row of that key.
    [[nodiscard]] QQuickItem *inRow(const QString &key, const QString &name) const
    {
        QQuickItem *row = find(QStringLiteral("downloadRow_") + key);
        return row ? find(name, row) : nullptr;
    }
    [[nodiscard]] QString text(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    RecordingOverlays overlays; // before the container that refers to it
    DesignRenderer r;
};

QRgb over(QRgb top, double alpha, QRgb below)
{
    const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return qRgb(mix(qRed(top), qRed(below)), mix(qGreen(top), qGreen(below)), mix(qBlue(top), qBlue(below)));
}

} // namespace

class TestDownloadPanelRender : public RenderTest
{
    Q_OBJECT

private Q_SLOTS:
    // One item downloading at 0.015, collapsed: the summary line only.
    void collapsed_data() { theme_data(); }
    void collapsed()
    {
        QFETCH(bool, dark);
        Scene s;
        s.add(book({.id = "B1", .title = "달빛 아래의 도서관", .author = "한지음", .cover = kDeadCover}),
              BookDownloadState::downloading, 0.015);
        s.r.setDark(dark);
        QVERIFY(s.show());

        QQuickItem *box = s.find(QStringLiteral("downloadPanelBox"));
        QVERIFY(box);
        QCOMPARE(box->height(), 44.0);
        QCOMPARE(box->width(), 500.0);
        QCOMPARE(s.text(QStringLiteral("summaryPercent")), QStringLiteral("1%"));
        QCOMPARE(s.text(QStringLiteral("summaryDone")), QStringLiteral("0"));
        QCOMPARE(s.text(QStringLiteral("summaryCount")), QStringLiteral(" / 1권"));
        QCOMPARE(s.text(QStringLiteral("summaryState")), QStringLiteral("다운로드 중"));
        QVERIFY(!s.find(QStringLiteral("summaryAlert")));
        QVERIFY(!s.find(QStringLiteral("downloadBody")));

        const QImage image = s.r.grab(QStringLiteral("download_panel_collapsed_%1").arg(dark ? "dark" : "light"));
        const QRgb page = image.pixel(4, 4);
        // Between the two ends of the line: the panel's own dark glass over the page.
        const QRgb glass = image.pixel(16 + 250, 16 + 40);
        QVERIFY2(closeTo(glass, over(kFixed02, 0.87, page), kBlendSlack), qPrintable(hex(glass)));
        // Below the collapsed box the page shows.
        QVERIFY2(closeTo(image.pixel(16 + 250, 16 + 60), page, kBlendSlack),
                 qPrintable(hex(image.pixel(16 + 250, 16 + 60))));
    }

    // Expanded: a waiting book, a downloading episode at 0.6, a paused and a done book.
    void expanded_data() { theme_data(); }
    void expanded()
    {
        QFETCH(bool, dark);
        Scene s;
        s.add(book({.id = "B1", .title = "기다리는 책", .author = "김작가", .cover = kDeadCover}),
              BookDownloadState::waiting, 0.0);
        s.add(episode("E1", "12화", BookSpec{.id = "B2", .title = "연재 중인 이야기", .author = "이작가"}),
              BookDownloadState::downloading, 0.6);
        s.add(book({.id = "B3", .title = "멈춘 책", .author = "박작가"}), BookDownloadState::pause, 0.0);
        // A cover that loads: a plain red picture.
        QTemporaryDir covers;
        QImage red(80, 116, QImage::Format_RGB32);
        red.fill(QColor(0xFF0000));
        const QString coverFile = covers.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(coverFile));
        auto done = book({.id = "B4",
                          .title = "다 받은 책",
                          .author = "최작가",
                          .cover = QUrl::fromLocalFile(coverFile).toString()});
        done->fileSize = 1572864;
        s.add(done, BookDownloadState::done, 1.0);
        s.r.container.read<library::DownloadInfoBodyOpenState>().setValue(true);
        s.r.setDark(dark);
        QVERIFY(s.show());

        QCOMPARE(s.find(QStringLiteral("downloadPanelBox"))->height(), 460.0);
        QCOMPARE(s.text(QStringLiteral("summaryPercent")), QStringLiteral("60%"));
        QCOMPARE(s.text(QStringLiteral("summaryCount")), QStringLiteral(" / 4권"));
        QCOMPARE(s.text(QStringLiteral("totalSize")), QStringLiteral("전체 1.5MB"));
        QVERIFY(s.find(QStringLiteral("cancelAllButton")));
        QVERIFY(s.inRow("book:B1", "actionRing"));
        QVERIFY(s.inRow("book:B1", "rowThumbnail"));
        QVERIFY(s.inRow("book:B1", "thumbnailFallback"));
        QVERIFY(s.inRow("episode:E1", "actionRing"));
        QCOMPARE(s.inRow("episode:E1", "rowTitle")->property("text").toString(),
                 QStringLiteral("연재 중인 이야기 12화"));
        QVERIFY(s.inRow("episode:E1", "progressArc"));
        QVERIFY(s.inRow("book:B3", "actionResume"));
        QVERIFY(!s.inRow("book:B3", "rowThumbnail")); // no cover address: left out
        QVERIFY(s.inRow("book:B4", "actionDone"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.inRow("book:B4", "thumbnailFallback"), 10000);
        const QImage image = s.r.grab(QStringLiteral("download_panel_expanded_%1").arg(dark ? "dark" : "light"));
        QQuickItem *cover = s.inRow("book:B4", "thumbnailPicture");
        QVERIFY(cover);
        const QPoint topLeft = cover->mapToScene(QPointF(0, 0)).toPoint();
        const QRgb middle = image.pixel(s.r.centreOf(cover));
        QVERIFY2(closeTo(middle, qRgb(255, 0, 0), 8), qPrintable(hex(middle)));
        // At 0.6 the thick arc runs clockwise from the top past the right side, not to the left.
        QQuickItem *ring = s.inRow("episode:E1", "actionRing");
        QVERIFY(ring);
        const QPoint ringCentre = s.r.centreOf(ring);
        const auto brightness = [&](QPoint at) { return qGray(image.pixel(at)); };
        QVERIFY2(brightness(ringCentre + QPoint(10, 0)) > 180,
                 qPrintable(hex(image.pixel(ringCentre + QPoint(10, 0)))));
        QVERIFY2(brightness(ringCentre + QPoint(-10, 0)) < 120,
                 qPrintable(hex(image.pixel(ringCentre + QPoint(-10, 0)))));
        // The right corners are rounded, the left ones square.
        QVERIFY2(closeTo(image.pixel(topLeft), qRgb(255, 0, 0), 8), qPrintable(hex(image.pixel(topLeft))));
        const QRgb corner = image.pixel(topLeft + QPoint(39, 0));
        QVERIFY2(!closeTo(corner, qRgb(255, 0, 0), 60), qPrintable(hex(corner)));
    }

    // A failed book with a paused one: the queue reads as failed, with the alert, in the error
    // colour; the failed row has no action.
    void failed_data() { theme_data(); }
    void failed()
    {
        QFETCH(bool, dark);
        Scene s;
        s.add(book({.id = "B1", .title = "실패한 책", .author = "정작가", .cover = kDeadCover}),
              BookDownloadState::error, 0.0);
        s.add(book({.id = "B2", .title = "멈춘 책", .author = "박작가"}), BookDownloadState::pause, 0.0);
        s.r.container.read<library::DownloadInfoBodyOpenState>().setValue(true);
        s.r.setDark(dark);
        QVERIFY(s.show());

        QCOMPARE(s.text(QStringLiteral("summaryPercent")), QStringLiteral("100%"));
        QCOMPARE(s.text(QStringLiteral("summaryState")), QStringLiteral("다운로드 실패"));
        QCOMPARE(s.find(QStringLiteral("summaryState"))->property("color").value<QColor>().rgb(), kErrorColor);
        QVERIFY(s.find(QStringLiteral("summaryAlert")));
        QVERIFY(!s.inRow("book:B1", "rowAction"));
        QVERIFY(s.inRow("book:B2", "actionResume"));
        const QImage image = s.r.grab(QStringLiteral("download_panel_failed_%1").arg(dark ? "dark" : "light"));
        QQuickItem *alert = s.find(QStringLiteral("summaryAlert"));
        bool alertDrawn = false;
        const QPoint centre = s.r.centreOf(alert);
        for (int dx = -4; dx <= 4 && !alertDrawn; ++dx)
            alertDrawn = closeTo(image.pixel(centre + QPoint(dx, 0)), kErrorColor, 40);
        QVERIFY(alertDrawn);
    }

    // The audiobook badge with the adult line, an episode without its series book (no content,
    // its action still there) and a download of unknown length (a turning ring, a busy mark).
    void badges_data() { theme_data(); }
    void badges()
    {
        QFETCH(bool, dark);
        Scene s;
        s.add(book({.id = "B1",
                    .title = "밤에 듣는 오디오북, 두 줄을 넘어가는 아주 긴 제목이 말줄임으로 끝나는지 보는 책",
                    .author = "오작가",
                    .adult = true,
                    .audiobook = true,
                    .cover = kDeadCover}),
              BookDownloadState::done, 1.0);
        s.add(episode("E1", "1화", std::nullopt), BookDownloadState::pause, 0.0);
        s.add(episode("E2", "3화", BookSpec{.id = "B3", .title = "챗북 연재", .author = "유작가", .chatbook = true}),
              BookDownloadState::downloading, std::nullopt);
        s.r.container.read<library::DownloadInfoBodyOpenState>().setValue(true);
        s.r.setDark(dark);
        QVERIFY(s.show());

        QCOMPARE(s.inRow("book:B1", "rowBadge")->property("text").toString(), QStringLiteral("오디오북"));
        QVERIFY(s.inRow("book:B1", "rowAdult"));
        QVERIFY(!s.inRow("episode:E1", "rowContent"));
        QVERIFY(s.inRow("episode:E1", "actionResume"));
        QCOMPARE(s.inRow("episode:E2", "rowBadge")->property("text").toString(), QStringLiteral("챗북"));
        QVERIFY(s.inRow("episode:E2", "progressArc")); // turning, not empty
        QVERIFY(s.find(QStringLiteral("summaryBusy")));
        QVERIFY(!s.find(QStringLiteral("summaryPercent")));
        QVERIFY(s.find(QStringLiteral("cancelAllButton")));
        s.r.grab(QStringLiteral("download_panel_badges_%1").arg(dark ? "dark" : "light"));
    }

    // Empty, the panel is a box of size 0; its first item brings it in collapsed.
    void emptyQueueDrawsNothing()
    {
        Scene s;
        QVERIFY(s.show());
        QQuickItem *panel = s.find(QStringLiteral("panel"));
        QVERIFY(panel);
        QCOMPARE(panel->implicitWidth(), 0.0);
        QCOMPARE(panel->implicitHeight(), 0.0);
        QVERIFY(!s.find(QStringLiteral("downloadPanelBox")));

        s.add(book({.id = "B1", .title = "새 책"}), BookDownloadState::waiting, 0.0);
        QCOMPARE(panel->implicitWidth(), 500.0);
        QCOMPARE(panel->implicitHeight(), 44.0);
        QVERIFY(s.find(QStringLiteral("downloadPanelBox")));
    }

    // The summary line opens and closes the body; a tap on a done row's icon reaches the state.
    void tapsReachThePanel()
    {
        Scene s;
        s.add(book({.id = "B1", .title = "다 받은 책"}), BookDownloadState::done, 1.0);
        QVERIFY(s.show());
        auto &expanded = s.r.container.read<library::DownloadInfoBodyOpenState>();

        QTest::mouseClick(s.r.view.get(), Qt::LeftButton, {}, s.r.centreOf(s.find(QStringLiteral("downloadSummary"))));
        QVERIFY(expanded.value());
        QTRY_COMPARE_WITH_TIMEOUT(s.find(QStringLiteral("downloadPanelBox"))->height(), 460.0, 10000);

        QQuickItem *action = s.inRow("book:B1", "rowAction");
        QVERIFY(action);
        QTest::mouseClick(s.r.view.get(), Qt::LeftButton, {}, s.r.centreOf(action));
        QCOMPARE(s.overlays.toasts, QStringList{QStringLiteral("다운로드가 완료된 책입니다.")});

        QTest::mouseClick(s.r.view.get(), Qt::LeftButton, {}, s.r.centreOf(s.find(QStringLiteral("downloadSummary"))));
        QVERIFY(!expanded.value());
        QTRY_COMPARE_WITH_TIMEOUT(s.find(QStringLiteral("downloadPanelBox"))->height(), 44.0, 10000);
    }
};

QTEST_MAIN(TestDownloadPanelRender)
#include "tst_download_panel_render.moc"
