/*
 * Sends unpushed reading data to the service and then ends the member's session. memberLogout
 * takes its time limit from the close sequence, awaits pushBeforeLogout, logs what stayed behind
 * and calls the logout. pushBeforeLogout takes a snapshot of the items, starts pushItems detached
 * and waits on a shared PushRun, which is ended by the last push or by a timer. PushRun records
 * successes as indexes into that snapshot, so the list must keep its order until the counting is
 * done. Failures are caught and logged along the way, so a failed push does not hold back the
 * logout.
 */
#include "ui/drawer/member_logout.h"

#include "library/files/storage_item.h"
#include "service/http/custom_interceptor.h"
#include "service/http/http_types.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "service/util/detached.h"
#include "shell/state/app_flags.h"
#include "shell/window/close_sequence.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/settings/viewer_settings_start.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace tindral::ui::drawer {
namespace {

// A book (EPUB or PDF family) or an episode, as a viewer's close would push it.
struct PushItem
{
    // For an episode this is the parent book, or an empty model when the row has none.
    BookModel book;
    std::optional<EpisodeModel> episode;
    bool hasRows = false;
    bool hasPosition = false;
    // 0 when the position has no update time, which sorts the item behind dated positions.
    qint64 positionTime = 0;

    // May be empty when the stored row lacks its identifier; itemsToPush drops such items.
    [[nodiscard]] QString id() const
    {
        return episode ? episode->episodeUuid.value_or(QString()) : book.bookId.value_or(QString());
    }
};

// The rows of the item the close's push would mark pushed, read again each time.
qsizetype unpushedRows(storage::DatabaseStateNotifier &db, const PushItem &item)
{
    const QString id = item.id();
    // The episode is tested first because its item also carries a book, whose file type would
    // otherwise send the lookup to the book tables.
    if (item.episode)
        return db.getUnpushedEpisodeBookmarks(id).size() + db.getUnpushedEpisodeHighlights(id).size();
    if (library::isPdfLike(item.book.fileTypeCode))
        return db.getUnpushedPdfBookmarks(id).size();
    return db.getUnpushedBookmarks(id).size() + db.getUnpushedHighlights(id).size();
}

QList<PushItem> itemsToPush(storage::DatabaseStateNotifier &db)
{
    QList<PushItem> items;
    // Completes an item and keeps it if it has unpushed rows or a position; one with neither has
    // nothing to send.
    const auto keep = [&db, &items](PushItem item, const std::optional<qint64> &positionTime) {
        if (item.id().isEmpty())
            return;
        item.hasRows = unpushedRows(db, item) > 0;
        item.positionTime = positionTime.value_or(0);
        if (item.hasRows || item.hasPosition)
            items.append(std::move(item));
    };
    for (const BookModel &book : db.getBooks()) {
        const std::optional<History> position = db.getHistory(book.bookId.value_or(QString()));
        keep({.book = book, .hasPosition = position.has_value()}, position ? position->updatedAt : std::nullopt);
    }
    for (const EpisodeModel &episode : db.getEpisodesWithBook()) {
        const std::optional<EpisodeHistoryModel> position
            = db.getEpisodeHistory(episode.episodeUuid.value_or(QString()));
        keep({.book = episode.book.value_or(BookModel()), .episode = episode, .hasPosition = position.has_value()},
             position ? position->updatedAt : std::nullopt);
    }
    // What only this client holds goes first; of the positions, the newest.
    std::stable_sort(items.begin(), items.end(), [](const PushItem &a, const PushItem &b) {
        // Item A with rows and time 10, B with only a position at 50 and C with only a position at
        // 90 come out as A, C, B. Equal items keep the order in which the database gave them.
        if (a.hasRows != b.hasRows)
            return a.hasRows;
        return a.positionTime > b.positionTime;
    });
    return items;
}

// All three conditions must hold. A missing network notifier or missing preferences count as a
// session that does not work.
bool sessionWorks(Container &container)
{
    if (!container.read<shell::LoginState>().value())
        return false;
    const auto *network = container.find<NetworkStateNotifier>();
    if (!network || network->state() != NetworkState::connected)
        return false;
    const auto *prefs = container.find<SessionPreferences>();
    const std::optional<QString> session = prefs ? prefs->getSessionId() : std::nullopt;
    return session && !session->isEmpty();
}

// The pushes and the time limit race: whichever ends first ends the wait.
class PushRun final : public QObject
{
    Q_OBJECT
public:
    // The timer and the push loop may both call this; the first call wins, so finished is emitted
    // once.
    void end()
    {
        if (ended)
            return;
        ended = true;
        Q_EMIT finished();
    }

    bool ended = false;
    QSet<qsizetype> pushed; // indexes of the items whose push went through

Q_SIGNALS:
    void finished();
};

// List and run come by value: the frame keeps them alive after pushBeforeLogout has stopped
// waiting and returned.
QCoro::Task<void> pushItems(Container &container, QList<PushItem> items, std::shared_ptr<PushRun> run)
{
    // Past the limit the logout goes on; an item still on its way ends here, and no later one starts.
    for (qsizetype i = 0; i < items.size() && !run->ended; ++i) {
        try {
            viewer::ViewerWindowContext context;
            context.book = items.at(i).book;
            context.episode = items.at(i).episode;
            QCoro::Task<ViewerPCLogModel> pushing = viewer::pushItemAnnotations(container, context);
            co_await std::move(pushing);
            // A push that completes after the limit is still recorded, though the counting may be
            // over by then.
            run->pushed.insert(i);
        } catch (const HttpRequestError &e) {
            PagoraLog::debug(u"push before logout failed: "_s + QString::fromUtf8(e.what()));
            // The session has just ended: nothing more would go through.
            if (CustomInterceptor::serverErrorCode(e.body()) == ServerErrorCode::sessionExpiry)
                break;
        } catch (const std::exception &e) {
            // Any other failure costs this item alone; the loop goes on to the next.
            PagoraLog::debug(u"push before logout failed: "_s + QString::fromUtf8(e.what()));
        }
    }
    // Also reached after the break above, so an expired session wakes the waiter without using up
    // the time limit.
    run->end();
}

} // namespace

QCoro::Task<UnpushedRows> pushBeforeLogout(Container &container, std::chrono::milliseconds cap)
{
    UnpushedRows left;
    try {
        auto *db = container.find<storage::DatabaseStateNotifier>();
        if (!db)
            co_return left;
        const QList<PushItem> items = itemsToPush(*db);
        if (items.isEmpty())
            co_return left;
        const auto run = std::make_shared<PushRun>();
        if (sessionWorks(container)) {
            // The run is the timer's context object, so destroying it cancels the timer and the
            // raw pointer is not used afterwards.
            QTimer::singleShot(cap, run.get(), [ending = run.get()] { ending->end(); });
            runDetached(pushItems(container, items, run), u"push before logout"_s);
            // The detached coroutine can finish before runDetached returns. Its signal would then
            // already be past, and waiting for it would never end.
            if (!run->ended)
                co_await qCoro(run.get(), &PushRun::finished);
        }
        // Looked up again because the notifier may have left the container during the wait.
        db = container.find<storage::DatabaseStateNotifier>();
        if (!db)
            co_return left;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Annotations are counted by reading the tables again, positions by the recorded
            // indexes. If one item's three rows were pushed and a second item's position failed,
            // the result is 0 annotations and 1 position. When no push was started, each stored
            // position counts.
            left.annotations += unpushedRows(*db, items.at(i));
            if (items.at(i).hasPosition && !run->pushed.contains(i))
                ++left.positions;
        }
    } catch (const std::exception &e) {
        PagoraLog::error(u"push before logout failed"_s, {.error = QString::fromUtf8(e.what())});
    }
    co_return left;
}

QCoro::Task<void> memberLogout(Container &container)
{
    const std::chrono::milliseconds cap(container.read<shell::CloseSequence>().timeoutMillis());
    QCoro::Task<UnpushedRows> pushing = pushBeforeLogout(container, cap);
    const UnpushedRows left = co_await pushing;
    // The count is only logged; the logout goes on whatever it is.
    if (left.total() > 0) {
        PagoraLog::info(u"\nlogout: %1 rows not pushed (%2 annotations, %3 positions) are deleted with the tables"_s
                            .arg(left.total())
                            .arg(left.annotations)
                            .arg(left.positions));
    }
    auto *session = container.find<SessionLogout>();
    if (!session) {
        PagoraLog::info(u"\nlogout skipped: no member session"_s);
        co_return;
    }
    try {
        QCoro::Task<void> loggingOut = session->logout(false);
        co_await loggingOut;
    } catch (const std::exception &e) {
        // The failure ends here as a log line; the caller is not told of it.
        PagoraLog::error(u"logout failed"_s, {.error = QString::fromUtf8(e.what())});
    }
}

} // namespace tindral::ui::drawer

#include "member_logout.moc"
