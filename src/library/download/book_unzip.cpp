// Unpacking a downloaded package into its book folder, and the clean-up around it.

#include "library/download/book_download_state_notifier.h"

#include "library/download/download_failure.h"
#include "library/files/book_storage.h"
#include "library/files/library_workers.h"
#include "library/files/storage_item.h"
#include "library/zip/archive_extractor.h"
#include "service/enums/enum_names.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// cleanPath folds doubled separators, so a base of "books/" and the name "zip" still give
// "books/zip".
QString join(const QString &base, const QString &name) { return QDir::cleanPath(base + u'/' + name); }

// exists() follows a symbolic link and is false when its target is gone; the second test catches
// such a link, so it is still removed.
bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QCoro::Task<void> removeIfPresent(QString path)
{
    if (existsOrDangles(path))
        co_await removeFileOnWorker(path);
}

} // namespace

QCoro::Task<void> BookDownloadStateNotifier::unarchiveFiles(DownloadItem item)
{
    // Becomes null if the notifier is destroyed while this coroutine is suspended; members may be
    // touched after an await only once it has been checked.
    QPointer<BookDownloadStateNotifier> self(this);
    CrashLogSender *crashLog = m_container.find<CrashLogSender>();
    const StorageItem stored = storageItemOf(*item);
    const QString books = BookStorage::getBooksPath();
    PagoraLog::debug(u"@@ unarchiveFiles bookId %1 type %2"_s.arg(
        item->bookId.value_or(u"null"_s),
        item->fileTypeCode ? enumText(*item->fileTypeCode, "FileTypeCode") : u"null"_s));

    // These types have no archive to unpack, so the item goes straight to done and the staging
    // folder is left alone.
    if (isSinglePdfFile(item->fileTypeCode)) {
        updateState(BookDownloadState::done, item, 1.0);
        co_return;
    }

    const QString id = checkedStorageId(stored);
    const QString zipPath = join(join(books, QLatin1String(BookStorage::kZipFolder)), id + u".zip"_s);
    const QString target = BookStorage::currentEpubDirPath(stored);
    // Held separately because cancelDownload and a done updateState both reset the item's own
    // token; this copy still shows a cancel made during the extraction.
    const std::shared_ptr<CancelToken> cancel = item->cancelToken;

    ExtractOptions options;
    options.cancel = cancel;
    options.progress = [self, item](qint64 done, qint64 total) {
        if (self)
            Q_EMIT self->unarchiveProgress(item, done, total);
    };
    PagoraLog::debug(u"unzipDownloadedFile"_s);

    // The outcome is kept in these two variables because co_await is not allowed inside a catch
    // handler, and the clean-up below has to await.
    bool stopped = false;
    std::optional<QString> failure;
    try {
        QCoro::Task<void> extracting = extractArchive(zipPath, target, std::move(options));
        co_await std::move(extracting);
    } catch (const BookDownloadCancelException &) {
        stopped = true;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // A cancel that came after the new folder went in place still undoes it.
    stopped = stopped || (cancel && cancel->isCancelled());
    if (stopped || failure) {
        QCoro::Task<void> removingBook = removeIfPresent(target);
        co_await std::move(removingBook);
    }
    // Runs after success, failure and cancel alike. Up to the check of self, the clean-up uses
    // only locals and static functions, so it completes even when the notifier has gone.
    QCoro::Task<void> removingZip = removeZipDir();
    co_await std::move(removingZip);
    if (!self)
        throw BookDownloadCancelException(u"the download queue has closed"_s);
    // Tested before the failure: when an extraction error and a cancel coincide, the download ends
    // as cancelled.
    if (stopped)
        std::rethrow_exception(cancelled(cancel->reason()));
    if (failure) {
        PagoraLog::debug(*failure);
        throw downloadFailure(crashLog, u"unarchiveFiles"_s, id, *failure);
    }

    // Reached only with the folder in place and no cancel seen; nothing suspends between the check
    // of self and this call.
    updateState(BookDownloadState::done, item, 1.0);
    if (item->fileTypeCode == FileTypeCode::pdfReadingBook)
        BookStorage::updateFileName(stored);
}

QCoro::Task<void> BookDownloadStateNotifier::removeZipDir()
{
    const QString staging = join(BookStorage::getBooksPath(), QLatin1String(BookStorage::kZipFolder));
    if (!existsOrDangles(staging))
        co_return;
    QCoro::Task<void> removing = removeFileOnWorker(staging);
    co_await std::move(removing);
    // Looks at the disk again to learn the result; a leftover folder is only logged, so the caller
    // carries on.
    if (existsOrDangles(staging))
        PagoraLog::info(u"removeZipDir error could not remove "_s + staging);
}

QCoro::Task<void> BookDownloadStateNotifier::discardStoredFiles(DownloadItem item)
{
    const StorageItem stored = storageItemOf(*item);
    // Checked before any path is built, since the id decides what gets deleted below.
    if (!isPlainName(storageId(stored)))
        co_return;
    // No return here: for a single-file item the folder path is cleared as well.
    if (isSinglePdfFile(stored.fileTypeCode)) {
        QCoro::Task<void> removingFile = removeIfPresent(BookStorage::getPDFFile(stored));
        co_await std::move(removingFile);
    }
    QCoro::Task<void> removingFolder = removeIfPresent(BookStorage::currentEpubDirPath(stored));
    co_await std::move(removingFolder);
}

} // namespace tindral::library
