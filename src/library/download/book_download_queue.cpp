// The queue half of BookDownloadStateNotifier: its state, the item updates, cancelling and
// waiting for the running downloads.

#include "library/download/book_download_state_notifier.h"

#include "library/files/content_deletion.h"
#include "service/log/pagora_log.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/util/detached.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// A fraction for the panel; none (or a NaN from 0/0) stays none: the length is not known.
std::optional<double> clampProgress(std::optional<double> progress)
{
    if (!progress || std::isnan(*progress))
        return std::nullopt;
    return std::clamp(*progress, 0.0, 1.0);
}

bool matchesId(const DownloadBookModel &item, const QString &id)
{
    return item.bookId == id || (item.episodeUuid && *item.episodeUuid == id);
}

} // namespace

BookDownloadStateNotifier::BookDownloadStateNotifier(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_queue(std::make_shared<const DownloadQueue>())
{
}

BookDownloadStateNotifier::~BookDownloadStateNotifier()
{
    // Whatever is still running stops at its next step instead of storing into a client that
    // is going away.
    for (const std::shared_ptr<DownloadRun> &run : m_runs)
        run->cancelToken()->cancel();
    m_coverFetches->cancel();
}

void BookDownloadStateNotifier::assign(DownloadQueue queue)
{
    m_queue = std::make_shared<const DownloadQueue>(std::move(queue));
    Q_EMIT changed();
}

BookDownloadState BookDownloadStateNotifier::downloadState() const
{
    const DownloadQueue &queue = *m_queue;
    if (queue.empty())
        return BookDownloadState::done;
    const auto stateOf = [](const DownloadItem &item) { return item->state.value_or(BookDownloadState::waiting); };
    const auto any = [&](auto predicate) { return std::any_of(queue.begin(), queue.end(), predicate); };
    if (any([&](const DownloadItem &item) { return stateOf(item) == BookDownloadState::downloading; }))
        return BookDownloadState::downloading;
    if (any([&](const DownloadItem &item) {
            const BookDownloadState state = stateOf(item);
            return state != BookDownloadState::done && state != BookDownloadState::pause
                && state != BookDownloadState::error;
        }))
        return BookDownloadState::waiting;
    if (!any([&](const DownloadItem &item) { return stateOf(item) == BookDownloadState::done; }))
        return BookDownloadState::error;
    return BookDownloadState::done;
}

void BookDownloadStateNotifier::updateState(BookDownloadState state, const DownloadItem &item,
                                            std::optional<double> progress)
{
    if (!item)
        return;
    item->loadPercentage = clampProgress(progress);
    item->state = state;
    if (state == BookDownloadState::done)
        item->cancelToken.reset();

    DownloadQueue next = *m_queue;
    next.erase(item); // an equal book object gives way to the one the flow passed in
    next.insert(item);
    assign(std::move(next));

    if (auto *book = dynamic_cast<BookModel *>(item.get()))
        book->updateIsAudio();
    else if (auto *episode = dynamic_cast<EpisodeModel *>(item.get()))
        episode->fillBookIsAudio();
    item->downloadedAt = QDateTime::currentDateTime();
}

void BookDownloadStateNotifier::clear(const std::optional<QString> &bookId, const std::optional<QString> &episodeUuid)
{
    PagoraLog::debug(u"clear bookId "_s + bookId.value_or(u"null"_s));
    DownloadQueue next;
    if (episodeUuid) {
        for (const DownloadItem &item : *m_queue) {
            if (item->episodeUuid != episodeUuid)
                next.insert(item);
        }
    } else if (bookId) {
        for (const DownloadItem &item : *m_queue) {
            if (item->bookId != bookId)
                next.insert(item);
        }
    } else {
        return;
    }
    assign(std::move(next));
}

QCoro::Task<void> BookDownloadStateNotifier::clearAll()
{
    const auto downloading = std::find_if(m_queue->begin(), m_queue->end(), [](const DownloadItem &item) {
        return item->state == BookDownloadState::downloading;
    });
    if (downloading != m_queue->end()) {
        // A copy: clearing replaces the queue the iterator points into.
        const DownloadItem item = *downloading; // NOLINT(performance-unnecessary-copy-initialization)
        if (item->cancelToken)
            item->cancelToken->cancel();
        item->cancelToken.reset();
        clear(item->bookId, item->episodeUuid);
    }
    PagoraLog::debug(u"clearAll"_s);
    // Every running download, not only one already reporting bytes: one still asking for its
    // address would otherwise store its book into the queue just emptied.
    for (const std::shared_ptr<DownloadRun> &run : m_runs)
        run->cancelToken()->cancel();
    assign({});
    QCoro::Task<void> stopping = stopDownloads(QString());
    co_await std::move(stopping);
}

void BookDownloadStateNotifier::cancelDownload(QString id)
{
    // A paused copy of the same episode can be held beside the running one: the one moving is
    // the one the member means.
    const auto moving = [&](const DownloadItem &item) {
        return matchesId(*item, id) && isBusy(item->state.value_or(BookDownloadState::waiting));
    };
    auto found = std::find_if(m_queue->begin(), m_queue->end(), moving);
    if (found == m_queue->end())
        found = std::find_if(m_queue->begin(), m_queue->end(),
                             [&](const DownloadItem &item) { return matchesId(*item, id); });
    if (found == m_queue->end())
        return;
    // A copy: the assignment below replaces the queue the iterator points into.
    const DownloadItem item = *found; // NOLINT(performance-unnecessary-copy-initialization)
    PagoraLog::debug(u"cancelDownload "_s + item->toString());

    if (item->cancelToken)
        item->cancelToken->cancel();
    item->cancelToken.reset();
    if (const std::shared_ptr<DownloadRun> run = runOf(*item))
        run->cancelToken()->cancel();

    const DownloadItem paused = item->clone();
    paused->loadPercentage = 0.0;
    paused->state = BookDownloadState::pause;
    paused->cancelToken.reset();
    DownloadQueue next = *m_queue;
    next.erase(item);
    next.insert(paused);
    assign(std::move(next));

    runDetached(deleteStoredBook(id), u"cancelDownload deleteBook"_s);
}

QCoro::Task<void> BookDownloadStateNotifier::deleteStoredBook(QString id)
{
    // Lives in this frame for the whole deletion, which first waits for the cancelled download.
    ContentDeletion deletion(m_container);
    QCoro::Task<void> deleting = deletion.deleteBook(std::move(id), ViewerRows::deleted);
    co_await std::move(deleting);
}

QCoro::Task<void> BookDownloadStateNotifier::stopDownloads(QString id)
{
    std::vector<std::shared_ptr<DownloadRun>> stopping;
    for (const std::shared_ptr<DownloadRun> &run : m_runs) {
        if (run->concerns(id)) {
            run->cancelToken()->cancel();
            stopping.push_back(run);
        }
    }
    // Only the runs are touched from here on: they outlive the holder while awaited.
    for (const std::shared_ptr<DownloadRun> &run : stopping) {
        while (!run->hasEnded()) {
            auto ended = qCoro(run.get(), &DownloadRun::ended);
            co_await std::move(ended);
        }
    }
}

bool BookDownloadStateNotifier::isRunning(const QString &id) const
{
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [&](const std::shared_ptr<DownloadRun> &run) { return !run->hasEnded() && run->concerns(id); });
}

std::shared_ptr<DownloadRun> BookDownloadStateNotifier::runOf(const DownloadBookModel &item) const
{
    const QString bookId = item.bookId.value_or(QString());
    const QString episodeUuid = item.episodeUuid.value_or(QString());
    for (const std::shared_ptr<DownloadRun> &run : m_runs) {
        if (!run->hasEnded() && run->bookId() == bookId && run->episodeUuid() == episodeUuid)
            return run;
    }
    return nullptr;
}

void BookDownloadStateNotifier::markFailed(const DownloadItem &item)
{
    const auto found = m_queue->find(item);
    if (found == m_queue->end() || *found != item)
        return;
    const BookDownloadState state = item->state.value_or(BookDownloadState::waiting);
    if (state == BookDownloadState::waiting || state == BookDownloadState::downloading)
        updateState(BookDownloadState::error, item, item->loadPercentage);
}

} // namespace tindral::library
