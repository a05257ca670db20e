// Annotation and position sync and the viewer's settings at start, against the stateful fake of
// the service over loopback and a real database file: pushes before opening, pulls since the sync
// marker, the choice of reading position, paged episode pulls, the closing pushes and what a
// failure or an edit made while a push is under way leaves behind.

#include "service/http/network_state_notifier.h"
#include "support/fake_viewer_sync.h"
#include "support/viewer_window_fixture.h"
#include "viewer/settings/viewer_prompt_handler_util.h"
#include "viewer/settings/viewer_settings_start.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// Drives the viewer's sync through its opening (getViewer or the viewers object) and its close
// (pushItemAnnotations), then compares three places: the model returned, the rows in the database
// and what the fake service received or stored. SyncRun bundles the harness, the fake and the
// readers for all three; the free functions build unpushed rows with a fixed time. A test first
// saves rows and scripts failures or held replies, and only then starts the sync, since the
// scripts must be in place when the requests arrive.
constexpr qint64 kEarlier = 1000;
constexpr qint64 kLocalTime = 2000;
// The three times are ordered so that any two of them settle which side is newer. This one also
// serves as a lower bound for the sync marker: a marker above 3000 cannot have been copied from a
// test row, whose times run from 1000 to 3000.
constexpr qint64 kLater = 3000;

// A client with the stateful sync fake in front of its service.
struct SyncRun
{
    ViewerHarness h;
    // Bound to a member of h, so h has to stay declared above it; members are initialised in the
    // order of declaration.
    FakeViewerSync &sync = h.sync;

    std::shared_ptr<ViewerWindowContext> bookContext(const BookModel &book)
    {
        auto context = std::make_shared<ViewerWindowContext>();
        context->book = book;
        // The two numbers are kept as text here, while settingsAtStart expects them as the JSON
        // numbers 99 and 7 in the open log. The 99 is also the memSeq that pageHighlight puts on
        // its rows.
        context->memberSeq = u"99"_s;
        context->librarySeq = u"7"_s;
        return context;
    }
    std::shared_ptr<ViewerWindowContext> episodeContext(const EpisodeModel &episode)
    {
        // The episode's book is dereferenced unchecked, so an episode passed in must carry one.
        auto context = bookContext(*episode.book);
        context->episode = episode;
        return context;
    }
    ViewerSettingModel getViewer(const std::shared_ptr<ViewerWindowContext> &context)
    {
        // The qualification is needed: inside this struct the plain name finds the member function
        // itself and not the one in the viewer namespace.
        return awaitTask(viewer::getViewer(h.container, context));
    }
    // The close's push; false when it failed.
    bool closePush(ViewerWindowContext &context)
    {
        // The record returned by the push is dropped here, so a test that needs it awaits
        // pushItemAnnotations directly. Only exceptions derived from std::exception turn into
        // false; another kind would leave the helper.
        try {
            awaitTask(pushItemAnnotations(h.container, context));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    QString value(const QString &query)
    {
        // Reads the first column of the first row and nothing more. A query that can match several
        // rows needs a WHERE or a COUNT for its result to speak for all of them. A missing row and
        // a NULL come back as different texts, so a failed comparison shows which of the two it
        // was.
        auto select = h.db().database().connection().prepare(query);
        if (!select->step())
            return u"(no row)"_s;
        const sqlite::Value value = select->value(0);
        if (std::holds_alternative<std::monostate>(value))
            return u"NULL"_s;
        if (const auto *number = std::get_if<qint64>(&value))
            return QString::number(*number);
        if (const auto *real = std::get_if<double>(&value))
            return QString::number(*real);
        // Numbers and NULL are dealt with above, so text is what remains; a value of yet another
        // type would make std::get throw.
        return std::get<QString>(value);
    }
    QJsonObject lastBody(FakeHost host, const QString &path)
    {
        // A body that is not a JSON object gives an empty object, so the caller's comparison fails
        // on the missing key. The last request is picked by host and path without regard to the
        // method, so a later GET on the same path would hide the POST.
        return QJsonDocument::fromJson(h.service.lastRequest(host, path).body).object();
    }
    void goOffline()
    {
        h.monitor.change({platform::ConnectionKind::none});
        // Changing the monitor is not enough by itself: the tests need the container's notifier to
        // have taken the change over, so its state is polled for up to ten seconds before the
        // caller goes on.
        QTRY_COMPARE_WITH_TIMEOUT(h.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);
    }
};

// Builds a row that counts as a local change still to be sent: not deleted, not pushed, changed at
// 1000. The location doubles as the cfi, and the tests find their rows by it. Calling this again
// with the same book and location but another colour gives the edit of an existing row, as
// editWhilePushIsHeld does.
Highlight pageHighlight(const QString &bookId, const QString &location, const QString &color = u"yellow"_s)
{
    Highlight highlight;
    highlight.bookId = bookId;
    highlight.location = location;
    highlight.cfi = location;
    highlight.color = color;
    highlight.memo = QString();
    highlight.deleteYn = false;
    highlight.updatedAt = kEarlier;
    highlight.memSeq = 99;
    highlight.isPushed = false;
    return highlight;
}

Bookmark pageBookmark(const QString &bookId, const QString &location)
{
    Bookmark bookmark;
    bookmark.bookId = bookId;
    bookmark.location = location;
    bookmark.deleteYn = false;
    bookmark.updatedAt = kEarlier;
    bookmark.isPushed = false;
    return bookmark;
}

// The episode counterpart of pageHighlight, keyed by the episode's uuid. The colour has no
// default, because the tests tell a local row from a pulled one by it.
EpisodeHighlightModel episodeHighlight(const QString &uuid, const QString &location, const QString &color)
{
    EpisodeHighlightModel highlight;
    highlight.episodeUuid = uuid;
    highlight.location = location;
    highlight.color = color;
    highlight.deleteYn = false;
    highlight.updatedAt = kEarlier;
    highlight.isPushed = false;
    return highlight;
}

QStringList locationsOf(const QJsonArray &rows)
{
    // The order of the array is kept, and a row without a location adds an empty string instead of
    // being skipped, so the list is always as long as the array and a malformed row shows up in
    // the comparison.
    QStringList locations;
    for (const QJsonValue &row : rows)
        locations.append(row.toObject().value(u"location"_s).toString());
    return locations;
}

} // namespace

// Every test slot makes its own SyncRun, so neither rows nor scripted failures pass from one slot,
// or one data row, to the next.
class tst_viewer_sync : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object. Qt WebEngine has to be
    // initialised that early, so this cannot move into initTestCase.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    // A book never synced pulls everything (sync_time 0), and its closing push sends every row
    // not pushed yet, whenever it was changed; the sent rows are marked pushed.
    void neverSyncedBookPullsAllAndPushesEveryUnpushedRow()
    {
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        r.h.db().saveHighlight(pageHighlight(u"B1"_s, u"epubcfi(/6/2!/4/2)"_s));
        r.h.db().saveBookmark(pageBookmark(u"B1"_s, u"epubcfi(/6/2!/4/8)"_s));
        const std::shared_ptr<ViewerWindowContext> context = r.bookContext(book);

        // The close comes before the opening on purpose: the service starts out empty, so whatever
        // it holds at the pull was put there by this push.
        QVERIFY(r.closePush(*context));
        const QJsonObject pushed = r.lastBody(FakeHost::api, u"/v3/viewer/B1"_s);
        QCOMPARE(locationsOf(pushed.value(u"highlight"_s).toArray()), QStringList{u"epubcfi(/6/2!/4/2)"_s});
        QCOMPARE(locationsOf(pushed.value(u"bookmark"_s).toArray()), QStringList{u"epubcfi(/6/2!/4/8)"_s});
        // No reading position was saved for the book, and the body then carries an empty array
        // under this key.
        QCOMPARE(pushed.value(u"history"_s).toArray(), QJsonArray());
        QCOMPARE(r.value(u"SELECT is_pushed FROM highlight_drift"_s), u"1"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM bookmark_drift"_s), u"1"_s);
        QCOMPARE(locationsOf(r.sync.highlights(u"B1"_s)), QStringList{u"epubcfi(/6/2!/4/2)"_s});

        const ViewerSettingModel setting = r.getViewer(context);
        const RecordedRequest pull = r.h.service.lastRequest(FakeHost::api, u"/v3/viewer/B1"_s);
        const QList<RecordedRequest> pulls = r.h.service.requests(FakeHost::api, u"/v3/viewer/B1"_s);
        // Pushes and pulls share this path and differ only in the method. This makes sure that the
        // last request, whose sync_time is checked next, is the pull.
        QCOMPARE(pulls.at(pulls.size() - 1).method, QByteArray("GET"));
        QCOMPARE(pull.queryValue(u"sync_time"_s), u"0"_s);
        // The highlight is in the database and, since the close, at the service as well. A size of
        // one shows that the two copies were not listed side by side.
        QVERIFY(setting.highlight && setting.highlight->size() == 1);
        // The completed build moved the marker.
        QVERIFY(r.value(u"SELECT sync_time FROM viewer_drift WHERE book_id = 'B1'"_s).toLongLong() > kLater);
    }

    void positionChoice_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<std::optional<qint64>>("local");
        QTest::addColumn<std::optional<qint64>>("service");
        QTest::addColumn<QString>("expected");
        // An empty optional stands for a side that has no position at all, so nothing is saved or
        // put there; it is not the same as a time of 0.
        const std::optional<qint64> none;
        // Five cases for each of the three families. With the local time at 2000, a service time
        // of 1000 keeps the local position and one of 3000 takes the service's.
        for (const QString &family : {u"epub"_s, u"pdf"_s, u"episode"_s}) {
            const char *f = family == u"epub"_s ? "EPUB" : family == u"pdf"_s ? "PDF" : "episode";
            QTest::addRow("%s: local newer", f)
                << family << std::optional(kLocalTime) << std::optional(kEarlier) << u"local"_s;
            QTest::addRow("%s: local older", f)
                << family << std::optional(kLocalTime) << std::optional(kLater) << u"service"_s;
            // Equal times keep the local position, but for PDF books, which take the service's.
            QTest::addRow("%s: equal", f) << family << std::optional(kLocalTime) << std::optional(kLocalTime)
                                          << (family == u"pdf"_s ? u"service"_s : u"local"_s);
            // Without a service position the local one stays, PDF books included.
            QTest::addRow("%s: service missing", f) << family << std::optional(kLocalTime) << none << u"local"_s;
            QTest::addRow("%s: local missing", f) << family << none << std::optional(kLater) << u"service"_s;
        }
    }
    void positionChoice()
    {
        QFETCH(QString, family);
        QFETCH(std::optional<qint64>, local);
        QFETCH(std::optional<qint64>, service);
        QFETCH(QString, expected);
        SyncRun r;
        std::shared_ptr<ViewerWindowContext> context;
        if (family == u"episode"_s) {
            const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
            context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
            if (local) {
                EpisodeHistoryModel history;
                history.episodeUuid = u"E1"_s;
                history.location = u"local"_s;
                // The two sides differ in their percent as well, 10 here and 20 at the service, so
                // that viewPercent can be traced back to the side it came from.
                history.locationPercent = 10;
                history.updatedAt = *local;
                r.h.db().saveEpisodeHistory(u"E1"_s, history);
            }
            if (service)
                r.sync.putEpisodeHistory(u"E1"_s,
                                         {{u"episode_uuid"_s, u"E1"_s},
                                          {u"location"_s, u"service"_s},
                                          {u"location_percent"_s, 20},
                                          {u"updated_at"_s, *service}});
        } else {
            const QString id = family == u"pdf"_s ? u"P1"_s : u"B1"_s;
            context = r.bookContext(r.h.saveBook(id, family == u"pdf"_s ? FileTypeCode::pdf : FileTypeCode::epub));
            if (local) {
                History history;
                history.bookId = id;
                history.location = u"local"_s;
                history.locationPercent = 10;
                history.updatedAt = *local;
                r.h.db().saveHistory(id, history);
            }
            // Built even when the service has no position, which is why the time falls back to 0.
            // That 0 is never sent, as both calls below ask for service first.
            const QJsonObject position{{u"book_id"_s, id},
                                       {u"location"_s, u"service"_s},
                                       {u"location_percent"_s, 20},
                                       {u"updated_at"_s, service.value_or(0)}};
            // The fake keeps PDF positions apart from those of EPUB books, so the position must be
            // put where the family's pull looks for it.
            if (service && family == u"pdf"_s)
                r.sync.putPdfLocation(id, position);
            else if (service)
                r.sync.putHistory(id, position);
        }

        const ViewerSettingModel setting = r.getViewer(context);
        // Either the whole record or just its location may be absent. Both cases end as an empty
        // optional and then as "(none)", which equals neither expected text, so the comparison
        // fails instead of dereferencing nothing.
        const std::optional<QString> chosen = family == u"episode"_s
            ? (setting.episodeHistory ? setting.episodeHistory->location : std::nullopt)
            : (setting.history ? setting.history->location : std::nullopt);
        QCOMPARE(chosen.value_or(u"(none)"_s), expected);
        // The percent is text with one decimal, so 10 becomes "10.0" and 20 becomes "20.0". For an
        // episode the field stays unset, whichever position was chosen, and the dash stands for
        // that.
        QCOMPARE(setting.viewPercent.value_or(u"-"_s),
                 family == u"episode"_s ? u"-"_s : (expected == u"local"_s ? u"10.0"_s : u"20.0"_s));
        // The choice is handed to the page only; the stored local position is never replaced.
        if (local && family != u"episode"_s)
            QCOMPARE(r.h.db().getHistory(context->bookId())->location, u"local"_s);
    }

    void episodePull_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("failSecondPage");
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<QStringList>("stored");
        // Five rows in pages of two make r0 and r1, r2 and r3, then r4. That takes three requests
        // with the offsets 0, 1 and 2, so an offset counts pages and not rows.
        const QStringList all{u"r0"_s, u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s};
        for (const QString &kind : {u"highlight"_s, u"bookmark"_s}) {
            QTest::addRow("%s: three pages", qPrintable(kind))
                << kind << false << QStringList{u"0"_s, u"1"_s, u"2"_s} << all;
            // The request for offset 1 is still made and gets the 404. No offset 2 follows, and
            // the two rows of the first page are kept.
            QTest::addRow("%s: 404 on page 2", qPrintable(kind))
                << kind << true << QStringList{u"0"_s, u"1"_s} << QStringList{u"r0"_s, u"r1"_s};
        }
    }
    void episodePull()
    {
        QFETCH(QString, kind);
        QFETCH(bool, failSecondPage);
        QFETCH(QStringList, offsets);
        QFETCH(QStringList, stored);
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const std::shared_ptr<ViewerWindowContext> context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
        // The client asks for 100 rows at a time, as checked below. The fake's own page size is
        // what splits five rows into several pages.
        r.sync.setPageSize(2);
        for (int i = 0; i < 5; ++i) {
            const QJsonObject row{{u"episode_uuid"_s, u"E1"_s},
                                  {u"location"_s, u"r%1"_s.arg(i)},
                                  {u"color"_s, u"blue"_s},
                                  {u"delete_yn"_s, u"N"_s},
                                  {u"updated_at"_s, kEarlier}};
            if (kind == u"highlight"_s)
                r.sync.putEpisodeHighlight(u"E1"_s, row);
            else
                r.sync.putEpisodeBookmark(u"E1"_s, row);
        }
        const QString path = u"/contents/viewer/episode/%1/E1/"_s.arg(kind);
        if (failSecondPage)
            r.sync.failWhen(
                [path](const RecordedRequest &request) {
                    // Matching on the offset as well lets the first page through, so the failure
                    // comes when rows have already been gathered.
                    return request.path == path && request.queryValue(u"offset"_s) == u"1"_s;
                },
                404);

        const ViewerSettingModel setting = r.getViewer(context);
        QStringList asked;
        for (const RecordedRequest &request : r.h.service.requests(FakeHost::apis, path)) {
            // A request without an offset is listed as "?", so it fails the comparison of the list
            // instead of passing for page 0.
            asked.append(request.queryValue(u"offset"_s).value_or(u"?"_s));
            QCOMPARE(request.queryValue(u"limit"_s), u"100"_s);
            QCOMPARE(request.queryValue(u"sync_time"_s), u"0"_s);
        }
        QCOMPARE(asked, offsets);
        QStringList kept;
        if (kind == u"highlight"_s) {
            // The list is dereferenced without a check, so it has to be set even when the pull was
            // cut short by the 404.
            for (const EpisodeHighlightModel &row : *setting.episodeHighlight)
                kept.append(*row.location);
        } else {
            for (const EpisodeBookmarkModel &row : *setting.episodeBookmark)
                kept.append(*row.location);
        }
        QCOMPARE(kept, stored);
        const QString table = kind == u"highlight"_s ? u"episode_highlight_model_drift"_s : u"episode_bookmark_drift"_s;
        // Pulled rows must be stored as pushed already, or the next push would send the service
        // its own rows back. A count of 0 also holds for an empty table; that rows arrived at all
        // is shown by the comparison of the kept list.
        QCOMPARE(r.value(u"SELECT COUNT(*) FROM %1 WHERE is_pushed = 0"_s.arg(table)), u"0"_s);
        // A 404 is the end of the data, not a failure: the build completed and moved the marker.
        QVERIFY(r.value(u"SELECT sync_time FROM viewer_drift WHERE book_id = 'E1'"_s).toLongLong() > kLater);
    }

    // A service that sends `next` on every page, empty ones included, does not hold the opening
    // for ever: the pull stops at its page cap, says so in the log and keeps what it gathered.
    void episodePullStopsAtThePageCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("emptyPages");
        QTest::newRow("highlight, a row on every page") << u"highlight"_s << false;
        QTest::newRow("bookmark, empty pages after the first") << u"bookmark"_s << true;
    }
    void episodePullStopsAtThePageCap()
    {
        QFETCH(QString, kind);
        QFETCH(bool, emptyPages);
        // Has to agree with the cap in the client's pull. The log text checked below spells out
        // the same number, so a new cap means changing both.
        constexpr int kPageCap = 1000;
        SyncRun r;
        // Created before the pull starts, so that the line logged during it is caught.
        ConsoleCapture console;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const std::shared_ptr<ViewerWindowContext> context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
        const QString path = u"/contents/viewer/episode/%1/E1/"_s.arg(kind);
        const QJsonObject row{{u"episode_uuid"_s, u"E1"_s},
                              {u"location"_s, u"r0"_s},
                              {u"color"_s, u"blue"_s},
                              {u"delete_yn"_s, u"N"_s},
                              {u"updated_at"_s, kEarlier}};
        // The next link is filled in regardless of the rows, so the answer never signals a last
        // page; only the client's own cap can end the loop.
        const auto page = [&path](const QJsonArray &rows) {
            return FakeReply::json(QJsonObject{{u"count"_s, rows.size()}, {u"next"_s, path}, {u"results"_s, rows}});
        };
        // Two replies serve a thousand requests: the first goes to the first page and the second
        // to all pages after it. In the bookmark case an empty page must therefore not be taken
        // for the end while a next link is present.
        r.h.service.on(FakeHost::apis, "GET", path, {page({row}), page(emptyPages ? QJsonArray() : QJsonArray{row})});

        const ViewerSettingModel setting = r.getViewer(context);
        QStringList asked;
        for (const RecordedRequest &request : r.h.service.requests(FakeHost::apis, path))
            asked.append(request.queryValue(u"offset"_s).value_or(u"?"_s));
        QCOMPARE(asked.size(), kPageCap);
        // Offsets start at 0, so the thousandth and last request carries 999.
        QCOMPARE(asked.last(), QString::number(kPageCap - 1));
        QVERIFY(console.contains(u"Episode pull of E1 stopped after 1000 pages"_s));
        // QList::value gives a default row when the list is empty, so a pull that lost its rows
        // fails the comparison below and does not run past the end.
        const std::optional<QString> first = kind == u"highlight"_s ? setting.episodeHighlight->value(0).location
                                                                    : setting.episodeBookmark->value(0).location;
        QCOMPARE(first, std::optional<QString>(u"r0"_s));
        const QString table = kind == u"highlight"_s ? u"episode_highlight_model_drift"_s : u"episode_bookmark_drift"_s;
        QCOMPARE(r.value(u"SELECT location FROM %1 WHERE episode_uuid = 'E1'"_s.arg(table)), u"r0"_s);
        // The build went on as after a last page: the marker moved.
        QVERIFY(r.value(u"SELECT sync_time FROM viewer_drift WHERE book_id = 'E1'"_s).toLongLong() > kLater);
    }

    // A close whose push the service refuses leaves the rows unpushed, and the close goes on; the
    // next opening sends them and marks them.
    void closePushRefusedThenSentAtNextOpening()
    {
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        r.h.db().saveHighlight(pageHighlight(u"B1"_s, u"epubcfi(/6/2!/4/2)"_s));
        r.h.db().saveBookmark(pageBookmark(u"B1"_s, u"epubcfi(/6/2!/4/8)"_s));
        // Only the POST is made to fail. The pull uses the same path with GET and would still be
        // answered.
        r.sync.failWhen(FakeViewerSync::matches("POST", u"/v3/viewer/B1"_s), 500);
        const std::shared_ptr<ViewerWindowContext> context = r.bookContext(book);

        QVERIFY(!r.closePush(*context));
        // Rows may be marked only once the service has taken them. If they were marked before the
        // refusal came, the opening below would have nothing left to send.
        QCOMPARE(r.value(u"SELECT is_pushed FROM highlight_drift"_s), u"0"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM bookmark_drift"_s), u"0"_s);
        QVERIFY(r.sync.highlights(u"B1"_s).isEmpty());

        r.sync.clearScripts();
        // Called for its effects alone; the push that goes ahead of the pull is what should
        // deliver the two rows.
        r.getViewer(context);
        QCOMPARE(locationsOf(r.sync.highlights(u"B1"_s)), QStringList{u"epubcfi(/6/2!/4/2)"_s});
        QCOMPARE(locationsOf(r.sync.bookmarks(u"B1"_s)), QStringList{u"epubcfi(/6/2!/4/8)"_s});
        QCOMPARE(r.value(u"SELECT is_pushed FROM highlight_drift"_s), u"1"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM bookmark_drift"_s), u"1"_s);
    }

    // An episode row whose single POST fails stays unpushed for the next push; the others are
    // marked, and the close still gets its record.
    void episodeRowWhosePostFailsStaysUnpushed()
    {
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const std::shared_ptr<ViewerWindowContext> context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
        r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"ok"_s, u"red"_s));
        r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"refused"_s, u"red"_s));
        EpisodeHistoryModel history;
        history.episodeUuid = u"E1"_s;
        history.location = u"12"_s;
        // Deliberately above 100, to show that the record of the close limits the percent: 180 is
        // expected back as 100.
        history.locationPercent = 180;
        r.h.db().saveEpisodeHistory(u"E1"_s, history);
        r.sync.failWhen(
            [](const RecordedRequest &request) {
                // Single rows are posted one by one to the same path, so the body is the only
                // thing that tells the two requests apart. The location "refused" is what it looks
                // for.
                return request.path == u"/contents/viewer/episode/highlight/"_s && request.body.contains("refused");
            },
            500);

        // Awaited directly, not through closePush: the record is needed, and an exception from the
        // one failed row should make this test fail.
        const ViewerPCLogModel record = awaitTask(pushItemAnnotations(r.h.container, *context));
        QCOMPARE(record.viewPercent, std::optional<qint64>(100));
        QCOMPARE(record.location, std::optional<QString>(u"12"_s));
        QCOMPARE(record.bookType, std::optional<qint64>(1));
        QCOMPARE(r.value(u"SELECT is_pushed FROM episode_highlight_model_drift WHERE location = 'ok'"_s), u"1"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM episode_highlight_model_drift WHERE location = 'refused'"_s), u"0"_s);
        QCOMPARE(locationsOf(r.sync.episodeHighlights(u"E1"_s)), QStringList{u"ok"_s});
        // The reading position reaches the service although a highlight was refused in the same
        // close.
        QCOMPARE(r.sync.episodeHistory(u"E1"_s)->value(u"location"_s).toString(), u"12"_s);
    }

    void failureAtOpening_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QByteArray>("method");
        // Each row names the one request that gets a 500; the other requests of the opening are
        // answered as usual. Pushes and pulls are told apart by method for EPUB books and by path
        // too for PDF books.
        QTest::addColumn<QString>("path");
        QTest::addRow("EPUB push") << u"epub"_s << QByteArray("POST") << u"/v3/viewer/B1"_s;
        QTest::addRow("EPUB pull") << u"epub"_s << QByteArray("GET") << u"/v3/viewer/B1"_s;
        QTest::addRow("PDF push") << u"pdf"_s << QByteArray("POST") << u"/v3/viewer/pdf/bookmark/"_s;
        QTest::addRow("PDF pull") << u"pdf"_s << QByteArray("GET") << u"/v3/viewer/pdf/savingnote/B1/"_s;
        QTest::addRow("episode pull") << u"episode"_s << QByteArray("GET")
                                      << u"/contents/viewer/episode/bookmark/E1/"_s;
    }
    // The service failing in the middle of the sync never keeps the window from opening: the
    // record is built from the database, and the marker and the unpushed rows stay.
    void failureAtOpening()
    {
        QFETCH(QString, family);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, family == u"pdf"_s ? FileTypeCode::pdf : FileTypeCode::epub);
        r.sync.failWhen(FakeViewerSync::matches(method, path), 500);
        qsizetype annotations = 0;
        if (family == u"episode"_s) {
            r.h.saveEpisode(u"E1"_s, book);
            r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"mine"_s, u"red"_s));
            // This goes through the viewers object instead of getViewer, since the point is that a
            // window opens, not just that a settings record is built.
            awaitTask(r.h.viewers->openEpisodeViewer(u"E1"_s, QString(), r.h.host));
        } else {
            if (family == u"pdf"_s) {
                PdfBookmark bookmark;
                bookmark.bookSeq = u"B1"_s;
                bookmark.positionbook = u"3"_s;
                bookmark.deleteYn = false;
                bookmark.updated = kEarlier;
                bookmark.isPushed = false;
                r.h.db().savePdfBookmark(bookmark, false);
            } else {
                r.h.db().saveHighlight(pageHighlight(u"B1"_s, u"epubcfi(/6/2!/4/2)"_s));
            }
            awaitTask(r.h.viewers->openBookViewer(u"B1"_s, QString(), r.h.host));
        }
        QVERIFY(r.h.viewers->window());
        // A reference into the context of the open viewer, so everything read through it is read
        // before closeViewer at the end.
        const ViewerSettingModel &setting = r.h.viewers->context()->viewerSetting;
        if (family == u"episode"_s)
            annotations = setting.episodeHighlight ? setting.episodeHighlight->size() : 0;
        else if (family == u"pdf"_s)
            annotations = setting.pdfBookmarks ? setting.pdfBookmarks->size() : 0;
        else
            annotations = setting.highlight ? setting.highlight->size() : 0;
        // A list that was never set counts as 0 above, so this also fails when the record was
        // built without the local rows.
        QCOMPARE(annotations, 1);
        QCOMPARE(setting.debug, std::optional<bool>(true));
        // No marker row exists beforehand, so none may appear. If a failed sync moved the marker,
        // the next pull would ask only for later changes and miss what this one did not get.
        QCOMPARE(r.value(u"SELECT COUNT(*) FROM viewer_drift"_s), u"0"_s);
        const QString table = family == u"episode"_s ? u"episode_highlight_model_drift"_s
            : family == u"pdf"_s                     ? u"pdf_bookmark_drift"_s
                                                     : u"highlight_drift"_s;
        // A push that went through before the pull failed has marked its rows; the episode bulk
        // push never does.
        const bool pushed = method == "GET" && family != u"episode"_s;
        // Both pull failures of the books expect 1, and both push failures expect 0. The episode
        // case expects 0 although its failing request is a GET.
        QCOMPARE(r.value(u"SELECT is_pushed FROM %1"_s.arg(table)), pushed ? u"1"_s : u"0"_s);
        awaitTask(r.h.viewers->closeViewer());
    }

    void editWhilePushIsHeld_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addRow("EPUB close push") << u"epub"_s;
        QTest::addRow("EPUB opening push") << u"epub-open"_s;
        QTest::addRow("episode close push") << u"episode"_s;
    }
    // An edit made while the push's reply is on its way is kept and stays unpushed; the row that
    // was not touched is marked.
    void editWhilePushIsHeld()
    {
        QFETCH(QString, family);
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        std::shared_ptr<ViewerWindowContext> context;
        QString table;
        if (family == u"episode"_s) {
            context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
            r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"edited"_s, u"yellow"_s));
            r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"untouched"_s, u"yellow"_s));
            // An episode's rows go out one request each, so one held reply concerns a single row.
            // For a book, one request carries both rows, and the held reply covers the two of
            // them.
            r.sync.holdWhen(FakeViewerSync::matches("POST", u"/contents/viewer/episode/highlight/"_s));
            table = u"episode_highlight_model_drift"_s;
        } else {
            context = r.bookContext(book);
            r.h.db().saveHighlight(pageHighlight(u"B1"_s, u"edited"_s));
            r.h.db().saveHighlight(pageHighlight(u"B1"_s, u"untouched"_s));
            r.sync.holdWhen(FakeViewerSync::matches("POST", u"/v3/viewer/B1"_s));
            table = u"highlight_drift"_s;
        }

        // The lambda captures nothing and takes what it needs as parameters. Parameters are kept
        // in the coroutine's frame, while captures would live in the temporary closure, which is
        // destroyed at the end of this statement with the coroutine still suspended. The shared
        // pointer passed by value keeps the context alive until the push is through.
        QCoro::Task<void> running
            = [](SyncRun *run, std::shared_ptr<ViewerWindowContext> held, bool opening) -> QCoro::Task<void> {
            if (opening) {
                QCoro::Task<ViewerSettingModel> building = viewer::getViewer(run->h.container, held);
                co_await std::move(building);
            } else {
                QCoro::Task<ViewerPCLogModel> pushing = pushItemAnnotations(run->h.container, *held);
                co_await std::move(pushing);
            }
        }(&r, context, family == u"epub-open"_s);
        // A held reply means that the request, with the old values, has already left. An edit made
        // before this point could simply be sent along, and the test would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(r.sync.held(), 1, 10000);
        if (family == u"episode"_s) {
            EpisodeHighlightModel edit = episodeHighlight(u"E1"_s, u"edited"_s, u"red"_s);
            edit.memo = u"note"_s;
            r.h.db().updateEpisodeHighlight(edit);
        } else {
            // Built with the same book, location and time, 1000, as the row that was sent. Only
            // the colour and the memo differ, so the edit does not announce itself by a newer time
            // in the model passed in.
            Highlight edit = pageHighlight(u"B1"_s, u"edited"_s, u"red"_s);
            edit.memo = u"note"_s;
            r.h.db().updateHighlight(edit);
        }
        // The reply may go out only now, after the edit is stored; the push then marks its rows,
        // and awaiting the task makes sure that this is finished before the database is read.
        r.sync.release();
        awaitTask(std::move(running));

        // Colour and memo show that the row sent earlier was not written back over the edit. The
        // is_pushed value shows that the edit will go out with a later push.
        QCOMPARE(r.value(u"SELECT color FROM %1 WHERE location = 'edited'"_s.arg(table)), u"red"_s);
        QCOMPARE(r.value(u"SELECT memo FROM %1 WHERE location = 'edited'"_s.arg(table)), u"note"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM %1 WHERE location = 'edited'"_s.arg(table)), u"0"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM %1 WHERE location = 'untouched'"_s.arg(table)), u"1"_s);
    }

    // After a failed bulk push, the pull does not overwrite the local rows still waiting for
    // their push; the member is told with a toast.
    void pulledRowNeverReplacesUnpushedOne()
    {
        SyncRun r;
        const BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        const std::shared_ptr<ViewerWindowContext> context = r.episodeContext(r.h.saveEpisode(u"E1"_s, book));
        r.h.db().saveEpisodeHighlight(episodeHighlight(u"E1"_s, u"shared"_s, u"red"_s));
        const QJsonObject remote{{u"episode_uuid"_s, u"E1"_s},
                                 {u"location"_s, u"shared"_s},
                                 {u"color"_s, u"blue"_s},
                                 {u"delete_yn"_s, u"N"_s},
                                 {u"updated_at"_s, kLater}};
        r.sync.putEpisodeHighlight(u"E1"_s, remote);
        // A second remote row with no local counterpart. It has to arrive, which shows that the
        // pull still ran after the failed push and that only the contested row was left alone.
        QJsonObject other = remote;
        other.insert(u"location"_s, u"other"_s);
        r.sync.putEpisodeHighlight(u"E1"_s, other);
        // The opening sends an episode's rows in bulk to a path of its own, so the path for single
        // rows used at the close would not match here.
        r.sync.failWhen(FakeViewerSync::matches("POST", u"/contents/viewer/episode/highlight/bulk-create/"_s), 500);

        r.getViewer(context);
        // The service's copy is newer, 3000 against 1000, and still loses: an unpushed local row
        // is protected whatever the times say. Taking the blue row would drop a change that the
        // service has never seen.
        QCOMPARE(r.value(u"SELECT color FROM episode_highlight_model_drift WHERE location = 'shared'"_s), u"red"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM episode_highlight_model_drift WHERE location = 'shared'"_s), u"0"_s);
        QCOMPARE(r.value(u"SELECT color FROM episode_highlight_model_drift WHERE location = 'other'"_s), u"blue"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM episode_highlight_model_drift WHERE location = 'other'"_s), u"1"_s);
        QVERIFY(r.h.overlays.calls.contains(u"toast 하이라이트 동기화에 실패하였습니다."_s));
    }

    // Settings at start: offline builds from the database alone; online adds the history, the
    // next volume, the audio code and the "open" logs; "debug" follows the developer network.
    void settingsAtStart_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("devNetwork");
        QTest::addRow("offline book") << false << false << QString();
        QTest::addRow("online book") << true << false << QString();
        QTest::addRow("online book, developer network") << true << false << u"Y"_s;
        QTest::addRow("online episode") << true << true << QString();
    }
    void settingsAtStart()
    {
        QFETCH(bool, online);
        QFETCH(bool, episode);
        QFETCH(QString, devNetwork);
        SyncRun r;
        // Only emptiness counts here; the text "Y" itself is not passed on.
        if (!devNetwork.isEmpty())
            r.h.prefs->setDevNetwork();
        BookModel book = r.h.saveBook(u"B1"_s, FileTypeCode::epub);
        // Set on the returned model after the book was saved, so the code reaches the settings
        // through the context and not from the stored row.
        book.audioCode = u"A-9"_s;
        History history;
        history.bookId = u"B1"_s;
        history.location = u"here"_s;
        // A fraction on purpose: the settings keep it as "37.5", while the open log expects 37.
        history.locationPercent = 37.5;
        history.updatedAt = kLocalTime;
        r.h.db().saveHistory(u"B1"_s, history);
        r.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/B1/"_s,
                       FakeReply::json(QJsonObject{
                           {u"data"_s, QJsonObject{{u"after_book"_s, QJsonObject{{u"book_id"_s, u"B2"_s}}}}}}));
        r.h.service.on(FakeHost::apis, "GET", u"/contents/viewer/episode/next/E1/"_s,
                       FakeReply::json(QJsonObject{{u"next"_s, QJsonObject{{u"episode_uuid"_s, u"E2"_s}}}}));
        if (!online)
            r.goOffline();
        std::shared_ptr<ViewerWindowContext> context = r.bookContext(book);
        if (episode) {
            EpisodeModel stored = r.h.saveEpisode(u"E1"_s, book);
            // episodeContext takes its book from the episode, so the model with the audio code has
            // to be put there for the context to carry it.
            stored.book = book;
            context = r.episodeContext(stored);
        }

        const ViewerSettingModel setting = r.getViewer(context);
        // The flag is the reverse of the developer network: true when the network is not set,
        // false in the row that sets it.
        QCOMPARE(setting.debug, std::optional<bool>(devNetwork.isEmpty()));
        // The same settings have to be left in the context that getViewer was given. They are
        // compared through their JSON text, which covers every field that is written out.
        QCOMPARE(context->viewerSetting.toJson().toText(), setting.toJson().toText());
        const QString openLog = episode ? u"/v3/viewer/log/episode/open/E1"_s : u"/v3/viewer/log/book/open/B1"_s;
        if (!online) {
            QCOMPARE(setting.viewPercent, std::optional<QString>(u"37.5"_s));
            QVERIFY(!setting.audioCode && !setting.nextSeries && !setting.nextEpisode && !context->history);
            // Asks for requests to any host or path, so an open log or a pull sent while offline
            // would be noticed.
            QVERIFY(r.h.service.requests().isEmpty());
            return;
        }
        QCOMPARE(setting.audioCode, std::optional<QString>(u"A-9"_s));
        QVERIFY(context->history);
        if (episode) {
            QVERIFY(!setting.nextSeries);
            QCOMPARE(setting.nextEpisode->next->episodeUuid, std::optional<QString>(u"E2"_s));
            // An episode sends no PC log, only the viewer's open record.
            QTRY_COMPARE_WITH_TIMEOUT(r.h.service.requests(FakeHost::apis, openLog).size(), 1, 10000);
            // Checked after the open record has arrived, which gives a wrongly sent PC log time to
            // show up as well.
            QVERIFY(r.h.service.requests(FakeHost::apis, u"/v3/viewer/pc/B1/open/"_s).isEmpty());
            return;
        }
        QVERIFY(setting.nextSeries);
        // The logs are polled for, because getViewer may return before they have reached the
        // service.
        QTRY_COMPARE_WITH_TIMEOUT(r.h.service.requests(FakeHost::apis, u"/v3/viewer/pc/B1/open/"_s).size(), 1, 10000);
        const QJsonObject log = r.lastBody(FakeHost::apis, u"/v3/viewer/pc/B1/open/"_s);
        // QJsonValue::toInt gives 0 for a fraction or a text. A result of 37 therefore means that
        // a whole number was sent, and that 37.5 was cut and not rounded to 38. In the same way 99
        // and 7 below show that the member and library numbers went out as numbers.
        QCOMPARE(log.value(u"view_percent"_s).toInt(), 37);
        QCOMPARE(log.value(u"view_time"_s).toInt(), 0);
        QCOMPARE(log.value(u"book_type"_s).toInt(), 1);
        QCOMPARE(log.value(u"mem_seq"_s).toInt(), 99);
        QCOMPARE(log.value(u"library_seq"_s).toInt(), 7);
        QTRY_COMPARE_WITH_TIMEOUT(r.h.service.requests(FakeHost::apis, openLog).size(), 1, 10000);
    }

    // The PDF close sends its bookmarks and the last page; a position without a location goes
    // out as "null", and offline nothing is sent and nothing marked.
    void pdfClosePush()
    {
        SyncRun r;
        const BookModel book = r.h.saveBook(u"P1"_s, FileTypeCode::pdf);
        PdfBookmark bookmark;
        bookmark.bookSeq = u"P1"_s;
        bookmark.positionbook = u"4"_s;
        bookmark.deleteYn = false;
        bookmark.updated = kEarlier;
        bookmark.isPushed = false;
        r.h.db().savePdfBookmark(bookmark, false);
        History history;
        history.bookId = u"P1"_s;
        // Expected as 42 in the record, so the fraction is cut; rounding would give 43. The
        // location is left unset for the "null" check at the end.
        history.locationPercent = 42.9;
        history.lastDateMs = 1700000000123;
        r.h.db().saveHistory(u"P1"_s, history);
        const std::shared_ptr<ViewerWindowContext> context = r.bookContext(book);

        r.goOffline();
        const ViewerPCLogModel offline = awaitTask(pushItemAnnotations(r.h.container, *context));
        // Offline, the close returns an empty record and does not throw, so the caller has to
        // expect fields without a value.
        QVERIFY(!offline.viewPercent && !offline.bookType && !offline.memSeq);
        QVERIFY(r.h.service.requests().isEmpty());
        QCOMPARE(r.value(u"SELECT is_pushed FROM pdf_bookmark_drift"_s), u"0"_s);

        r.h.monitor.change({platform::ConnectionKind::wifi});
        // The second push must not start before the notifier reports the connection, or it would
        // take the offline way again. Context and rows are the same as in the first attempt.
        QTRY_COMPARE_WITH_TIMEOUT(r.h.container.read<NetworkStateNotifier>().state(), NetworkState::connected, 10000);
        const ViewerPCLogModel record = awaitTask(pushItemAnnotations(r.h.container, *context));
        QCOMPARE(record.viewPercent, std::optional<qint64>(42));
        QCOMPARE(r.sync.pdfBookmarks(u"P1"_s).size(), 1);
        const QJsonObject lastPage = *r.sync.pdfLastPage(u"P1"_s);
        // The four letters as a text, not a JSON null, for which toString would give an empty
        // string. The time is sent as text too, with its milliseconds intact.
        QCOMPARE(lastPage.value(u"location"_s).toString(), u"null"_s);
        QCOMPARE(lastPage.value(u"last_date_ms"_s).toString(), u"1700000000123"_s);
        QCOMPARE(r.value(u"SELECT is_pushed FROM pdf_bookmark_drift"_s), u"1"_s);
    }
};

// Creates the application with GUI support that the viewer windows need, after initMain has run.
QTEST_MAIN(tst_viewer_sync)
#include "tst_viewer_sync.moc"
