// Annotation and position sync of ViewerWebViewPromptHandlerUtil: the pushes and pulls when a
// viewer opens while connected, and the pushes when it closes.

#include "service/http/flavor_config.h"
#include "service/http/http_types.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/overlays.h"
#include "service/rest/viewer_repository.h"
#include "service/util/detached.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/settings/viewer_prompt_handler_util.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// The `limit` sent with each page request. It also sets how many rows one pull can collect, since
// that is this number times `kMaxPages`.
constexpr qint64 kPageLimit = 100;
// A service that keeps sending `next` would hold the opening for ever: 100,000 rows of one kind
// for one episode lie far beyond any member's, so a pull stops here with what it has.
constexpr qint64 kMaxPages = 1000;
// An episode pull answered with this status counts as having no rows or no position, not as a
// failure; see `fetchAllPages` and `fetchEpisodeHistory`.
constexpr int kNotFound = 404;
constexpr double kFullPercent = 100.0;
// Both texts are UTF-8 and travel as `const char *`, so they have to be decoded with
// `QString::fromUtf8` as `showToast` does; a Latin-1 reading would garble them.
constexpr auto kHighlightSyncFailed = "하이라이트 동기화에 실패하였습니다.";
constexpr auto kBookmarkSyncFailed = "북마크 동기화에 실패하였습니다.";

bool isNotFound(const HttpRequestError &error) { return error.statusCode() == kNotFound; }

// Keeps the rows whose flag equals false, in their order. The result is a separate list taken
// before a push is awaited, so the callers can later mark the same rows they selected, whatever
// the reader adds meanwhile.
template<class Row>
QList<Row> notPushed(const QList<Row> &rows)
{
    QList<Row> kept;
    for (const Row &row : rows) {
        if (row.isPushed == false)
            kept.append(row);
    }
    return kept;
}

// Used for debug logs: two rows give "[a, b]", an empty list gives "[]".
template<class Row>
QString listText(const QList<Row> &rows)
{
    QStringList parts;
    for (const Row &row : rows)
        parts.append(row.toString());
    return u'[' + parts.join(u", "_s) + u']';
}

// The locations of local rows still waiting for their push: a pulled row must not replace them.
template<class Row>
QSet<QString> waitingLocations(const QList<Row> &unpushed)
{
    QSet<QString> locations;
    for (const Row &row : unpushed) {
        // A row without a location cannot be matched with a pulled one, so it protects nothing and
        // is left out.
        if (row.location)
            locations.insert(*row.location);
    }
    return locations;
}

// The pulled rows of a book that may be kept, as `copy` makes them: none that would replace a local
// row of the same location still waiting for its push.
template<class Row, class Copy>
QList<Row> keptBookRows(const QList<Row> &list, const QList<Row> &unpushed, Copy copy)
{
    const QSet<QString> waiting = waitingLocations(unpushed);
    QList<Row> copies;
    copies.reserve(list.size());
    for (const Row &row : list) {
        // With "A" waiting, a pulled list of A, B and a row without location keeps the last two. A
        // row without location is kept because there is nothing to compare it by.
        if (row.location && waiting.contains(*row.location))
            continue;
        copies.append(copy(row));
    }
    return copies;
}

// The pulled rows of episodes that may be kept: none that would replace a local row of the same
// episode and location still waiting for its push. `unpushed` reads one episode's waiting rows.
template<class Row, class Unpushed>
QList<Row> keptEpisodeRows(const QList<Row> &list, qint64 syncTime, Unpushed unpushed)
{
    QList<Row> copies;
    // The waiting locations of each episode met so far, so `unpushed` is called once per episode
    // and not once per row. An empty set is stored too, which keeps an episode with nothing
    // waiting from being asked about again. Rows without a uuid share the entry of the empty text.
    QHash<QString, QSet<QString>> waiting;
    for (const Row &row : list) {
        const QString uuid = row.episodeUuid.value_or(QString());
        if (!waiting.contains(uuid))
            waiting.insert(uuid, waitingLocations(unpushed(uuid)));
        if (row.location && waiting.value(uuid).contains(*row.location))
            continue;
        // A missing delete flag becomes false here, and the whole batch gets the same `syncTime`,
        // the one the caller passed.
        copies.append(row.copyWith({.deleteYn = row.deleteYn.value_or(false), .syncTime = syncTime}));
    }
    return copies;
}

void showToast(Container &container, const char *text)
{
    // The toast is not awaited, so a sync step never waits for it to go away. Without an
    // `Overlays` in the container the text is simply not shown.
    if (auto *overlays = container.find<Overlays>())
        runDetached(overlays->showToast(QString::fromUtf8(text)), u"showToast"_s);
}

// Every page of one episode's rows changed since `syncTime`; a 404, or the page cap, ends the list.
template<class Row>
QCoro::Task<QList<Row>> fetchAllPages(Container &container, QString uuid, QString syncTime,
                                      QCoro::Task<BaseListModel<Row>> (ViewerRepository::*get)(const QString &, qint64,
                                                                                               qint64, const QString &)
                                          const)
{
    // Pages count from 0. If a service sends `next` on pages 0 and 1 but not on page 2, three
    // requests are made and their rows joined in that order. An error other than a 404 leaves
    // through the loop, and the rows collected so far are lost with it.
    QList<Row> result;
    for (qint64 page = 0;; ++page) {
        // Checked before the request, so pages 0 to 999 are fetched and the pull ends when `page`
        // reaches 1000. The rows collected until then are returned as a normal result.
        if (page == kMaxPages) {
            PagoraLog::info(
                u"Episode pull of %1 stopped after %2 pages, %3 rows: the service still sends next"_s.arg(uuid)
                    .arg(kMaxPages)
                    .arg(result.size()));
            break;
        }
        const ViewerRepository repository = viewerRepositoryProvider(container);
        // Declared inside the loop so that it starts empty for each page; otherwise a 404 would
        // leave the previous page's reply in place and its rows would be added twice.
        std::optional<BaseListModel<Row>> reply;
        try {
            // The getter takes `uuid` and `syncTime` by reference. Both are by-value parameters of
            // this coroutine, so they live in its frame and stay valid while the request is
            // suspended.
            QCoro::Task<BaseListModel<Row>> fetching = (repository.*get)(uuid, kPageLimit, page, syncTime);
            reply = co_await std::move(fetching);
        } catch (const HttpRequestError &error) {
            if (!isNotFound(error))
                throw;
        }
        // Still empty only after a 404. The pages before it are kept, so a 404 on page 2 returns
        // the rows of pages 0 and 1.
        if (!reply)
            break;
        result.append(reply->results.value_or(QList<Row>()));
        if (!reply->next)
            break;
    }
    co_return result;
}

// One kind of episode row in the opening's bulk push: its request, and what its failure logs and shows.
template<class Row>
struct BulkPush
{
    // The row type ties the request to the rows, so a highlight request cannot be paired with
    // bookmark rows.
    QCoro::Task<QList<Row>> (ViewerRepository::*post)(const QList<Row> &) const;
    const char *logPrefix;
    const char *toast;
};

constexpr BulkPush<EpisodeHighlightModel> kHighlightBulkPush{
    &ViewerRepository::postEpisodeHighlightsBulk, "episode highlight bulk push failed: ", kHighlightSyncFailed};
constexpr BulkPush<EpisodeBookmarkModel> kBookmarkBulkPush{&ViewerRepository::postEpisodeBookmarksBulk,
                                                           "episode bookmark bulk push failed: ", kBookmarkSyncFailed};

// A failure is logged and shown, not thrown.
template<class Row>
QCoro::Task<void> pushEpisodeRowsBulk(Container &container, ViewerRepository repository, QList<Row> rows,
                                      BulkPush<Row> kind)
{
    // Since the exception ends here, `syncEpisode` goes on to the next kind of row after a
    // failure. An empty list is posted as well; there is no early return for it.
    try {
        QCoro::Task<QList<Row>> posting = (repository.*kind.post)(rows);
        co_await std::move(posting);
    } catch (const std::exception &e) {
        PagoraLog::debug(QString::fromUtf8(kind.logPrefix) + QString::fromUtf8(e.what()));
        showToast(container, kind.toast);
    }
}

// Posts an episode's rows one by one at closing; the ones the service took. A failed one is logged.
template<class Row>
QCoro::Task<QList<Row>> postEpisodeRowsEach(ViewerRepository repository, QList<Row> rows,
                                            QCoro::Task<Row> (ViewerRepository::*post)(const Row &) const)
{
    // The requests run one after another, and a failure does not stop the rest: for A, B and C
    // with B failing, A and C are returned. The list holds the local rows, not the service's
    // replies, because the caller uses it to mark those same local rows as pushed.
    QList<Row> sent;
    for (const Row &row : rows) {
        try {
            QCoro::Task<Row> posting = (repository.*post)(row);
            co_await std::move(posting);
            sent.append(row);
        } catch (const std::exception &e) {
            PagoraLog::debug(QString::fromUtf8(e.what()));
        }
    }
    co_return sent;
}

} // namespace

QString ViewerWebViewPromptHandlerUtil::apiHost() const
{
    return m_container.read<FlavorConfig>().variable(hostkeys::apiHost).value_or(QString());
}

// None when there is no preference store, no stored member, or a text that is not a whole number:
// "123" gives 123, "12a" gives none. `ok` starts as false so that a missing text ends the same way
// as an unreadable one.
std::optional<qint64> ViewerWebViewPromptHandlerUtil::memberNumber() const
{
    auto *store = m_container.find<storage::PrefHelper>();
    const std::optional<QString> stored = store ? store->getMemberSeq() : std::nullopt;
    bool ok = false;
    const qint64 number = stored ? stored->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

ViewerPCLogModel ViewerWebViewPromptHandlerUtil::resultRecord(std::optional<double> locationPercent) const
{
    ViewerPCLogModel record;
    record.memSeq = memberNumber();
    // Tested before the clamp because `std::clamp` lets a NaN through, and converting that to an
    // integer is undefined. A missing, NaN or infinite percent therefore becomes 0.
    const double percent = locationPercent && std::isfinite(*locationPercent) ? *locationPercent : 0.0;
    // Cuts off the fraction and does not round: 45.9 gives 45, 120 gives 100 and -3 gives 0.
    record.viewPercent = qint64(std::trunc(std::clamp(percent, 0.0, kFullPercent)));
    record.bookType = 1;
    return record;
}

// `key` is a book id or an episode uuid, so each episode has a marker of its own, apart from its
// book's. Without a marker the result is 0, and the pull then asks for the changes since 0.
qint64 ViewerWebViewPromptHandlerUtil::localSyncTime(const QString &key) const
{
    const std::optional<ViewerModel> marker = db().getViewer(key);
    return marker && marker->syncTime ? *marker->syncTime : 0;
}

// Called as the last step of an opening's build, after the pulled rows are stored. Moving the
// marker earlier would let a failed save or assembly go unnoticed: the next pull would start after
// rows that never reached the database.
void ViewerWebViewPromptHandlerUtil::saveSyncTime(const QString &key)
{
    ViewerModel marker;
    marker.bookId = key;
    marker.syncTime = now();
    db().saveViewer(marker);
}

// Pulled rows

void ViewerWebViewPromptHandlerUtil::saveServerBookmarks(const QList<Bookmark> &list, std::optional<qint64> memberSeq)
{
    // The waiting rows are read here, after the pull has been awaited, so an annotation made while
    // the request ran is protected too. The kept rows are put under this window's book id and the
    // given member.
    const QList<Bookmark> copies = keptBookRows(
        list, db().getUnpushedBookmarks(m_bookId), [this, memberSeq](const Bookmark &row) {
            return row.copyWith(
                {.bookId = m_bookId, .deleteYn = row.deleteYn.value_or(false), .memSeq = memberSeq, .syncTime = now()});
        });
    if (!copies.isEmpty())
        db().saveBookmarks(copies);
}

void ViewerWebViewPromptHandlerUtil::saveServerHighlights(const QList<Highlight> &list, std::optional<qint64> memberSeq)
{
    const QList<Highlight> copies
        = keptBookRows(list, db().getUnpushedHighlights(m_bookId), [this, memberSeq](const Highlight &row) {
              // Besides the fields set for a bookmark, a highlight gets its `location` copied into
              // `cfi`.
              return row.copyWith({.bookId = m_bookId,
                                   .cfi = row.location,
                                   .deleteYn = row.deleteYn.value_or(false),
                                   .memSeq = memberSeq,
                                   .syncTime = now()});
          });
    if (!copies.isEmpty())
        db().saveHighlights(copies);
}

void ViewerWebViewPromptHandlerUtil::saveServerPdfBookmarks(const QList<PdfBookmark> &list,
                                                            std::optional<qint64> memberSeq)
{
    // PDF bookmarks are matched by `positionbook` instead of `location`, so `keptBookRows` cannot
    // serve them; the rule is the same, and a waiting local row wins over a pulled one at the same
    // place.
    QSet<QString> waiting;
    for (const PdfBookmark &row : db().getUnpushedPdfBookmarks(m_bookId)) {
        if (row.positionbook)
            waiting.insert(*row.positionbook);
    }
    QList<PdfBookmark> copies;
    for (const PdfBookmark &row : list) {
        if (row.positionbook && waiting.contains(*row.positionbook))
            continue;
        copies.append(row.copyWith({.bookSeq = m_bookId,
                                    .deleteYn = row.deleteYn.value_or(false),
                                    .deviceDate = row.deviceDate.value_or(0),
                                    .memSeq = memberSeq,
                                    .updated = now()}));
    }
    if (!copies.isEmpty())
        db().savePdfBookmarks(copies);
}

// `now()` is read once for the whole batch here, while the book rows read it once per row. The
// waiting rows are looked up per episode uuid, not for the book.
void ViewerWebViewPromptHandlerUtil::saveServerEpisodeBookmarks(const QList<EpisodeBookmarkModel> &list)
{
    const QList<EpisodeBookmarkModel> copies
        = keptEpisodeRows(list, now(), [this](const QString &uuid) { return db().getUnpushedEpisodeBookmarks(uuid); });
    if (!copies.isEmpty())
        db().saveEpisodeBookmarks(copies, true);
}

void ViewerWebViewPromptHandlerUtil::saveServerEpisodeHighlights(const QList<EpisodeHighlightModel> &list)
{
    const QList<EpisodeHighlightModel> copies
        = keptEpisodeRows(list, now(), [this](const QString &uuid) { return db().getUnpushedEpisodeHighlights(uuid); });
    if (!copies.isEmpty())
        db().saveEpisodeHighlights(copies, true);
}

// Position choice

std::optional<History> ViewerWebViewPromptHandlerUtil::mergeHistory(const ViewerModel &viewerData) const
{
    const std::optional<History> local = db().getHistory(m_bookId);
    if (!viewerData.history || viewerData.history->isEmpty())
        return local;
    const History &server = viewerData.history->first();
    if (local && local->updatedAt && server.updatedAt && *local->updatedAt >= *server.updatedAt)
        return local;
    return server;
}

// The same rule as `mergeHistory`, ties included, for one episode. Without a service position the
// local one is returned, which may itself be none.
std::optional<EpisodeHistoryModel>
ViewerWebViewPromptHandlerUtil::mergeEpisodeHistory(const std::optional<EpisodeHistoryModel> &serverHistory,
                                                    const QString &episodeUuid) const
{
    const std::optional<EpisodeHistoryModel> local = db().getEpisodeHistory(episodeUuid);
    if (!serverHistory)
        return local;
    if (local && local->updatedAt && serverHistory->updatedAt && *local->updatedAt >= *serverHistory->updatedAt)
        return local;
    return serverHistory;
}

// Differs from `mergeHistory` on a tie: the local position wins only if it is strictly newer, so
// 200 against 200 takes the service's. A missing time on either side also gives the service's.
std::optional<History> ViewerWebViewPromptHandlerUtil::choosePdfHistory(const std::optional<History> &serverHistory)
{
    const std::optional<History> local = db().getHistory(m_bookId);
    // Without a service position the local one stays: opening at page 1 would overwrite it.
    if (!serverHistory)
        return local;
    if (local && local->updatedAt && serverHistory->updatedAt && *serverHistory->updatedAt < *local->updatedAt) {
        db().saveHistory(m_bookId, *local);
        return local;
    }
    return serverHistory;
}

// Paged pulls

QCoro::Task<QList<EpisodeBookmarkModel>> ViewerWebViewPromptHandlerUtil::fetchEpisodeBookmarks(QString uuid,
                                                                                               QString syncTime)
{
    // Not a coroutine itself: it returns the task of `fetchAllPages`, which takes over both
    // strings by value, so nothing here has to outlive the call. The getter passed in decides the
    // row type.
    return fetchAllPages(m_container, std::move(uuid), std::move(syncTime), &ViewerRepository::getEpisodeBookmarks);
}

QCoro::Task<QList<EpisodeHighlightModel>> ViewerWebViewPromptHandlerUtil::fetchEpisodeHighlights(QString uuid,
                                                                                                 QString syncTime)
{
    return fetchAllPages(m_container, std::move(uuid), std::move(syncTime), &ViewerRepository::getEpisodeHighlights);
}

QCoro::Task<std::optional<EpisodeHistoryModel>> ViewerWebViewPromptHandlerUtil::fetchEpisodeHistory(QString uuid,
                                                                                                    QString syncTime)
{
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    std::optional<EpisodeHistoryModel> history;
    // A 404 means that the service has no position for this episode and gives none, which lets
    // `mergeEpisodeHistory` fall back to the local one. Other errors go on to the caller.
    try {
        QCoro::Task<EpisodeHistoryModel> fetching = repository.getEpisodeHistory(uuid, syncTime);
        history = co_await std::move(fetching);
    } catch (const HttpRequestError &error) {
        if (!isNotFound(error))
            throw;
    }
    co_return history;
}

// Pushes

QCoro::Task<void> ViewerWebViewPromptHandlerUtil::postBookViewer(QList<Highlight> highlights, QList<Bookmark> bookmarks,
                                                                 std::optional<History> history)
{
    ViewerModel body;
    body.bookmark = bookmarks;
    body.highlight = highlights;
    // The request takes positions as a list, so the single local one becomes a list of one, and no
    // position an empty list.
    body.history = history ? QList<History>{*history} : QList<History>();
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    const QString host = apiHost();
    const QString bookId = m_bookId;
    QCoro::Task<BaseResponseModel<ViewerModel>> posting = repository.postViewer(host, body, bookId);
    co_await std::move(posting);
    // Reached only if the awaited post did not throw. After a failure the rows keep their unpushed
    // flag and go with a later push. The lists marked are the ones that were sent, not a new read,
    // so rows added during the request are not marked by mistake.
    db().markHighlightsPushed(highlights);
    db().markBookmarksPushed(bookmarks);
}

// Opening

QCoro::Task<void> ViewerWebViewPromptHandlerUtil::syncEpub()
{
    // What the database returns is filtered once more by `isPushed`. Unlike the close's
    // `postViewer`, this read is not given the sync marker. A failed post is not caught here.
    const QList<Highlight> highlights = notPushed(db().getUnpushedHighlights(m_bookId));
    const QList<Bookmark> bookmarks = notPushed(db().getUnpushedBookmarks(m_bookId));
    const std::optional<History> history = db().getHistory(m_bookId);
    QCoro::Task<void> posting = postBookViewer(highlights, bookmarks, history);
    co_await std::move(posting);
}

// Pulls the changes since the marker, stores the rows, chooses the position, assembles the record,
// and only then moves the marker. A throw at any of these steps leaves the marker as it was, so
// the next opening asks for the same range again.
QCoro::Task<ViewerSettingModel> ViewerWebViewPromptHandlerUtil::buildEpubSetting(BookModel book)
{
    const qint64 syncTime = localSyncTime(m_bookId);
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    const QString host = apiHost();
    const QString bookId = m_bookId;
    QCoro::Task<BaseResponseModel<ViewerModel>> fetching = repository.getViewer(host, bookId, syncTime);
    const BaseResponseModel<ViewerModel> reply = co_await std::move(fetching);
    // A reply without data is treated as one with no changes: both saves get empty lists, and
    // `mergeHistory` falls back to the local position.
    const ViewerModel data = reply.respData.value_or(ViewerModel{});
    const std::optional<qint64> memberSeq = memberNumber();
    saveServerHighlights(data.highlight.value_or(QList<Highlight>()), memberSeq);
    saveServerBookmarks(data.bookmark.value_or(QList<Bookmark>()), memberSeq);
    const std::optional<History> history = mergeHistory(data);
    ViewerSettingModel setting = assembleBookSetting(book, history);
    saveSyncTime(m_bookId);
    co_return setting;
}

// Sends the bookmarks only; the reading position of a PDF goes out at the close, in
// `postViewerPdf`. A failed post throws before the rows are marked.
QCoro::Task<void> ViewerWebViewPromptHandlerUtil::syncPdf()
{
    const QList<PdfBookmark> bookmarks = notPushed(db().getUnpushedPdfBookmarks(m_bookId));
    PagoraLog::debug(u"@@ postViewer PDF syncPdfPostViewerData: "_s + listText(bookmarks));
    ViewerPdfBookmarkModel body;
    body.bookmarks = bookmarks;
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    QCoro::Task<std::optional<ViewerPdfBookmarkModel>> posting = repository.postPdfBookmark(body);
    co_await std::move(posting);
    db().markPdfBookmarksPushed(bookmarks);
}

QCoro::Task<ViewerSettingModel> ViewerWebViewPromptHandlerUtil::buildPdfSetting(BookModel book)
{
    const qint64 syncTime = localSyncTime(m_bookId);
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    const QString bookId = m_bookId;
    QCoro::Task<ViewerPdfSavingNoteModel> fetching = repository.getPdfSavingNote(bookId, syncTime);
    const ViewerPdfSavingNoteModel note = co_await std::move(fetching);
    saveServerPdfBookmarks(note.bookmark.value_or(QList<PdfBookmark>()), memberNumber());
    std::optional<History> history = choosePdfHistory(note.location);
    // A position that exists but has no location is replaced by its zero-location copy. No
    // position at all stays none and is passed on like that.
    if (history && history->lacksLocation())
        history = history->withZeroLocation();
    ViewerSettingModel setting = assemblePdfSetting(book, history, true);
    saveSyncTime(m_bookId);
    co_return setting;
}

// Three independent steps: highlights, bookmarks, position. A failed request in one is logged and
// the next still runs, so a failed push does not by itself keep the episode from opening through
// this method.
QCoro::Task<void> ViewerWebViewPromptHandlerUtil::syncEpisode(QString episodeUuid)
{
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    Container &container = m_container;

    const QList<EpisodeHighlightModel> highlights = db().getUnpushedEpisodeHighlights(episodeUuid);
    QCoro::Task<void> pushingHighlights = pushEpisodeRowsBulk(container, repository, highlights, kHighlightBulkPush);
    co_await std::move(pushingHighlights);
    // Sent or not, they stay unpushed until the close sends them one by one; only the sync time
    // moves, and only on rows the reader has not changed meanwhile.
    db().markEpisodeHighlightsPushed(notPushed(highlights), false);

    const QList<EpisodeBookmarkModel> bookmarks = db().getUnpushedEpisodeBookmarks(episodeUuid);
    QCoro::Task<void> pushingBookmarks = pushEpisodeRowsBulk(container, repository, bookmarks, kBookmarkBulkPush);
    co_await std::move(pushingBookmarks);
    db().markEpisodeBookmarksPushed(notPushed(bookmarks), false);

    // An episode without a local position sends none. A failure here is only logged, without the
    // toast the two bulk pushes show.
    if (const std::optional<EpisodeHistoryModel> history = db().getEpisodeHistory(episodeUuid)) {
        try {
            QCoro::Task<EpisodeHistoryModel> posting = repository.postEpisodeHistory(*history);
            co_await std::move(posting);
        } catch (const std::exception &e) {
            PagoraLog::debug(u"Error: "_s + QString::fromUtf8(e.what()) + u"\nStack: "_s);
        }
    }
}

QCoro::Task<ViewerSettingModel> ViewerWebViewPromptHandlerUtil::buildEpisodeSetting(EpisodeModel episode)
{
    // Checked before any request, because the uuid is the key of the pulls, of the stored rows and
    // of the marker.
    if (!episode.episodeUuid)
        throw std::invalid_argument("an episode's settings need its uuid");
    const QString uuid = *episode.episodeUuid;
    // The episode requests take the time as text; an episode never synced before sends "0".
    const QString syncTime = QString::number(localSyncTime(uuid));
    QCoro::Task<QList<EpisodeHighlightModel>> pullingHighlights = fetchEpisodeHighlights(uuid, syncTime);
    const QList<EpisodeHighlightModel> highlights = co_await std::move(pullingHighlights);
    QCoro::Task<QList<EpisodeBookmarkModel>> pullingBookmarks = fetchEpisodeBookmarks(uuid, syncTime);
    const QList<EpisodeBookmarkModel> bookmarks = co_await std::move(pullingBookmarks);
    QCoro::Task<std::optional<EpisodeHistoryModel>> pullingHistory = fetchEpisodeHistory(uuid, syncTime);
    const std::optional<EpisodeHistoryModel> serverHistory = co_await std::move(pullingHistory);
    // Saving starts only when all three pulls are done. If the last one throws, neither the rows
    // nor the marker have changed, and the next opening repeats the whole pull.
    saveServerEpisodeHighlights(highlights);
    saveServerEpisodeBookmarks(bookmarks);
    const std::optional<EpisodeHistoryModel> history = mergeEpisodeHistory(serverHistory, uuid);
    ViewerSettingModel setting = assembleEpisodeSetting(episode, history);
    saveSyncTime(uuid);
    co_return setting;
}

// Closing

QCoro::Task<ViewerPCLogModel> ViewerWebViewPromptHandlerUtil::postViewer()
{
    // Without a connection nothing is read or sent and an empty record is returned. The rows keep
    // their unpushed flag for a later push.
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return ViewerPCLogModel{};
    // The marker is read but not moved at a close. Only an opening's pull moves it; moving it here
    // would make the next pull skip what changed on the service since the last one.
    const qint64 syncTime = localSyncTime(m_bookId);
    const QList<Highlight> highlights = notPushed(db().getHighlights(m_bookId, syncTime));
    const QList<Bookmark> bookmarks = notPushed(db().getBookmarks(m_bookId, syncTime));
    const std::optional<History> history = db().getHistory(m_bookId);
    PagoraLog::debug(u"@@ postViewer updatedBookmarks: "_s + listText(bookmarks));
    QCoro::Task<void> posting = postBookViewer(highlights, bookmarks, history);
    co_await std::move(posting);
    // Taken from the local position that was just sent; without one the percent is 0.
    co_return resultRecord(history ? history->locationPercent : std::nullopt);
}

QCoro::Task<ViewerPCLogModel> ViewerWebViewPromptHandlerUtil::postViewerPdf()
{
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return ViewerPCLogModel{};
    const qint64 syncTime = localSyncTime(m_bookId);
    const QList<PdfBookmark> bookmarks = notPushed(db().getPdfBookmarks(m_bookId, syncTime));
    const std::optional<History> history = db().getHistory(m_bookId);
    PagoraLog::debug(u"@@ postViewer PDF savedBookmarks: "_s + listText(bookmarks));
    const ViewerRepository repository = viewerRepositoryProvider(m_container);
    ViewerPdfBookmarkModel body;
    body.bookmarks = bookmarks;
    QCoro::Task<std::optional<ViewerPdfBookmarkModel>> posting = repository.postPdfBookmark(body);
    co_await std::move(posting);

    ViewerPdfLastPageModel lastPage;
    lastPage.bookSeq = m_bookId;
    // Without a local position both texts are "0". A position that lacks only its date also sends
    // "0" for the date.
    lastPage.location = history ? history->location.value_or(u"null"_s) : u"0"_s;
    lastPage.lastDateMs = history && history->lastDateMs ? QString::number(*history->lastDateMs) : u"0"_s;
    QCoro::Task<ViewerPdfLastPageModel> postingPage = repository.postPdfLastPage(lastPage);
    co_await std::move(postingPage);
    // Marked after both requests, not after the first: if posting the last page throws, the
    // bookmarks stay unpushed and are sent again with the next push.
    db().markPdfBookmarksPushed(bookmarks);
    co_return resultRecord(history ? history->locationPercent : std::nullopt);
}

QCoro::Task<ViewerPCLogModel> ViewerWebViewPromptHandlerUtil::postViewerEpisode(EpisodeModel episode)
{
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return ViewerPCLogModel{};
    const QString uuid = episode.episodeUuid.value_or(QString());
    const ViewerRepository repository = viewerRepositoryProvider(m_container);

    // Only the rows the service took are marked: one whose POST failed goes with the next push.
    const QList<EpisodeHighlightModel> highlights = notPushed(db().getEpisodeHighlights(uuid));
    QCoro::Task<QList<EpisodeHighlightModel>> postingHighlights
        = postEpisodeRowsEach(repository, highlights, &ViewerRepository::postEpisodeHighlight);
    // Single failures were already caught inside the helper, so one refused highlight holds back
    // neither the other highlights nor the bookmarks and position below.
    const QList<EpisodeHighlightModel> sentHighlights = co_await std::move(postingHighlights);
    db().markEpisodeHighlightsPushed(sentHighlights);

    const QList<EpisodeBookmarkModel> bookmarks = notPushed(db().getUnpushedEpisodeBookmarks(uuid));
    QCoro::Task<QList<EpisodeBookmarkModel>> postingBookmarks
        = postEpisodeRowsEach(repository, bookmarks, &ViewerRepository::postEpisodeBookmark);
    const QList<EpisodeBookmarkModel> sentBookmarks = co_await std::move(postingBookmarks);
    db().markEpisodeBookmarksPushed(sentBookmarks);

    const std::optional<EpisodeHistoryModel> history = db().getEpisodeHistory(uuid);
    if (history) {
        // Not caught here, unlike in `syncEpisode`: a failure reaches the caller and no record is
        // returned. The highlights and bookmarks that were sent are already marked by then, so
        // they are not posted twice.
        QCoro::Task<EpisodeHistoryModel> posting = repository.postEpisodeHistory(*history);
        co_await std::move(posting);
    }
    ViewerPCLogModel record = resultRecord(history ? history->locationPercent : std::nullopt);
    // The episode's record also carries the location; the two book closes return only what
    // `resultRecord` fills in.
    record.location = history ? history->location : std::nullopt;
    co_return record;
}

} // namespace tindral::viewer
