// Moving between episodes on the built episode readers, in real viewer windows served by the real
// content server, with the listener wired as the client wires it and the fake service over
// loopback: the member opens the episode list, picks another episode (downloaded first, with its
// progress shown), goes past the end of an episode to the next one, and leaves for the review
// page from the review prompt at the end.
#include "readers/reader_books.h"
#include "readers/reader_run.h"
#include "recording_owner.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

#include <QTest>
#include <QUrlQuery>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <functional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// Keeps what the page's status line shows after each progress call, across the page's reload
// on the new episode (same origin, same tab).
constexpr auto kRecordProgress
    = "(function () { var shown = window.downloadPercentage; if (!shown) return false;"
      " window.downloadPercentage = function (value) { var r = shown(value);"
      " var seen = JSON.parse(sessionStorage.getItem('progress') || '[]');"
      " seen.push(document.getElementById('status').textContent);"
      " sessionStorage.setItem('progress', JSON.stringify(seen)); return r; }; return true; })()";

// A run of the built readers with the listener wired as the client wires it; a failing case
// lists the messages the page sent.
struct NavigationRun : ReaderRun
{
    NavigationRun() { installReaderPageListener(*h.viewers, h.container); }
    ~NavigationRun()
    {
        if (QTest::currentTestFailed())
            qInfo() << names();
    }
};

// An owner whose download steps the queue by quarters and writes the episode's files.
std::shared_ptr<RecordingOwner> downloadingOwner(ReaderRun &r, std::function<void(const QString &uuid)> writeFiles)
{
    auto owner = std::make_shared<RecordingOwner>(r.h);
    owner->opensBooks = false;
    owner->progress = {0.25, 0.5, 0.75};
    owner->writeFiles = std::move(writeFiles);
    return owner;
}

// Pages forward until the page has asked for the review state, which it does at the episode's end.
bool pageToTheEnd(ReaderRun &r, qsizetype from)
{
    for (int page = 0; page < 20 && !r.waitFor(u"getReviewData"_s, from, {}, 0); ++page) {
        const qsizetype before = r.count();
        if (!r.click(u"next"_s) || !r.waitFor(u"relocated"_s, before))
            return false;
    }
    return true;
}

QJsonObject listEntry(const QString &uuid, const QString &label, const QString &title)
{
    return QJsonObject{{u"episode_uuid"_s, uuid}, {u"episode_label"_s, label}, {u"title"_s, title}};
}

void answerReviewPoint(FakeService &service, int status)
{
    for (const FakeHost host : {FakeHost::api, FakeHost::apis})
        service.on(host, "GET", u"/v3/review/point/B1/"_s,
                   status == 200 ? FakeReply::json(QJsonObject{{u"point"_s, 5}}) : FakeReply::empty(status));
}

QString reviewPage(FakeService &service)
{
    return service.baseUrl(FakeHost::web) + u"/v3/bookDetail/more/review/B1?isReadComplete=true&from_viewer=y"_s;
}

QString pageItem(ReaderRun &r)
{
    ViewerWindow *window = r.h.viewers->window();
    return window ? QUrlQuery(window->currentUrl()).queryItemValue(u"bookSeq"_s) : QString();
}

} // namespace

class tst_readers_navigation : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // The webtoon reader: the list, a pick from it with the download's progress, the switch.
    void webtoonEpisodeListSwitchesTheEpisode()
    {
        NavigationRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::storyWebtoon);
        r.h.saveEpisode(u"E1"_s, book);
        writeImageEpisode(r.booksFolder(u"image"_s, u"E1"_s));
        auto owner
            = downloadingOwner(r, [&r](const QString &uuid) { writeImageEpisode(r.booksFolder(u"image"_s, uuid)); });
        const QString listPath = u"/contents/content/B1/episodes/"_s;
        r.h.service.on(FakeHost::apis, "GET", listPath,
                       FakeReply::json(QJsonObject{{u"count"_s, 2},
                                                   {u"next"_s, QJsonValue::Null},
                                                   {u"results"_s,
                                                    QJsonArray{listEntry(u"E1"_s, u"1화"_s, u"첫 화"_s),
                                                               listEntry(u"E2"_s, u"2화"_s, u"<b>둘째</b> 화"_s)}}}));

        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), owner));
        QVERIFY(r.waitFor(u"ready"_s));

        // The list opens from the toolbar and is asked for its first page.
        qsizetype from = r.count();
        QVERIFY(r.click(u"episodes"_s));
        const std::optional<SentMessage> asked = r.waitFor(u"getEpisodes"_s, from);
        QVERIFY(asked);
        QCOMPARE(asked->object().value(u"bookId"_s).toString(), u"B1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(r.h.service.requests(FakeHost::apis, listPath).size(), 1, kReaderTimeoutMs);
        QCOMPARE(r.h.service.lastRequest(FakeHost::apis, listPath).rawQuery, u"page=1&size=30&ordering=sort_number"_s);
        QVERIFY(r.waitUntil(u"document.querySelectorAll('#episode-list button').length === 2"_s));
        // The open episode is marked and stored; the service's text is shown as text.
        QCOMPARE(r.h.run(u"document.getElementById('episode-1').getAttribute('aria-current')"_s).toString(), u"true"_s);
        QVERIFY(r.h.run(u"document.getElementById('episode-1').textContent"_s).toString().contains(u"저장됨"_s));
        QCOMPARE(r.h.run(u"document.getElementById('episode-2').textContent"_s).toString(), u"2화 <b>둘째</b> 화"_s);
        QVERIFY(!r.h.run(u"document.getElementById('episode-more').hidden === false"_s).toBool());
        QVERIFY(!r.screenshot(u"webtoon-episodes"_s).isNull());

        // Picking the other episode downloads it, showing the progress, and the page starts again
        // on it.
        QVERIFY(r.h.run(QLatin1String(kRecordProgress)).toBool());
        from = r.count();
        QVERIFY(r.click(u"episode-2"_s));
        const std::optional<SentMessage> opened = r.waitFor(u"openEpisode"_s, from);
        QVERIFY(opened);
        QCOMPARE(opened->object().value(u"episode_uuid"_s).toString(), u"E2"_s);
        QCOMPARE(opened->object().value(u"isDownload"_s), QJsonValue(false));
        QVERIFY(r.waitFor(u"ready"_s, from));
        QCOMPARE(owner->calls, (QStringList{u"check E2"_s, u"openEpisode E2 1"_s}));
        QCOMPARE(pageItem(r), u"E2"_s);
        QCOMPARE(r.h.viewers->context()->itemId(), u"E2"_s);
        QCOMPARE(r.h.run(u"sessionStorage.getItem('progress')"_s).toString(), uR"(["25%","50%","75%"])"_s);
        // Positions now go to the new episode.
        QTRY_VERIFY_WITH_TIMEOUT(r.h.db().getEpisodeHistory(u"E2"_s).has_value(), kReaderTimeoutMs);
    }

    // Further pages of the list come by its button; a page that fails says so and can be asked
    // again; a stored episode opens without a download.
    void webtoonEpisodeListPagesAndOpensAStoredEpisode()
    {
        NavigationRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::storyWebtoon);
        for (const QString &uuid : {u"E1"_s, u"E3"_s}) {
            r.h.saveEpisode(uuid, book);
            writeImageEpisode(r.booksFolder(u"image"_s, uuid));
        }
        auto owner = downloadingOwner(r, {});
        const QString listPath = u"/contents/content/B1/episodes/"_s;
        const auto page = [](const QJsonArray &results, const QJsonValue &next) {
            return FakeReply::json(QJsonObject{{u"count"_s, 3}, {u"next"_s, next}, {u"results"_s, results}});
        };
        r.h.service.on(FakeHost::apis, "GET", listPath,
                       page(QJsonArray{listEntry(u"E1"_s, u"1화"_s, QString())}, u"page=2"_s));
        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), owner));
        QVERIFY(r.waitFor(u"ready"_s));

        QVERIFY(r.click(u"episodes"_s));
        QVERIFY(r.waitUntil(u"document.getElementById('episode-more').hidden === false"_s));
        QCOMPARE(r.h.run(u"document.querySelectorAll('#episode-list button').length"_s).toInt(), 1);

        r.h.service.on(FakeHost::apis, "GET", listPath, FakeReply::empty(500));
        QVERIFY(r.click(u"episode-more"_s));
        QVERIFY(r.waitUntil(u"document.getElementById('episode-note').textContent === '목록을 불러오지 못했습니다'"_s));
        QVERIFY(r.waitUntil(u"document.getElementById('episode-more').hidden === false"_s));
        QCOMPARE(r.h.service.lastRequest(FakeHost::apis, listPath).queryValue(u"page"_s), std::optional(u"2"_s));

        QJsonObject stored = listEntry(u"E3"_s, u"3화"_s, QString());
        stored.insert(u"is_download"_s, true);
        r.h.service.on(FakeHost::apis, "GET", listPath,
                       page(QJsonArray{listEntry(u"E2"_s, u"2화"_s, QString()), stored}, QJsonValue::Null));
        QVERIFY(r.click(u"episode-more"_s));
        QVERIFY(r.waitUntil(u"document.querySelectorAll('#episode-list button').length === 3"_s));
        QCOMPARE(r.h.run(u"document.getElementById('episode-note').textContent"_s).toString(), QString());
        QCOMPARE(r.h.run(u"document.getElementById('episode-more').hidden"_s).toBool(), true);
        QCOMPARE(r.h.service.lastRequest(FakeHost::apis, listPath).queryValue(u"page"_s), std::optional(u"2"_s));

        const qsizetype from = r.count();
        QVERIFY(r.click(u"episode-3"_s));
        const std::optional<SentMessage> opened = r.waitFor(u"openEpisode"_s, from);
        QVERIFY(opened);
        QCOMPARE(opened->object().value(u"episode_uuid"_s).toString(), u"E3"_s);
        QCOMPARE(opened->object().value(u"isDownload"_s), QJsonValue(true));
        QVERIFY(r.waitFor(u"ready"_s, from));
        QCOMPARE(pageItem(r), u"E3"_s);
        QCOMPARE(r.h.viewers->context()->itemId(), u"E3"_s);
        QVERIFY(owner->calls.isEmpty());
    }

    // The story reader: past the end of the episode the next one opens; at the end the review
    // prompt leads to the review page in the main window.
    void storyNextEpisodeAndReview_data()
    {
        QTest::addColumn<int>("reviewStatus");
        QTest::addColumn<QString>("button");
        QTest::addRow("reviewed") << 200 << u"리뷰 보기"_s;
        QTest::addRow("review request fails") << 500 << u"리뷰 쓰기"_s;
    }
    void storyNextEpisodeAndReview()
    {
        QFETCH(int, reviewStatus);
        QFETCH(QString, button);
        NavigationRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        r.h.saveEpisode(u"E1"_s, book);
        writeEpub(r.booksFolder(u"epub"_s, u"E1"_s));
        auto owner = downloadingOwner(r, [&r](const QString &uuid) { writeEpub(r.booksFolder(u"epub"_s, uuid)); });
        r.h.service.on(FakeHost::apis, "GET", u"/contents/viewer/episode/next/E1/"_s,
                       FakeReply::json(QJsonObject{{u"next"_s, QJsonObject{{u"episode_uuid"_s, u"E2"_s}}}}));
        answerReviewPoint(r.h.service, reviewStatus);

        awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), owner));
        QVERIFY(r.waitFor(u"ready"_s));

        // Forward to the end: the review state is asked for once and shown.
        qsizetype from = r.count();
        QVERIFY(pageToTheEnd(r, from));
        QVERIFY(r.waitFor(u"getReviewData"_s, from));
        QVERIFY(r.waitUntil(u"document.getElementById('review-bar').hidden === false"_s));
        QCOMPARE(r.h.run(u"document.getElementById('review').textContent"_s).toString(), button);
        QVERIFY(!r.screenshot(u"story-review"_s).isNull());

        // One more step opens the next episode of the book data, which the owner downloads.
        from = r.count();
        QVERIFY(r.click(u"next"_s));
        const std::optional<SentMessage> opened = r.waitFor(u"openEpisode"_s, from);
        QVERIFY(opened);
        QCOMPARE(opened->object().value(u"episode_uuid"_s).toString(), u"E2"_s);
        QVERIFY(r.waitFor(u"ready"_s, from));
        QCOMPARE(owner->calls, (QStringList{u"check E2"_s, u"openEpisode E2 1"_s}));
        QCOMPARE(pageItem(r), u"E2"_s);
        QCOMPARE(r.h.viewers->context()->itemId(), u"E2"_s);
        QCOMPARE(r.h.run(u"document.getElementById('review-bar').hidden"_s).toBool(), true);

        // At the new episode's end, the prompt's button leaves for the review page.
        from = r.count();
        QVERIFY(pageToTheEnd(r, from));
        QVERIFY(r.waitUntil(u"document.getElementById('review-bar').hidden === false"_s));
        QVERIFY(r.click(u"review"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!r.h.viewers->window(), kReaderTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(r.h.calls.contains(u"webview.openPage "_s + reviewPage(r.h.service)),
                                 kReaderTimeoutMs);
    }
};

QTEST_MAIN(tst_readers_navigation)

#include "tst_readers_navigation.moc"
