#pragma once

// The download queue, and the download of one book or episode into the book storage.
//
// The queue is a set of the flows' own items (books, episodes, last-read books), each carrying
// its state and progress. Every change assigns a new set and emits `changed` once. The items
// are mutated in place and re-inserted, so the set always holds the object the flow passed in.
//
// A download owns one cancel token from its first step to its last: the transfer, the unzip and
// the store all watch it, so a cancel at any point ends in BookDownloadCancelException with
// nothing stored (no row, no book folder, no part file). Each running download is tracked until
// it has ended; `stopDownloads` cancels and waits for it, which is how deletions of the same
// content keep out of its way.
//
// Progress: `loadPercentage` is a fraction clamped to 0…1; while the server has not said how
// long the package is, it is none, which the download panel shows as indeterminate.

#include "library/download/download_run.h"
#include "library/files/book_file_state.h"
#include "service/container/container.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_download_state.h"
#include "service/models/book/download_book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/util/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tindral {
class OpenBookHost;
}

namespace tindral::library {

using DownloadItem = std::shared_ptr<DownloadBookModel>;
using DownloadQueue = std::unordered_set<DownloadItem, DownloadItemHash, DownloadItemEqual>;

// How a queued run ended. Every item it took is counted once: finished (downloaded, or found
// already stored) or skipped (it could not go on and left the queue).
struct QueueRunOutcome
{
    qsizetype finished = 0;
    qsizetype skipped = 0;
    // Offline, or no member number or device uuid: the run ended early and emptied what was left.
    bool stopped = false;
};

// Something of the queue is waiting or moving: a new flow is refused meanwhile.
[[nodiscard]] inline bool isBusy(BookDownloadState state)
{
    return state == BookDownloadState::waiting || state == BookDownloadState::downloading;
}

// The flavour configuration key of the image fetched in place of a missing or unreachable cover;
// start-up sets it from the image host (`FlavorConfig::noThumbnailUrl`).
inline const QString &kNoThumbnailUrlKey = hostkeys::noThumbnailUrl;
inline constexpr auto kDefaultNoThumbnailUrl = "https://image.pagora.example/images/common/no_thumbnail.png";

// `bookDownloadProvider`.
class BookDownloadStateNotifier final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kCancelToast = "사용자가 다운로드를 취소하였습니다.";
    static constexpr auto kPermissionDeniedMessage
        = "권한이 없습니다. 관리자 권한으로 실행하거나 폴더 권한을 확인해주세요.";

    explicit BookDownloadStateNotifier(Container &container, QObject *parent = nullptr);
    ~BookDownloadStateNotifier() override;

    // --- The queue ---

    [[nodiscard]] const DownloadQueue &state() const { return *m_queue; }
    // done when empty; else downloading, waiting, error (every item paused or failed), done.
    [[nodiscard]] BookDownloadState downloadState() const;
    // Sets the item's state and progress (clamped to 0…1; none or NaN: indeterminate), drops its
    // cancel token when done, and assigns a queue holding this very item. Then recomputes the
    // audio flag and stamps downloadedAt.
    void updateState(BookDownloadState state, const DownloadItem &item, std::optional<double> progress);
    // With an episode uuid: drops the items of that uuid; else with a book id: every item of the
    // book (its episodes included); with neither: nothing.
    void clear(const std::optional<QString> &bookId, const std::optional<QString> &episodeUuid);
    // Cancels every running download, empties the queue, and returns once the downloads have
    // ended: nothing of them is written afterwards.
    QCoro::Task<void> clearAll();
    // The item whose book id (or episode uuid) is `id`, a waiting or downloading one before any
    // other: cancelled, left in the queue as a paused copy at 0 %, and its stored book deleted
    // (started, not awaited; the deletion waits for the cancelled download to end first). `id` is
    // a copy: the change of the queue rebuilds whatever the caller took it from.
    void cancelDownload(QString id);
    // Cancels the running downloads of a book id (the book and its episodes) or of an episode
    // uuid, or every one when `id` is empty, and returns once all of them have ended.
    QCoro::Task<void> stopDownloads(QString id);
    [[nodiscard]] bool isRunning(const QString &id) const;

    // --- One download ---

    // Adds the item to the member's library, probes what is stored, fetches, unpacks and stores
    // it, and opens the viewer unless `isDownloadOnly`. True when the item is stored and (unless
    // download-only) handed to the viewer; false for every refusal. Throws
    // BookDownloadFailException or BookDownloadCancelException. An item that entered the queue
    // and then failed is left there as error, so the queue never stays busy with it.
    QCoro::Task<bool> download(bool isDownloadOnly, DownloadItem item, std::weak_ptr<OpenBookHost> host,
                               QString location = {});

    // The steps, also used by the queued downloads. A cancel token, when given, ends the step's
    // request at once.
    QCoro::Task<void> addBookToLibrary(QString bookId, std::shared_ptr<CancelToken> cancel = {});
    [[nodiscard]] BookFileState getBookFileState(const QString &bookId);
    [[nodiscard]] BookFileState getEpisodeFileState(const QString &episodeUuid);
    // Fetches the download information, the package, and unpacks it. The item's cancel token
    // (made when missing) covers all three.
    QCoro::Task<bool> downloadNormalBook(DownloadItem item);
    // The package into books/zip/<id>.zip, or books/pdf/<id>.pdf for pdf and comics, through
    // a part file. False when the status is outside 1…399.
    QCoro::Task<bool> fileDownload(DownloadItem item, QString address);
    // Unpacks books/zip/<id>.zip into the item's folder (nothing for pdf and comics), marks the
    // item done, removes books/zip, and names a pdfReadingBook's entries after its book. A
    // damaged or refused archive is a download failure; nothing of it stays.
    QCoro::Task<void> unarchiveFiles(DownloadItem item);

    // --- Queued downloads ---

    static constexpr auto kNoLoginToast = "로그인 정보가 없습니다";
    // The page's message that the member's episode list changed, as one JSON text.
    static constexpr auto kEpisodeListChanged = R"({"name":"webviewVisibility","data":["GET_BOOK_EPISODE_LIST"]})";

    // Makes `items` the queue and downloads them one after the other in this order, without a
    // viewer. Each item is taken at most once: one that cannot finish leaves the queue and
    // counts as skipped; a cancelled one drops its book's items; going offline, or a missing
    // member number or device uuid (a toast), stops the run and empties what is left. A failed
    // item drops its book's items and throws BookDownloadFailException.
    QCoro::Task<QueueRunOutcome> downloadQueue(QList<DownloadItem> items);
    // Tells the main web view's page that the member's episode list changed; errors are logged.
    QCoro::Task<void> notifyEpisodeListChanged();
    // The episode's summary, or none (logged).
    QCoro::Task<std::optional<EpisodeModel>> getEpisodeData(QString episodeUuid);
    [[nodiscard]] bool isBookInDatabase(const DownloadBookModel &book);
    // Database errors propagate.
    [[nodiscard]] bool isEpisodeInDatabase(const QString &episodeUuid);

    // Removes the whole staging folder books/zip; a failure is logged.
    static QCoro::Task<void> removeZipDir();
    // Starts the cover (and an episode's own image) downloads into cover_images; returns at once.
    void downloadCoverImage(const DownloadBookModel &item);
    // Refreshes the shell's display sizes, keeps a stored viewer position that lies on them, and
    // else stores a third of the width and height of the screen that shows the main window.
    void prepareViewerWindowPosition();

Q_SIGNALS:
    // After every assignment of the queue.
    void changed();
    // Entries unpacked so far of the item's package; the queue keeps the item at its transfer
    // progress until the unpacked folder is in place.
    void unarchiveProgress(const tindral::library::DownloadItem &item, qint64 entriesDone, qint64 entriesTotal);

private:
    enum class QueuedItemEnd { finished, skipped, stopped };
    QCoro::Task<QueuedItemEnd> multiDownload(DownloadItem item);
    QCoro::Task<QueuedItemEnd> fetchQueuedItem(DownloadItem item, std::shared_ptr<CancelToken> cancel);
    // Takes this very item out of the queue (an equal one stays).
    void dropItem(const DownloadItem &item);
    QCoro::Task<bool> runDownload(bool isDownloadOnly, DownloadItem item, std::weak_ptr<OpenBookHost> host,
                                  QString location, std::shared_ptr<CancelToken> cancel);
    QCoro::Task<bool> openViewer(const DownloadItem &item, const std::weak_ptr<OpenBookHost> &host,
                                 const QString &location);
    QCoro::Task<void> showMessage(const std::weak_ptr<OpenBookHost> &host, const QString &message);
    // The cancel toast, and the exception that ends the download.
    [[nodiscard]] std::exception_ptr cancelled(const QString &reason = {});
    // A step's failure as the download reports it: the stop when a stop caused it, else the
    // failure with the service's codes when its reply carried them (an episode's error shape).
    [[noreturn]] void throwStepFailure(const std::exception_ptr &failure, const std::shared_ptr<CancelToken> &cancel,
                                       const QString &method, std::optional<QString> id, bool isEpisode = false);
    // Removes what a download of the item had put in place before it was stopped.
    static QCoro::Task<void> discardStoredFiles(DownloadItem item);
    // Deletes a book's row, viewer rows and files, after its running download has ended.
    QCoro::Task<void> deleteStoredBook(QString id);
    // Leaves a download that could not go on as failed instead of waiting in the queue.
    void markFailed(const DownloadItem &item);
    [[nodiscard]] std::shared_ptr<DownloadRun> runOf(const DownloadBookModel &item) const;
    void assign(DownloadQueue queue);

    class RunningDownload;
    // One download per content at a time, whichever way it starts: none while another of the
    // book (or of the same storage id) runs; one that was cancelled and is still winding down is
    // waited for first. Throws BookDownloadCancelException when the holder goes meanwhile.
    QCoro::Task<std::unique_ptr<RunningDownload>> startRun(DownloadItem item, QString bookId, QString storageId);

    // A download of an item, running from its start until this goes, however the download ends
    // (the holder gone included): deletions and clearAll wait on it meanwhile.
    class RunningDownload
    {
    public:
        RunningDownload(BookDownloadStateNotifier &holder, DownloadItem item, const QString &bookId);
        RunningDownload(const RunningDownload &) = delete;
        RunningDownload &operator=(const RunningDownload &) = delete;
        ~RunningDownload();
        [[nodiscard]] const std::shared_ptr<CancelToken> &cancel() const { return m_cancel; }

    private:
        QPointer<BookDownloadStateNotifier> m_holder;
        DownloadItem m_item;
        std::shared_ptr<CancelToken> m_cancel;
        std::shared_ptr<DownloadRun> m_run;
    };

    Container &m_container;
    std::shared_ptr<const DownloadQueue> m_queue;
    std::vector<std::shared_ptr<DownloadRun>> m_runs;
    // The cover fetches run detached; they end with this holder rather than wait on a slow host
    // past the client's end.
    std::shared_ptr<CancelToken> m_coverFetches = CancelToken::create();
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::BookDownloadStateNotifier>
{
    static std::unique_ptr<library::BookDownloadStateNotifier> create(Container &container)
    {
        return std::make_unique<library::BookDownloadStateNotifier>(container);
    }
};
} // namespace tindral
