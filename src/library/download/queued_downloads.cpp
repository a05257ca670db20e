// The queued half of BookDownloadStateNotifier: a prepared batch of books and episodes made the
// queue and downloaded one after the other without a viewer, the page told after each item.

#include "library/download/book_download_state_notifier.h"

#include "library/download/download_failure.h"
#include "library/files/book_storage.h"
#include "library/files/storage_item.h"
#include "library/open/book_permission_checker.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/http/network_state.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/overlays.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

constexpr auto kPageCallback = "callAppCallback";

// Null when the item is of another kind. The raw pointer does not keep the item alive; the
// caller's DownloadItem has to.
BookModel *asBook(const DownloadItem &item) { return dynamic_cast<BookModel *>(item.get()); }
EpisodeModel *asEpisode(const DownloadItem &item) { return dynamic_cast<EpisodeModel *>(item.get()); }

bool isToDo(const DownloadBookModel &item)
{
    return item.state != BookDownloadState::pause && item.loadPercentage != 1.0;
}

bool hasText(const std::optional<QString> &value) { return value && !value->isEmpty(); }

} // namespace

// Makes the given items the queue and works through them one at a time, looking at m_queue afresh
// before each, so that items removed or paused meanwhile are respected. An exception from
// multiDownload is not caught here and ends the run.
QCoro::Task<QueueRunOutcome> BookDownloadStateNotifier::downloadQueue(QList<DownloadItem> items)
{
    // The notifier can be destroyed while the coroutine is suspended. The pointer turns null then,
    // and members may be used only after checking it.
    QPointer<BookDownloadStateNotifier> self(this);
    QList<DownloadItem> order;
    DownloadQueue queue;
    for (const DownloadItem &item : items) {
        // The queue's own comparison decides what is a duplicate; only the first of equal items
        // gets into `order`, which keeps the sequence the caller gave.
        if (item && queue.insert(item).second)
            order.append(item);
    }
    assign(std::move(queue));

    QueueRunOutcome outcome;
    // Taken items are never taken again: an item that returns unfinished cannot hold the run.
    std::unordered_set<const DownloadBookModel *> taken;
    for (;;) {
        // The search starts at the head each round, so an item that was paused when passed over is
        // still found if it has been resumed. The find goes by the queue's comparison and may
        // return another object for the same content, hence the second test for the very same
        // item.
        const auto next = std::find_if(order.cbegin(), order.cend(), [&](const DownloadItem &item) {
            const auto held = m_queue->find(item);
            return held != m_queue->end() && *held == item && !taken.contains(item.get()) && isToDo(*item);
        });
        if (next == order.cend())
            break;
        const DownloadItem &item = *next; // `order` stays as it is for the whole run

        storage::PrefHelper *prefs = m_container.find<storage::PrefHelper>();
        // The login is read again for each item, so signing out in the middle of a batch stops the
        // run before the next download.
        const std::optional<QString> memberSeq = prefs ? prefs->getMemberSeq() : std::nullopt;
        const std::optional<QString> uuid = prefs ? prefs->getUUID() : std::nullopt;
        if (!hasText(memberSeq) || !hasText(uuid)) {
            showToastDetached(m_container, QString::fromUtf8(kNoLoginToast));
            // Left waiting, the items would refuse every later flow as busy.
            QCoro::Task<void> clearing = clearAll();
            co_await std::move(clearing);
            outcome.stopped = true;
            co_return outcome;
        }

        taken.insert(item.get());
        QCoro::Task<QueuedItemEnd> downloading = multiDownload(item);
        const QueuedItemEnd end = co_await std::move(downloading);
        if (!self)
            throw BookDownloadCancelException(u"the download queue has closed"_s);
        // Only finished items stay in the queue; the waiting ones are removed so that they do not
        // keep it busy. The item that met the stop is counted neither as finished nor as skipped.
        if (end == QueuedItemEnd::stopped) {
            DownloadQueue finished;
            for (const DownloadItem &held : *m_queue) {
                if (held->state == BookDownloadState::done)
                    finished.insert(held);
            }
            assign(std::move(finished));
            outcome.stopped = true;
            co_return outcome;
        }
        if (end == QueuedItemEnd::finished) {
            ++outcome.finished;
        } else {
            ++outcome.skipped;
            dropItem(item);
        }
        // The page is told after a skipped item as well as after a finished one.
        QCoro::Task<void> notifying = notifyEpisodeListChanged();
        co_await std::move(notifying);
        if (!self)
            throw BookDownloadCancelException(u"the download queue has closed"_s);
    }
    // With three items of which the second is skipped, the outcome is finished 2, skipped 1 and
    // not stopped.
    co_return outcome;
}

// Settles what can be decided without a download first: network, stored row, usable ids. Only then
// does it register a run and hand over to fetchQueuedItem. The item is taken by value so that it
// stays alive across the suspensions.
QCoro::Task<BookDownloadStateNotifier::QueuedItemEnd> BookDownloadStateNotifier::multiDownload(DownloadItem item)
{
    if (m_container.read<NetworkStateNotifier>().state() != NetworkState::connected)
        co_return QueuedItemEnd::stopped;

    BookModel *const book = asBook(item);
    EpisodeModel *const episode = asEpisode(item);
    // Content that already has its row is marked done at 1.0 and counts as finished, with nothing
    // fetched.
    if ((book && isBookInDatabase(*item))
        || (episode && item->bookId && item->episodeUuid && isEpisodeInDatabase(*item->episodeUuid))) {
        updateState(BookDownloadState::done, item, 1.0);
        co_return QueuedItemEnd::finished;
    }
    if (!hasText(item->bookId) || (!book && !episode))
        co_return QueuedItemEnd::skipped;
    const QString itemStorageId = storageId(storageItemOf(*item));
    // The ids become file and folder names, so they are checked before a run is registered or a
    // path is built.
    if (!isPlainName(*item->bookId) || (episode && !isPlainName(episode->episodeUuid.value_or(QString())))) {
        PagoraLog::info(u"queued download refused an unusable id \"%1\""_s.arg(itemStorageId));
        co_return QueuedItemEnd::skipped;
    }

    QPointer<BookDownloadStateNotifier> self(this);
    // Taken before the first suspension: the holder, and the container with it, may be gone after.
    CrashLogSender *const crashLog = m_container.find<CrashLogSender>();
    const QString bookId = *item->bookId;
    QCoro::Task<std::unique_ptr<RunningDownload>> starting = startRun(item, bookId, itemStorageId);
    // Held until this coroutine ends, so the fetch and the clearing after a failure both happen
    // while the run is still registered.
    const std::unique_ptr<RunningDownload> running = co_await std::move(starting);
    if (!running) {
        PagoraLog::info(u"queued download of %1 skipped: another download of it is running"_s.arg(itemStorageId));
        co_return QueuedItemEnd::skipped;
    }
    const std::shared_ptr<CancelToken> &cancel = running->cancel();

    std::exception_ptr failure;
    try {
        QCoro::Task<QueuedItemEnd> fetching = fetchQueuedItem(item, cancel);
        co_return co_await std::move(fetching);
    } catch (const BookDownloadCancelException &) {
        // A cancel clears the queue entries of the book and counts as a skip, so the batch goes on
        // with its next item.
        if (self)
            clear(bookId, std::nullopt);
        co_return QueuedItemEnd::skipped;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        clear(bookId, std::nullopt);
    // Rethrown to sort it by type. A BookDownloadFailException passes unchanged, because building
    // one posts a crash report and wrapping it would post a second.
    try {
        std::rethrow_exception(failure);
    } catch (const BookDownloadFailException &) {
        throw;
    } catch (...) {
    }
    throw downloadFailure(crashLog, u"_multiDownload"_s, std::nullopt, describeFailure(failure));
}

// Takes the item from library entry through summary, files and cover to its database row. The row
// is written last, so it is not there before the files have been fetched. False or empty results
// end as a skip; exceptions are left to multiDownload.
QCoro::Task<BookDownloadStateNotifier::QueuedItemEnd>
BookDownloadStateNotifier::fetchQueuedItem(DownloadItem item, std::shared_ptr<CancelToken> cancel)
{
    QPointer<BookDownloadStateNotifier> self(this);
    // Called after a wait and before the next use of a member, since the notifier may have been
    // destroyed meanwhile.
    const auto ensureAlive = [&self] {
        if (!self)
            throw BookDownloadCancelException(u"the download queue has closed"_s);
    };
    BookModel *const book = asBook(item);
    EpisodeModel *const episode = asEpisode(item);

    BookStorage::createBookDirectories();
    QCoro::Task<void> adding = addBookToLibrary(*item->bookId, cancel);
    co_await std::move(adding);
    ensureAlive();
    // The wait can return normally although a cancel arrived during it, so the token is read again
    // before more work starts.
    if (cancel->isCancelled())
        std::rethrow_exception(cancelled(cancel->reason()));

    // An episode the rights check already summarized (asked for alone) is not asked for again;
    // one listed with all of its book's episodes is.
    if (episode && !episode->hasSummary) {
        QCoro::Task<std::optional<EpisodeModel>> asking = getEpisodeData(*episode->episodeUuid);
        const std::optional<EpisodeModel> summary = co_await std::move(asking);
        ensureAlive();
        if (!summary)
            co_return QueuedItemEnd::skipped;
        episode->fillMissingFrom(*summary);
        // Set on the shared item itself, so a later pass over the same object does not ask again.
        episode->hasSummary = true;
    }
    // Stored under its book's kind, as the episode's own reader reads it.
    if (episode && !episode->fileTypeCode && episode->book)
        episode->fileTypeCode = episode->book->fileTypeCode;
    QCoro::Task<bool> fetching = downloadNormalBook(item);
    const bool fetched = co_await std::move(fetching);
    ensureAlive();
    if (!fetched)
        co_return QueuedItemEnd::skipped;

    downloadCoverImage(*item);
    // The files are complete but have no row yet. They are removed before the cancel is thrown, or
    // they would stay behind with nothing pointing to them.
    if (cancel->isCancelled()) {
        QCoro::Task<void> discarding = discardStoredFiles(item);
        co_await std::move(discarding);
        ensureAlive();
        std::rethrow_exception(cancelled(cancel->reason()));
    }
    storage::DatabaseStateNotifier &database = m_container.read<storage::DatabaseStateNotifier>();
    // Carries the error text out of the catch handler, because discarding the files needs a
    // co_await and that is not allowed inside one.
    std::optional<QString> storeFailure;
    try {
        if (book)
            database.saveBook(*book);
        else
            database.saveEpisode(*episode);
    } catch (const std::exception &e) {
        storeFailure = QString::fromUtf8(e.what());
    }
    if (storeFailure) {
        // Files without their row would be invisible to the member and never cleaned up.
        PagoraLog::error(u"queued download could not store %1: %2"_s.arg(*item->bookId, *storeFailure));
        // No member is used after this wait, so the notifier need not be checked again.
        QCoro::Task<void> discarding = discardStoredFiles(item);
        co_await std::move(discarding);
        co_return QueuedItemEnd::skipped;
    }
    co_return QueuedItemEnd::finished;
}

// Removes the item only if the queue holds this very object; an equal entry that has taken its
// place stays.
void BookDownloadStateNotifier::dropItem(const DownloadItem &item)
{
    const auto held = m_queue->find(item);
    if (held == m_queue->end() || *held != item)
        return;
    // The change is made on a copy and handed to assign, as with the other queue changes here.
    DownloadQueue next = *m_queue;
    next.erase(item);
    assign(std::move(next));
}

// A missing web view or a failing call ends in the log, so a page that cannot be told does not
// stop the batch.
QCoro::Task<void> BookDownloadStateNotifier::notifyEpisodeListChanged()
{
    MainWebviewController *webview = m_container.find<MainWebviewController>();
    if (!webview) {
        PagoraLog::info(u"notifyEpisodeListChanged skipped: no main web view is registered"_s);
        co_return;
    }
    try {
        // One string argument, as the page's own JSON.stringify would hand it.
        QCoro::Task<void> calling = webview->callPageFunction(QString::fromLatin1(kPageCallback),
                                                              QJsonArray{QString::fromLatin1(kEpisodeListChanged)});
        co_await std::move(calling);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"notifyEpisodeListChanged: "_s + QString::fromUtf8(e.what()));
    }
}

// A failed request becomes none, which makes fetchQueuedItem skip the episode instead of failing
// the whole run.
QCoro::Task<std::optional<EpisodeModel>> BookDownloadStateNotifier::getEpisodeData(QString episodeUuid)
{
    try {
        QCoro::Task<EpisodeModel> asking = BookPermissionChecker::fetchSummary(m_container, std::move(episodeUuid));
        co_return co_await std::move(asking);
    } catch (const std::exception &e) {
        PagoraLog::debug(u"Error: "_s + QString::fromUtf8(e.what()) + u"\nStack: "_s);
    }
    co_return std::nullopt;
}

// A book without an id counts as not stored, which also keeps the optional from being read while
// empty.
bool BookDownloadStateNotifier::isBookInDatabase(const DownloadBookModel &book)
{
    return book.bookId && m_container.read<storage::DatabaseStateNotifier>().getBook(*book.bookId).has_value();
}

bool BookDownloadStateNotifier::isEpisodeInDatabase(const QString &episodeUuid)
{
    return m_container.read<storage::DatabaseStateNotifier>().getEpisode(episodeUuid).has_value();
}

} // namespace tindral::library
