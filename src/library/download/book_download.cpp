// The download half of BookDownloadStateNotifier: one book or episode from the member's library
// to the book storage, its row and the viewer.

#include "library/download/book_download_state_notifier.h"

#include "library/download/download_failure.h"
#include "library/files/book_storage.h"
#include "library/files/storage_item.h"
#include "service/enums/enum_names.h"
#include "service/http/dio_provider.h"
#include "service/http/http_client.h"
#include "service/http/network_state.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/open_book_host.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/viewer_windows.h"
#include "service/rest/library_repository.h"
#include "service/rest/rest_client.h"
#include "service/rest/viewer_repository.h"
#include "storage/state/database_state_notifier.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// Statuses a finished transfer may end with and still count as accepted.
constexpr int kLowestAcceptedStatus = 1;
// Both bounds are inclusive: 200 and 302 pass, 0 and 404 do not. A status outside the range makes
// fileDownload() return false; it does not throw.
constexpr int kHighestAcceptedStatus = 399;

// The holder went away while a step was suspended (the client is closing): nothing more of the
// download happens, and nothing is shown.
void ensureAlive(const QPointer<BookDownloadStateNotifier> &self)
{
    // The QPointer turns null when the notifier is destroyed. This check belongs right after an
    // await, before any member is touched. Throwing the cancel exception makes download() pass it
    // on without marking the item as failed.
    if (!self)
        throw BookDownloadCancelException(u"the download queue has closed"_s);
}

// The kind of an item is told by its dynamic type, and both casts give null for another kind or an
// empty item. The returned pointer borrows from the item, so the item must be held for as long as
// it is used.
BookModel *asBook(const DownloadItem &item) { return dynamic_cast<BookModel *>(item.get()); }
EpisodeModel *asEpisode(const DownloadItem &item) { return dynamic_cast<EpisodeModel *>(item.get()); }

// During a run the constructor of RunningDownload has already put the token on the item, so the
// steps share that one. A new token is made just for an item without one, and it is stored so that
// later steps find it again.
std::shared_ptr<CancelToken> tokenOf(const DownloadItem &item)
{
    if (!item->cancelToken)
        item->cancelToken = CancelToken::create();
    return item->cancelToken;
}

// The package's address: download_url followed directly by signature, each empty when missing.
QCoro::Task<QString> fetchPackageAddress(Container &container, bool isEpisode, QString id,
                                         std::shared_ptr<CancelToken> cancel)
{
    const ViewerRepository viewer = viewerRepositoryProvider(container);
    // Not one conditional expression: GCC mishandles the temporaries of a co_await inside one.
    ViewerDownloadModel information;
    // The id must match the flag: an episode uuid when isEpisode is set, otherwise a book id.
    if (isEpisode)
        information = co_await viewer.getEpisodeDownload(id, std::move(cancel));
    else
        information = co_await viewer.getBookDownload(id, std::move(cancel));
    // A download_url "u" and a signature "s" give "us", with no separator added. When both are
    // missing the result is empty, and fileDownload() refuses it because it has neither an http
    // nor an https scheme.
    co_return information.downloadUrl.value_or(QString()) + information.signature.value_or(QString());
}

// A failure that a stop caused is the stop, whatever error the step saw.
bool causedByCancel(const std::exception_ptr &failure, const std::shared_ptr<CancelToken> &cancel)
{
    if (cancel && cancel->isCancelled())
        return true;
    try {
        // Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be
        // null here. With a token that is not cancelled, just an HTTP error of kind cancel counts
        // as a stop.
        std::rethrow_exception(failure);
    } catch (const HttpRequestError &error) {
        return error.kind() == HttpErrorKind::cancel;
    } catch (...) {
        return false;
    }
}

} // namespace

// The entry point: checks the item, gets a run from startRun(), lets runDownload() do the work and
// settles the state afterwards. A refused item or a step that gave up returns false, a stop throws
// BookDownloadCancelException, and other failures of the run are thrown again after the item is
// marked as failed.
QCoro::Task<bool> BookDownloadStateNotifier::download(bool isDownloadOnly, DownloadItem item,
                                                      std::weak_ptr<OpenBookHost> host, QString location)
{
    if (!item)
        co_return false;
    const std::optional<QString> bookId = item->bookId;
    // Compares the book id alone. While one episode of a book is queued, another episode of the
    // same book is refused too. An entry in the pause state does not block, so a paused download
    // can be started again.
    const bool queued = std::any_of(m_queue->begin(), m_queue->end(), [&](const DownloadItem &held) {
        return held->bookId == bookId && held->state != BookDownloadState::pause;
    });
    if (queued)
        co_return false;
    // runDownload() and openViewer() read the book id without a test of their own and rely on this
    // one.
    if (!bookId || bookId->isEmpty())
        co_return false;
    const QString storageId = library::storageId(storageItemOf(*item));
    // The storage paths are built from an item holding these ids, so an id that is not a plain
    // name is refused before any folder or file is touched.
    if (!isPlainName(*bookId) || !isPlainName(storageId)) {
        PagoraLog::info(u"download refused an unusable id \"%1\""_s.arg(storageId));
        co_return false;
    }

    QPointer<BookDownloadStateNotifier> self(this);
    QCoro::Task<std::unique_ptr<RunningDownload>> starting = startRun(item, *bookId, storageId);
    // Must stay in this scope until the end: its destructor takes the run off the list on each way
    // out, exceptions included. Null means that another run for this book or storage id is active.
    const std::unique_ptr<RunningDownload> running = co_await std::move(starting);
    if (!running)
        co_return false;
    const std::shared_ptr<CancelToken> &cancel = running->cancel();

    std::exception_ptr failure;
    try {
        QCoro::Task<bool> downloading = runDownload(isDownloadOnly, item, host, location, cancel);
        const bool result = co_await std::move(downloading);
        // A quiet false, for example after a denied permission or an unaccepted status, marks the
        // item just as an exception does.
        if (!result && self)
            markFailed(item);
        co_return result;
    } catch (const BookDownloadCancelException &) {
        // A stop is not a failure, so the item is not marked as failed here.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have been destroyed while the run was suspended. In that case the exception
    // is passed on and no state is changed.
    if (self)
        markFailed(item);
    std::rethrow_exception(failure);
}

// Lets one run at a time work on a book or storage id. If an active run is found the result is
// null; if the run found is already cancelled, this waits until it has ended and looks again.
// Otherwise the new run is registered and returned.
QCoro::Task<std::unique_ptr<BookDownloadStateNotifier::RunningDownload>>
BookDownloadStateNotifier::startRun(DownloadItem item, QString bookId, QString storageId)
{
    QPointer<BookDownloadStateNotifier> self(this);
    // The search starts over after each wait because m_runs can change while this is suspended,
    // which would also leave the old iterator invalid.
    for (;;) {
        const auto running = std::find_if(m_runs.begin(), m_runs.end(), [&](const std::shared_ptr<DownloadRun> &run) {
            return !run->hasEnded() && (run->bookId() == bookId || run->concerns(storageId));
        });
        if (running == m_runs.end())
            break;
        // A shared copy keeps the run alive during the wait, although its owner removes it from
        // m_runs before calling finish().
        const std::shared_ptr<DownloadRun> windingDown = *running;
        if (!windingDown->cancelToken()->isCancelled())
            co_return std::unique_ptr<RunningDownload>();
        // Waits for a signal, which must still be to come or the wait would not end. The search
        // has skipped runs that have ended, and nothing suspends between the search and this line.
        auto ended = qCoro(windingDown.get(), &DownloadRun::ended);
        co_await std::move(ended);
        ensureAlive(self);
    }
    // No await lies between the search that found nothing and this registration, so two calls
    // cannot both pass for the same book.
    co_return std::make_unique<RunningDownload>(*this, std::move(item), bookId);
}

// The run is built from m_item and m_cancel, so both must be initialised before it. The parameter
// item has been moved from by then and must not be read.
BookDownloadStateNotifier::RunningDownload::RunningDownload(BookDownloadStateNotifier &holder, DownloadItem item,
                                                            const QString &bookId)
    : m_holder(&holder)
    , m_item(std::move(item))
    , m_cancel(CancelToken::create())
    , m_run(std::make_shared<DownloadRun>(bookId, m_item->episodeUuid.value_or(QString()), m_cancel))
{
    holder.m_runs.push_back(m_run);
    // Item and run share one token, so a stop through either reaches the transfer. This also
    // replaces a token left from an earlier run, which might be cancelled and would end this run
    // at its first check.
    m_item->cancelToken = m_cancel;
}

BookDownloadStateNotifier::RunningDownload::~RunningDownload()
{
    // Removes the token just when it is still the one of this run; a different token put on the
    // item meanwhile stays.
    if (m_item->cancelToken == m_run->cancelToken())
        m_item->cancelToken.reset();
    if (m_holder)
        std::erase(m_holder->m_runs, m_run);
    // Comes last, when the run is off the list, so a startRun() that wakes up here no longer finds
    // it.
    m_run->finish();
}

// Takes one item through the network check, the library entry, the look at stored files, transfer
// and unpacking, the database row and the viewer. Files that are already readable skip the
// transfer and the row. With isDownloadOnly set, true means that the item is ready; otherwise the
// result comes from openViewer().
QCoro::Task<bool> BookDownloadStateNotifier::runDownload(bool isDownloadOnly, DownloadItem item,
                                                         std::weak_ptr<OpenBookHost> host, QString location,
                                                         std::shared_ptr<CancelToken> cancel)
{
    QPointer<BookDownloadStateNotifier> self(this);
    const QString bookId = *item->bookId;
    BookModel *const book = asBook(item);
    EpisodeModel *const episode = asEpisode(item);
    // Looks the state up anew on each call and reads the database through this, so after an await
    // it may be called just once ensureAlive() has passed. The book and episode pointers stay
    // valid because the coroutine holds the item by value.
    const auto fileState
        = [&] { return book ? getBookFileState(bookId) : getEpisodeFileState(item->episodeUuid.value_or(QString())); };

    prepareViewerWindowPosition();

    const NetworkState network = m_container.read<NetworkStateNotifier>().state();
    // Anything but connected counts as offline. Nothing is fetched then, but files that are
    // already stored can still be opened, unless the caller asked for the download alone.
    if (network != NetworkState::connected) {
        clear(item->bookId, item->episodeUuid);
        if (!isDownloadOnly && fileState() == BookFileState::openRead) {
            QCoro::Task<bool> opening = openViewer(item, host, location);
            co_await std::move(opening);
        }
        co_return false;
    }

    BookStorage::createBookDirectories();
    // Runs before the look at stored files, so it also happens for an item that is already on
    // disk, and its failure ends the run. For an episode, the book it belongs to is added.
    QCoro::Task<void> adding = addBookToLibrary(bookId, cancel);
    co_await std::move(adding);
    ensureAlive(self);
    // A stop can arrive while the request succeeds, in which case no exception reports it. The
    // token is therefore checked again before the next step.
    if (cancel->isCancelled())
        std::rethrow_exception(cancelled(cancel->reason()));

    const BookFileState state = fileState();
    if (state == BookFileState::permissionDenied) {
        QCoro::Task<void> showing = showMessage(host, QString::fromUtf8(kPermissionDeniedMessage));
        co_await std::move(showing);
        co_return false;
    }
    if (state != BookFileState::openRead) {
        // Only books and episodes are fetched here; anything else never enters the queue.
        if (!book && !episode)
            co_return false;
        // Shows the item as waiting before the package address is asked for. fileDownload() sets
        // the same state again once the folder is prepared.
        updateState(BookDownloadState::waiting, item, 0.0);
        QCoro::Task<bool> fetching = downloadNormalBook(item);
        const bool fetched = co_await std::move(fetching);
        ensureAlive(self);
        if (!fetched)
            co_return false;

        downloadCoverImage(*item);
        // The last point a cancel still undoes the download: from the store on it counts as done.
        if (cancel->isCancelled()) {
            QCoro::Task<void> discarding = discardStoredFiles(item);
            co_await std::move(discarding);
            ensureAlive(self);
            std::rethrow_exception(cancelled(cancel->reason()));
        }
        storage::DatabaseStateNotifier &database = m_container.read<storage::DatabaseStateNotifier>();
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block, and the clean-up below has to be awaited.
        std::exception_ptr storeFailure;
        try {
            if (book)
                database.saveBook(*book);
            else
                database.saveEpisode(*episode);
        } catch (...) {
            storeFailure = std::current_exception();
        }
        if (storeFailure) {
            // Files without a row would count as not downloaded, since the file state lookups ask
            // the database first. They are removed before the failure goes on.
            QCoro::Task<void> discarding = discardStoredFiles(item);
            co_await std::move(discarding);
            std::rethrow_exception(storeFailure);
        }
        // Reached when the files and the row are both in place, so the queue entry is not needed
        // any more.
        clear(item->bookId, item->episodeUuid);
    }

    // Set for items just fetched and for those already stored. An episode keeps the flag on its
    // book, which may be missing here: just the fetching path insists on one.
    if (book)
        book->isAudio = BookModel::isAudioFileType(book->fileTypeCode);
    else if (episode && episode->book)
        episode->book->isAudio = BookModel::isAudioFileType(episode->book->fileTypeCode);

    if (isDownloadOnly)
        co_return true;
    QCoro::Task<bool> opening = openViewer(item, host, location);
    co_return co_await std::move(opening);
}

// False means there was nothing to open with: no registered viewer windows, or an episode without
// a uuid. The parameters are references, which works because runDownload() awaits this task while
// its own frame holds the objects. The book id must be set.
QCoro::Task<bool> BookDownloadStateNotifier::openViewer(const DownloadItem &item,
                                                        const std::weak_ptr<OpenBookHost> &host,
                                                        const QString &location)
{
    ViewerWindows *viewer = m_container.find<ViewerWindows>();
    if (!viewer) {
        PagoraLog::info(u"openViewer skipped: no viewer windows are registered"_s);
        co_return false;
    }
    if (asBook(item)) {
        QCoro::Task<void> opening = viewer->openBookViewer(*item->bookId, location, host);
        co_await std::move(opening);
        co_return true;
    }
    if (!item->episodeUuid)
        co_return false;
    QCoro::Task<void> opening = viewer->openEpisodeViewer(*item->episodeUuid, location, host);
    co_await std::move(opening);
    co_return true;
}

QCoro::Task<void> BookDownloadStateNotifier::showMessage(const std::weak_ptr<OpenBookHost> &host,
                                                         const QString &message)
{
    // The strong reference is held until the dialog call ends, so the screen object cannot be
    // destroyed in between.
    const std::shared_ptr<OpenBookHost> shown = host.lock();
    if (!shown) {
        PagoraLog::info(u"showMessageDialog skipped: the screen that started the download has closed"_s);
        co_return;
    }
    QCoro::Task<void> showing = shown->showMessageDialog(message);
    co_await std::move(showing);
}

// Does not return: a stop is thrown as the cancel exception, anything else as a download failure
// with the codes of the service. The failure must not be null, and the notifier must be alive,
// since m_container is read here.
void BookDownloadStateNotifier::throwStepFailure(const std::exception_ptr &failure,
                                                 const std::shared_ptr<CancelToken> &cancel, const QString &method,
                                                 std::optional<QString> id, bool isEpisode)
{
    if (causedByCancel(failure, cancel))
        std::rethrow_exception(cancelled(cancel ? cancel->reason() : QString()));
    ServiceError codes;
    // Finds the response codes by the type of the failure. For anything but an HTTP error the
    // codes stay empty, and the text of describeFailure() has to explain the case.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpRequestError &error) {
        codes = isEpisode ? episodeResponseCodes(error) : responseCodes(error);
    } catch (...) {
    }
    throw downloadFailure(m_container.find<CrashLogSender>(), method, std::move(id), describeFailure(failure),
                          codes.message, codes.stateCode);
}

// Shows the toast and builds the exception but does not throw it; the caller does that. Each call
// shows a toast, so a stop should pass through here once. An empty reason is replaced by the toast
// text.
std::exception_ptr BookDownloadStateNotifier::cancelled(const QString &reason)
{
    const QString toast = QString::fromUtf8(kCancelToast);
    showToastDetached(m_container, toast);
    return std::make_exception_ptr(BookDownloadCancelException(reason.isEmpty() ? toast : reason));
}

QCoro::Task<void> BookDownloadStateNotifier::addBookToLibrary(QString bookId, std::shared_ptr<CancelToken> cancel)
{
    LibraryBookBody body;
    body.books = {bookId};
    PagoraLog::debug(u"~~~~~~~~~~~~~~ %1 ~~~~~~~~~~~~~~ %2"_s.arg(
        bookId, QString::fromUtf8(QJsonDocument(body.toJson().toObject()).toJson(QJsonDocument::Compact))));
    QPointer<BookDownloadStateNotifier> self(this);
    CrashLogSender *crashLog = m_container.find<CrashLogSender>();
    std::optional<LibraryBookShelfModel> reply;
    std::exception_ptr failure;
    try {
        reply = co_await libraryRepositoryProvider(m_container).postLibraryBooks(body, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the failure is examined, because cancelled() uses the container held by
    // this notifier.
    ensureAlive(self);
    if (failure && causedByCancel(failure, cancel))
        std::rethrow_exception(cancelled(cancel ? cancel->reason() : QString()));
    if (failure)
        throw downloadFailure(crashLog, u"_addBookToLibrary"_s, bookId, describeFailure(failure));
    // A reply without a list of books counts as a failure, reported with an empty description. A
    // list that is present but empty passes.
    if (!reply->books)
        throw downloadFailure(crashLog, u"_addBookToLibrary"_s, bookId, QString());
}

// An item counts as readable when it has both a database row and its files. The row is asked
// first; without it the disk is not looked at.
BookFileState BookDownloadStateNotifier::getBookFileState(const QString &bookId)
{
    const std::optional<BookModel> row = m_container.read<storage::DatabaseStateNotifier>().getBook(bookId);
    if (!row)
        return BookFileState::noDownload;
    if (!isPlainName(bookId)) {
        PagoraLog::info(u"getBookFileState: \"%1\" is not a usable id"_s.arg(bookId));
        return BookFileState::noDownload;
    }
    const std::optional<FileTypeCode> type = row->fileTypeCode;
    PagoraLog::debug(u"model.fileTypeCode "_s + (type ? enumText(*type, "FileTypeCode") : u"null"_s));
    // The file type comes from the stored row and not from the item being downloaded, so the
    // lookup goes by the type the book was saved with.
    const StorageItem stored{.bookId = bookId, .episodeUuid = std::nullopt, .fileTypeCode = type};
    PermissionState permission;
    // A single PDF is one file and its existence is enough, so this branch cannot report a denied
    // permission. Other types live in a folder whose access is checked.
    if (isSinglePdfFile(type)) {
        permission
            = QFileInfo::exists(BookStorage::getPDFFile(stored)) ? PermissionState::granted : PermissionState::noExist;
    } else {
        const QString folder = BookStorage::currentEpubDirPath(stored);
        PagoraLog::debug(u"isDownload filePath "_s + folder);
        permission = BookStorage::checkPermissionAndNotify(folder);
    }
    // A missing folder and a failed check both end as noDownload, which makes runDownload() fetch
    // the book again.
    switch (permission) {
    case PermissionState::denied: return BookFileState::permissionDenied;
    case PermissionState::granted: return BookFileState::openRead;
    case PermissionState::noExist:
    case PermissionState::failed: break;
    }
    return BookFileState::noDownload;
}

// Works like getBookFileState() but takes the file type from the book inside the row, so a row
// without a book counts as not downloaded. There is no branch for single PDF files: the folder is
// checked in each case.
BookFileState BookDownloadStateNotifier::getEpisodeFileState(const QString &episodeUuid)
{
    const std::optional<EpisodeModel> row = m_container.read<storage::DatabaseStateNotifier>().getEpisode(episodeUuid);
    if (!row || !row->book)
        return BookFileState::noDownload;
    if (!isPlainName(episodeUuid)) {
        PagoraLog::info(u"getEpisodeFileState: \"%1\" is not a usable id"_s.arg(episodeUuid));
        return BookFileState::noDownload;
    }
    const StorageItem stored{
        .bookId = row->bookId, .episodeUuid = episodeUuid, .fileTypeCode = row->book->fileTypeCode};
    switch (BookStorage::checkPermissionAndNotify(BookStorage::currentEpubDirPath(stored))) {
    case PermissionState::denied: return BookFileState::permissionDenied;
    case PermissionState::granted: return BookFileState::openRead;
    case PermissionState::noExist:
    case PermissionState::failed: break;
    }
    return BookFileState::noDownload;
}

// Gets the package address, transfers the package and unpacks it, in that order. False means that
// the item cannot be fetched or the status was not accepted; failures and stops are thrown.
QCoro::Task<bool> BookDownloadStateNotifier::downloadNormalBook(DownloadItem item)
{
    PagoraLog::debug(u"_downloadNormalBook"_s);
    QPointer<BookDownloadStateNotifier> self(this);
    CrashLogSender *crashLog = m_container.find<CrashLogSender>();
    const std::shared_ptr<CancelToken> cancel = tokenOf(item);
    EpisodeModel *const episode = asEpisode(item);
    if (!asBook(item) && !episode)
        co_return false;
    if (episode && !episode->episodeUuid)
        co_return false;
    if (!item->bookId)
        co_return false;
    // An episode is stored together with its book: without the book there would be nothing to
    // store, so it fails before anything is fetched.
    if (episode && !episode->book) {
        throw downloadFailure(crashLog, u"_downloadNormalBook"_s, item->bookId,
                              u"the episode %1 carries no book"_s.arg(*episode->episodeUuid));
    }

    // The address is asked for by episode uuid or book id, while a failure of that step is
    // reported under the book id in both cases.
    const QString id = episode ? *episode->episodeUuid : *item->bookId;
    QString address;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> asking = fetchPackageAddress(m_container, episode != nullptr, id, cancel);
        address = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The saved failure is looked at after this check because throwStepFailure() is a member and
    // needs the notifier alive.
    ensureAlive(self);
    if (failure)
        throwStepFailure(failure, cancel, u"_downloadNormalBook"_s, item->bookId, episode != nullptr);
    if (cancel->isCancelled())
        std::rethrow_exception(cancelled(cancel->reason()));

    QCoro::Task<bool> transferring = fileDownload(item, address);
    const bool accepted = co_await std::move(transferring);
    ensureAlive(self);
    if (!accepted)
        co_return false;
    // A stop that arrives during unpacking without making it fail is noticed by runDownload(),
    // which then discards the stored files.
    QCoro::Task<void> unpacking = unarchiveFiles(item);
    co_await std::move(unpacking);
    co_return true;
}

QCoro::Task<bool> BookDownloadStateNotifier::fileDownload(DownloadItem item, QString address)
{
    QPointer<BookDownloadStateNotifier> self(this);
    CrashLogSender *crashLog = m_container.find<CrashLogSender>();
    const QString id = library::storageId(storageItemOf(*item));
    const std::shared_ptr<CancelToken> cancel = tokenOf(item);

    // The address comes from the service; Qt would read local files and resources just as well.
    // Only its scheme is named: the rest may carry a signature.
    const QUrl url(address);
    if (!isWebUrl(url)) {
        throw downloadFailure(
            crashLog, u"_fileDownload"_s, id,
            u"refused a package address of scheme \"%1\": only http and https are fetched"_s.arg(url.scheme()));
    }
    // Checked before initBookDir(), so a run that is already stopped leaves the storage as it is.
    if (cancel->isCancelled())
        std::rethrow_exception(cancelled(cancel->reason()));

    QString destination;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> clearing = BookStorage::initBookDir(storageItemOf(*item));
        destination = co_await std::move(clearing);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(self);
    if (failure)
        throw downloadFailure(crashLog, u"_fileDownload"_s, id, describeFailure(failure));
    PagoraLog::debug(u"_fileDownload destinationPath "_s + destination);
    // The transfer writes to the destination file, so its parent folder has to exist. mkpath()
    // also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(destination).path());
    if (cancel->isCancelled())
        std::rethrow_exception(cancelled(cancel->reason()));

    updateState(BookDownloadState::waiting, item, 0.0);
    PagoraLog::debug(u"@@ fileDownload destination path : "_s + destination);

    HttpRequest request;
    request.url = url;
    request.cancelToken = cancel;
    // Can be called until the transfer ends, so it holds a QPointer and copies instead of a bare
    // this. After a stop it does nothing, which keeps a late report from setting the item back to
    // downloading.
    DownloadProgress progress = [self, item, cancel](qint64 received, qint64 total) {
        if (!self || cancel->isCancelled())
            return;
        // 50 of 200 bytes gives 0.25. When the total is zero or negative the size is unknown, and
        // the fraction is left empty instead of being divided.
        const std::optional<double> fraction
            = total > 0 ? std::optional<double>(double(received) / double(total)) : std::nullopt;
        self->updateState(BookDownloadState::downloading, item, fraction);
    };

    HttpResponse response;
    try {
        std::shared_ptr<HttpClient> http = dioProvider(m_container);
        QCoro::Task<HttpResponse> transfer = http->download(request, destination, std::move(progress));
        response = co_await std::move(transfer);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(self);
    if (failure)
        throwStepFailure(failure, cancel, u"_fileDownload"_s, id);
    // An exception has been ruled out by now, so the status alone decides. False keeps
    // downloadNormalBook() from unpacking what was received.
    co_return response.statusCode >= kLowestAcceptedStatus &&response.statusCode <= kHighestAcceptedStatus;
}

} // namespace tindral::library
