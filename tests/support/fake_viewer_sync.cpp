/*
 * Keeps bookmarks, highlights and reading positions in memory and answers the viewer's sync calls
 * from them, so that what one call pushes a later one can read back. The host fallbacks and the
 * FakeViewerSync object share one State, and its mutex guards everything in it, since requests
 * come in on the hosts' threads while a test calls from its own. A request passes the scripted
 * failures first, then the holds, and only then reaches the stored rows. Rows carry the service's
 * time of storing, and most reads return those stamped at or after the time the client names.
 */
#include "support/fake_viewer_sync.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tindral::test {
namespace {

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Rows of one kind for one item, keyed, in arrival order, each stamped with its service time.
struct Table
{
    struct Entry
    {
        QJsonObject row;
        qint64 stamp = 0;
    };
    QList<Entry> entries;
    // Key to position in `entries`. The positions stay valid because rows are replaced or
    // appended, never removed.
    QHash<QString, qsizetype> index;

    // A known key keeps its place in the order but takes the new row and stamp. With A and B
    // stored at 100 and A again at 105, since(103) gives the new A alone and since(0) gives the
    // new A, then B.
    void put(const QString &key, const QJsonObject &row, qint64 stamp)
    {
        if (const auto it = index.constFind(key); it != index.cend()) {
            entries[*it] = {row, stamp};
            return;
        }
        index.insert(key, entries.size());
        entries.append({row, stamp});
    }
    [[nodiscard]] QJsonArray since(qint64 syncTime) const
    {
        QJsonArray rows;
        for (const Entry &entry : entries) {
            // Inclusive, because stamps are whole seconds: a row stored in second 100, just after
            // a reply that said sync_time 100, would be missed by the next read if equal stamps
            // were left out. The price is that some rows are sent twice.
            if (entry.stamp >= syncTime)
                rows.append(entry.row);
        }
        return rows;
    }
};

struct Position
{
    QJsonObject row;
    // The service's time, used to filter reads; the row's own "updated_at" decides in isNewer()
    // which position wins.
    qint64 stamp = 0;
};

struct Item
{
    Table bookmarks;
    Table highlights;
    Table pdfBookmarks;
    std::optional<Position> history;
    // A push to the last page route sets both this and `pdfLastPage`: this one is what the saving
    // note returns, the other is the pushed body as it came.
    std::optional<Position> pdfLocation;
    std::optional<QJsonObject> pdfLastPage;
};

// A value that is not a string is keyed by its JSON text, wrapped in an array because a document
// holds only an array or an object. The number 5 and the string "5" are therefore different keys,
// and all rows that lack the field share one.
QString keyOf(const QJsonObject &row, const QString &name)
{
    const QJsonValue value = row.value(name);
    return value.isString() ? value.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson());
}

// The service keeps the latest reading position: an older one pushed from a device that was
// behind does not replace it.
bool isNewer(const QJsonObject &pushed, const std::optional<Position> &kept)
{
    // Equal times replace, so a repeated push is taken. With 200 kept, 150 is refused and 200
    // accepted. A missing or non-numeric "updated_at" counts as 0.
    return !kept || pushed.value(u"updated_at"_s).toDouble() >= kept->row.value(u"updated_at"_s).toDouble();
}

// The envelope of the book routes for rows and history; the PDF and episode routes answer with
// bare JSON.
FakeReply response(const QJsonValue &data)
{
    return FakeReply::json(QJsonObject{{u"RESP_CD"_s, 200}, {u"RESP_MSG"_s, u"success"_s}, {u"RESP_DATA"_s, data}});
}

// A missing or unreadable number is 0, which as a sync time asks for everything stored since the
// epoch.
qint64 queryNumber(const RecordedRequest &request, const QString &key)
{
    return request.queryValue(key).value_or(u"0"_s).toLongLong();
}

// A body that does not parse comes out as an empty object, and toArray() on that gives an empty
// array, so a malformed bulk push stores no rows.
QJsonValue decoded(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

class FakeViewerSync::State
{
public:
    struct Failure
    {
        Match match;
        int status = 500;
        // Matches left before the failure is dropped; zero or less keeps it until clearScripts().
        int remaining = -1;
    };

    mutable std::mutex mutex;
    std::condition_variable released;
    // Counts the release() calls. A held request waits for this number to change from what it was
    // on arrival.
    quint64 releases = 0;
    int heldNow = 0;
    QList<Failure> failures;
    QList<Match> holds;
    // Zero or less: the request's own "limit" decides.
    int pageSize = 0;
    QHash<QString, Item> books;
    QHash<QString, Item> episodes;

    std::optional<FakeReply> answer(const RecordedRequest &request);

private:
    std::optional<FakeReply> handle(const RecordedRequest &request);
    FakeReply episodePage(const RecordedRequest &request, const Table &table);
};

// Runs on a host's thread. The matchers are called with the mutex held, so a matcher must not call
// back into FakeViewerSync: the mutex is not recursive and the thread would block on itself.
std::optional<FakeReply> FakeViewerSync::State::answer(const RecordedRequest &request)
{
    std::unique_lock lock(mutex);
    for (qsizetype i = 0; i < failures.size(); ++i) {
        Failure &failure = failures[i];
        if (!failure.match(request))
            continue;
        // Copied first, as removeAt() below ends the life of what `failure` refers to. With a
        // count of 2, the first match leaves 1, the second leaves 0 and removes the entry, and the
        // third request passes.
        const int status = failure.status;
        if (failure.remaining > 0 && --failure.remaining == 0)
            failures.removeAt(i);
        return FakeReply::json(QJsonObject{{u"detail"_s, u"scripted failure"_s}}, status);
    }
    for (const Match &hold : holds) {
        if (!hold(request))
            continue;
        const quint64 generation = releases;
        ++heldNow;
        // The wait gives up the mutex, so other requests and the test go on meanwhile. Comparing
        // with the count at arrival lets this request out even if the test sets a new hold before
        // the thread wakes.
        released.wait(lock, [&] { return releases != generation; });
        --heldNow;
        // Needed, not just a shortcut: release() has emptied `holds` during the wait, so the
        // loop's iterators are no longer valid.
        break;
    }
    // A held request is handled after its release, so it reads and stores the state of that
    // moment, not of its arrival.
    return handle(request);
}

// "offset" is a page number, not a row number. With 5 rows and a limit of 2, offset 1 gives the
// third and fourth rows and a "next" with offset 2; offset 2 gives the fifth row and a null
// "next". "count" is the number of rows since the sync time, over all pages.
FakeReply FakeViewerSync::State::episodePage(const RecordedRequest &request, const Table &table)
{
    const QJsonArray rows = table.since(queryNumber(request, u"sync_time"_s));
    // At least 1: with a limit of 0 every page would be empty and still announce a next one.
    const qint64 limit = pageSize > 0 ? pageSize : std::max<qint64>(1, queryNumber(request, u"limit"_s));
    const qint64 page = queryNumber(request, u"offset"_s);
    QJsonArray results;
    for (qint64 i = page * limit; i < std::min<qint64>(rows.size(), (page + 1) * limit); ++i)
        results.append(rows.at(i));
    const bool more = (page + 1) * limit < rows.size();
    return FakeReply::json(QJsonObject{
        {u"count"_s, rows.size()},
        {u"next"_s, more ? QJsonValue(request.path + u"?offset="_s + QString::number(page + 1)) : QJsonValue()},
        {u"previous"_s, QJsonValue()},
        {u"results"_s, results},
    });
}

// The caller holds the mutex. None means that the request is not one of these routes, and it goes
// on to the fallback set before this one.
std::optional<FakeReply> FakeViewerSync::State::handle(const RecordedRequest &request)
{
    // The ids are matched still percent-encoded and decoded afterwards, so an encoded slash stays
    // inside its path segment.
    static const QRegularExpression bookPath(u"^/v3/viewer/([^/]+)$"_s);
    static const QRegularExpression historyPath(u"^/v3/viewer/history/([^/]+)$"_s);
    static const QRegularExpression savingNotePath(u"^/v3/viewer/pdf/savingnote/([^/]+)/$"_s);
    static const QRegularExpression episodeRowsPath(u"^/contents/viewer/episode/(bookmark|highlight)/([^/]+)/$"_s);
    static const QRegularExpression episodeHistoryPath(u"^/contents/viewer/episode/history/([^/]+)/$"_s);
    const qint64 now = nowSeconds();
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const QString path = request.path;

    // Without the exception, the bare "/v3/viewer/history" would pass for a book with the id
    // "history".
    if (const QRegularExpressionMatch m = bookPath.match(path); m.hasMatch() && m.captured(1) != u"history"_s) {
        const QString bookId = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
        // Creates the item when the id is new, so an unknown book reads as empty instead of 404.
        Item &item = books[bookId];
        if (get) {
            const qint64 syncTime = queryNumber(request, u"sync_time"_s);
            QJsonArray history;
            if (item.history && item.history->stamp >= syncTime)
                history.append(item.history->row);
            return response(QJsonObject{{u"book_id"_s, bookId},
                                        {u"bookmark"_s, item.bookmarks.since(syncTime)},
                                        {u"highlight"_s, item.highlights.since(syncTime)},
                                        {u"history"_s, history},
                                        {u"sync_time"_s, now}});
        }
        if (post) {
            const QJsonObject body = decoded(request.body).toObject();
            for (const QJsonValue &row : body.value(u"bookmark"_s).toArray())
                item.bookmarks.put(keyOf(row.toObject(), u"location"_s), row.toObject(), now);
            for (const QJsonValue &row : body.value(u"highlight"_s).toArray())
                item.highlights.put(keyOf(row.toObject(), u"location"_s), row.toObject(), now);
            // Only the first position of a push counts.
            const QJsonArray history = body.value(u"history"_s).toArray();
            if (!history.isEmpty() && isNewer(history.first().toObject(), item.history))
                item.history = Position{history.first().toObject(), now};
            // Echoes the push as it came, even when isNewer() refused its position.
            return response(body);
        }
    }
    // No sync time applies here: the kept position is returned however old it is.
    if (const QRegularExpressionMatch m = historyPath.match(path); m.hasMatch() && get) {
        const Item &item = books[QUrl::fromPercentEncoding(m.captured(1).toUtf8())];
        QJsonArray history;
        if (item.history)
            history.append(item.history->row);
        return response(QJsonObject{{u"last_sync"_s, now}, {u"history"_s, history}, {u"is_pdf"_s, false}});
    }
    if (const QRegularExpressionMatch m = savingNotePath.match(path); m.hasMatch() && get) {
        const Item &item = books[QUrl::fromPercentEncoding(m.captured(1).toUtf8())];
        const qint64 updated = queryNumber(request, u"updated"_s);
        QJsonObject note{{u"updated"_s, now}, {u"bookmark"_s, item.pdfBookmarks.since(updated)}};
        // The key is left out when the location has not changed since the time asked for.
        if (item.pdfLocation && item.pdfLocation->stamp >= updated)
            note.insert(u"location"_s, item.pdfLocation->row);
        return FakeReply::json(note);
    }
    if (path == u"/v3/viewer/pdf/bookmark/"_s && post) {
        const QJsonObject body = decoded(request.body).toObject();
        for (const QJsonValue &value : body.value(u"bookmarks"_s).toArray()) {
            const QJsonObject row = value.toObject();
            // Each row names its own book, so one push can cover several.
            books[keyOf(row, u"book_seq"_s)].pdfBookmarks.put(keyOf(row, u"positionbook"_s), row, now);
        }
        return FakeReply::json(body);
    }
    if (path == u"/v3/viewer/pdf/last_page/"_s && post) {
        const QJsonObject body = decoded(request.body).toObject();
        Item &item = books[keyOf(body, u"book_seq"_s)];
        item.pdfLastPage = body;
        // No isNewer() check: the last push wins. "updated_at" is the service's time, while
        // "last_date_ms" stays the client's.
        item.pdfLocation = Position{QJsonObject{{u"location"_s, body.value(u"location"_s)},
                                                {u"last_date_ms"_s, body.value(u"last_date_ms"_s)},
                                                {u"updated_at"_s, now}},
                                    now};
        return FakeReply::json(body);
    }
    // The pattern also fits "bulk-create" in the place of the id; the check for GET leaves those
    // pushes to the loop below.
    if (const QRegularExpressionMatch m = episodeRowsPath.match(path); m.hasMatch() && get) {
        const Item &item = episodes[QUrl::fromPercentEncoding(m.captured(2).toUtf8())];
        return episodePage(request, m.captured(1) == u"bookmark"_s ? item.bookmarks : item.highlights);
    }
    if (const QRegularExpressionMatch m = episodeHistoryPath.match(path); m.hasMatch() && get) {
        const Item &item = episodes[QUrl::fromPercentEncoding(m.captured(1).toUtf8())];
        // No position and one older than the sync time look the same to the client.
        if (!item.history || item.history->stamp < queryNumber(request, u"sync_time"_s))
            return FakeReply::json(QJsonObject{{u"detail"_s, u"Not found."_s}}, 404);
        return FakeReply::json(item.history->row);
    }
    // From here on only pushes are left.
    if (!post)
        return std::nullopt;
    // Pushed episode rows are filed by the uuid inside the row; their paths carry none.
    const auto storeEpisodeRow = [&](const QString &kind, const QJsonObject &row) {
        Item &item = episodes[keyOf(row, u"episode_uuid"_s)];
        (kind == u"bookmark"_s ? item.bookmarks : item.highlights).put(keyOf(row, u"location"_s), row, now);
    };
    for (const QString &kind : {u"bookmark"_s, u"highlight"_s}) {
        if (path == u"/contents/viewer/episode/%1/bulk-create/"_s.arg(kind)) {
            const QJsonArray rows = decoded(request.body).toArray();
            for (const QJsonValue &row : rows)
                storeEpisodeRow(kind, row.toObject());
            return FakeReply::json(rows);
        }
        if (path == u"/contents/viewer/episode/%1/"_s.arg(kind)) {
            const QJsonObject row = decoded(request.body).toObject();
            storeEpisodeRow(kind, row);
            return FakeReply::json(row);
        }
    }
    if (path == u"/contents/viewer/episode/history/"_s) {
        const QJsonObject row = decoded(request.body).toObject();
        Item &item = episodes[keyOf(row, u"episode_uuid"_s)];
        if (isNewer(row, item.history))
            item.history = Position{row, now};
        return FakeReply::json(row);
    }
    return std::nullopt;
}

// Fallbacks see only what no scripted route answers, so a route scripted for the same path hides
// this one. Each fallback owns a share of the state, so the rows go on being served after this
// object is gone.
FakeViewerSync::FakeViewerSync(FakeService &service)
    : m_state(std::make_shared<State>())
{
    const std::shared_ptr<State> state = m_state;
    for (const FakeHost host : {FakeHost::api, FakeHost::apis})
        service.addFallback(host, [state](const RecordedRequest &request) { return state->answer(request); });
}

// Lets held requests go, since no one could call release() for them afterwards.
FakeViewerSync::~FakeViewerSync() { clearScripts(); }

// Both must be equal to what was sent: the path with its percent-encoding and without the query.
FakeViewerSync::Match FakeViewerSync::matches(const QByteArray &method, const QString &path)
{
    return [method, path](const RecordedRequest &request) { return request.method == method && request.path == path; };
}

// When several failures match a request, the one added first answers and only its count goes down.
void FakeViewerSync::failWhen(Match match, int status, int times)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->failures.append({std::move(match), status, times});
}

void FakeViewerSync::holdWhen(Match match)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->holds.append(std::move(match));
}

// Ends the holds as well as the waits, so later requests pass until holdWhen() is called again.
void FakeViewerSync::release()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->holds.clear();
        ++m_state->releases;
    }
    // Notified after the lock is dropped, so that the woken threads can take it at once.
    m_state->released.notify_all();
}

// Requests waiting at this moment. A test can poll it to know that a request has arrived before it
// calls release(); afterwards it falls as each thread wakes.
int FakeViewerSync::held() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->heldNow;
}

// The rows and the page size stay. The lock must end before release(), which takes the same mutex.
void FakeViewerSync::clearScripts()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->failures.clear();
    }
    release();
}

void FakeViewerSync::setPageSize(int rows)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->pageSize = rows;
}

namespace {

// The lowest possible time lets every stamp through, negative ones included.
QJsonArray allRows(const Table &table) { return table.since(std::numeric_limits<qint64>::min()); }

} // namespace

// Here and in the other readers value() works on a copy and adds no item, so an unknown id gives
// an empty result.
QJsonArray FakeViewerSync::bookmarks(const QString &bookId) const
{
    const std::lock_guard lock(m_state->mutex);
    return allRows(m_state->books.value(bookId).bookmarks);
}

QJsonArray FakeViewerSync::highlights(const QString &bookId) const
{
    const std::lock_guard lock(m_state->mutex);
    return allRows(m_state->books.value(bookId).highlights);
}

std::optional<QJsonObject> FakeViewerSync::history(const QString &bookId) const
{
    const std::lock_guard lock(m_state->mutex);
    // The reference is to a member of the temporary that value() returns, which keeps that
    // temporary alive to the end of the function.
    const std::optional<Position> &position = m_state->books.value(bookId).history;
    return position ? std::optional<QJsonObject>(position->row) : std::nullopt;
}

QJsonArray FakeViewerSync::pdfBookmarks(const QString &bookId) const
{
    const std::lock_guard lock(m_state->mutex);
    return allRows(m_state->books.value(bookId).pdfBookmarks);
}

std::optional<QJsonObject> FakeViewerSync::pdfLastPage(const QString &bookId) const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->books.value(bookId).pdfLastPage;
}

QJsonArray FakeViewerSync::episodeBookmarks(const QString &uuid) const
{
    const std::lock_guard lock(m_state->mutex);
    return allRows(m_state->episodes.value(uuid).bookmarks);
}

QJsonArray FakeViewerSync::episodeHighlights(const QString &uuid) const
{
    const std::lock_guard lock(m_state->mutex);
    return allRows(m_state->episodes.value(uuid).highlights);
}

std::optional<QJsonObject> FakeViewerSync::episodeHistory(const QString &uuid) const
{
    const std::lock_guard lock(m_state->mutex);
    const std::optional<Position> &position = m_state->episodes.value(uuid).history;
    return position ? std::optional<QJsonObject>(position->row) : std::nullopt;
}

// Stored under the same key as a pushed row, so a later push for that location replaces it. An
// explicit stamp places the row in time: stamped 100, it is left out of a read with sync_time 101.
void FakeViewerSync::putBookmark(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->books[bookId].bookmarks.put(keyOf(row, u"location"_s), row, stamp.value_or(nowSeconds()));
}

void FakeViewerSync::putHighlight(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->books[bookId].highlights.put(keyOf(row, u"location"_s), row, stamp.value_or(nowSeconds()));
}

void FakeViewerSync::putHistory(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp)
{
    // Replaces the kept position without isNewer(), so a test can also set an older one.
    const std::lock_guard lock(m_state->mutex);
    m_state->books[bookId].history = Position{row, stamp.value_or(nowSeconds())};
}

void FakeViewerSync::putPdfBookmark(const QString &bookId, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->books[bookId].pdfBookmarks.put(keyOf(row, u"positionbook"_s), row, stamp.value_or(nowSeconds()));
}

// Sets only what the saving note returns; pdfLastPage() still gives the last pushed body.
void FakeViewerSync::putPdfLocation(const QString &bookId, const QJsonObject &history, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->books[bookId].pdfLocation = Position{history, stamp.value_or(nowSeconds())};
}

void FakeViewerSync::putEpisodeBookmark(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->episodes[uuid].bookmarks.put(keyOf(row, u"location"_s), row, stamp.value_or(nowSeconds()));
}

void FakeViewerSync::putEpisodeHighlight(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->episodes[uuid].highlights.put(keyOf(row, u"location"_s), row, stamp.value_or(nowSeconds()));
}

void FakeViewerSync::putEpisodeHistory(const QString &uuid, const QJsonObject &row, std::optional<qint64> stamp)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->episodes[uuid].history = Position{row, stamp.value_or(nowSeconds())};
}

// `sync` ends with this call, and its destructor clears only the scripts, of which there are none.
void answerViewerSync(FakeService &service)
{
    // The rows live in the service's fallbacks, as long as the service.
    const FakeViewerSync sync(service);
}

} // namespace tindral::test
