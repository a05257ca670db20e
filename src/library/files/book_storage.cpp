/*
 * Maps stored items and covers to paths below the app support folder, and prepares, probes and
 * deletes what lies there. Ids pass checkedStorageId or isPlainName before they become part of a
 * path. Before a download, initBookDir clears the item's old content and returns where to write
 * the new file, so it has to run before any writing. Deletions go through removeStored, which
 * refuses the shared folders and leaves the work to a worker.
 */
#include "library/files/book_storage.h"

#include "library/files/library_workers.h"
#include "platform/app_paths.h"
#include "service/log/pagora_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tindral::library {
namespace {

constexpr const char *kTypeFolders[] = {"epub", "pdf", "zip", "image"};
constexpr auto kPdfFolder = "pdf";
constexpr auto kEpubFolder = "epub";
constexpr QLatin1StringView kPdfExtension(".pdf");
constexpr QLatin1StringView kZipExtension(".zip");
constexpr QByteArrayView kProbeText = "test";

// Cleaning resolves "..", so join does not confine a name to its base: "/a/b" with "../c" gives
// "/a/c". Names from outside must be checked first.
QString join(const QString &base, const QString &name) { return QDir::cleanPath(base + QLatin1Char('/') + name); }

// QFileInfo::exists follows links and is false for one whose target is gone; the second test finds
// such a link so that it can be removed too.
bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString BookStorage::getBooksPath(const QString &overwriteDir)
{
    const QString root = overwriteDir.isEmpty() ? platform::appSupportDir() : overwriteDir;
    return join(root, QLatin1String(kBooksFolder));
}

QString BookStorage::getCoverImagePath() { return join(platform::appSupportDir(), QLatin1String(kCoverImagesFolder)); }

// A folder that cannot be created is logged and the loop goes on, so callers get no sign of the
// failure.
void BookStorage::createBookDirectories()
{
    const QString books = getBooksPath();
    for (const char *folder : kTypeFolders) {
        const QString path = join(books, QLatin1String(folder));
        if (!QFileInfo::exists(path) && !QDir().mkpath(path))
            PagoraLog::info(QStringLiteral("createBookDirectories could not create ") + path);
    }
}

QString BookStorage::currentEpubDirPath(const StorageItem &item, const QString &overwriteDir)
{
    const QString id = checkedStorageId(item);
    const QString path = join(join(getBooksPath(overwriteDir), typeFolderName(item.fileTypeCode)), id);
    PagoraLog::debug(QStringLiteral("currentEpubDirPath ") + path);
    return path;
}

QString BookStorage::getPDFFile(const StorageItem &item)
{
    const QString id = checkedStorageId(item);
    const bool isPdf = isPdfLike(item.fileTypeCode);
    // For id "b1" this is b1.pdf in the pdf folder for a PDF-like type, and plain b1 in the same
    // folder for the others.
    const QString path = join(join(getBooksPath(), QLatin1String(kPdfFolder)), isPdf ? id + kPdfExtension : id);
    PagoraLog::debug(QStringLiteral("getPDFFile isPDF ") + boolText(isPdf));
    PagoraLog::debug(QStringLiteral("getPDFFile currentPDFPath ") + path);
    return path;
}

QCoro::Task<QString> BookStorage::initBookDir(StorageItem item)
{
    const QString id = checkedStorageId(item);
    const QString pdfFile = getPDFFile(item);
    if (existsOrDangles(pdfFile))
        co_await removeStored(pdfFile);
    const QString folder = currentEpubDirPath(item);
    if (existsOrDangles(folder))
        co_await removeStored(folder);

    // A single PDF is downloaded straight to its final place; everything else arrives as an
    // archive named after the id in the zip folder.
    const QString destination = isSinglePdfFile(item.fileTypeCode)
        ? pdfFile
        : join(join(getBooksPath(), QLatin1String(kZipFolder)), id + kZipExtension);
    PagoraLog::debug(QStringLiteral("initBookDir destinationPath ") + destination);
    // Logged after the removals, so "true" here means that old content is still in place.
    PagoraLog::debug(QStringLiteral("initBookDir currentEpubDirectory ") + boolText(QFileInfo::exists(folder)));
    PagoraLog::debug(QStringLiteral("initBookDir currentPDFFile ") + boolText(QFileInfo::exists(pdfFile)));
    co_return destination;
}

// Tests the folder by creating, writing and deleting a small file, so the answer reflects what the
// system really allows. `failure` stays null only if all of these steps succeed.
PermissionState BookStorage::checkPermissionAndNotify(const QString &folder)
{
    const QString probePath = QDir(folder).filePath(QLatin1String(kPermissionProbeFile));
    const QByteArray probe = QFile::encodeName(probePath);
    const char *failure = nullptr;
    int code = 0;

    // No symlink is followed: the probe never writes through a link planted in the folder.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure = "Cannot open file";
        code = errno;
    } else {
        const ssize_t written = ::write(fd, kProbeText.data(), size_t(kProbeText.size()));
        // Saved at once, because close may overwrite errno. The error of close counts only when
        // the write itself was complete.
        int writeCode = errno;
        const bool closed = ::close(fd) == 0;
        if (!closed && written == kProbeText.size())
            writeCode = errno;
        if (written != kProbeText.size() || !closed) {
            failure = "Cannot write to file";
            // A short write need not set errno, so a zero is reported as EIO.
            code = writeCode != 0 ? writeCode : EIO;
            ::unlink(probe.constData());
        } else if (::unlink(probe.constData()) != 0) {
            failure = "Cannot delete file";
            code = errno;
        }
    }
    if (!failure)
        return PermissionState::granted;

    const QString exception = QStringLiteral("FileSystemException: %1, path = '%2' (OS Error: %3, errno = %4)")
                                  .arg(QLatin1String(failure), probePath, QString::fromLocal8Bit(std::strerror(code)))
                                  .arg(code);
    PagoraLog::error(QStringLiteral("FileSystemException errorCode: ") + exception, {.error = exception});
    // Only a missing path and a refused access have their own state; a full disk (ENOSPC), for
    // example, ends as failed.
    switch (code) {
    case ENOENT: return PermissionState::noExist;
    case EACCES: return PermissionState::denied;
    default: return PermissionState::failed;
    }
}

// Removes the row first and the files after it, so a database error propagates before any file is
// touched. `rows` is used only before the first co_await.
QCoro::Task<void> BookStorage::deleteBook(QString bookId, BookRowStore &rows)
{
    const std::optional<StoredBookRow> row = rows.getBook(bookId);
    if (!row)
        co_return;
    const QString id = row->bookId.value_or(QString());
    rows.deleteBook(id);
    if (!isPlainName(id)) {
        PagoraLog::info(QStringLiteral("deleteBook kept the files of an unusable id \"") + id + QLatin1Char('"'));
        co_return;
    }

    const QString books = getBooksPath();
    const std::optional<FileTypeCode> type = row->fileTypeCode;
    QString target;
    // The type decides the place: for id "b1" it is the folder epub/b1, the folder pdf/b1 for a
    // pdfReadingBook, or the file pdf/b1.pdf for the other PDF-like types.
    if (!isPdfLike(type))
        target = join(join(books, QLatin1String(kEpubFolder)), id);
    else if (type == FileTypeCode::pdfReadingBook)
        target = join(join(books, QLatin1String(kPdfFolder)), id);
    else
        target = join(join(books, QLatin1String(kPdfFolder)), id + kPdfExtension);
    if (existsOrDangles(target))
        co_await removeStored(target);
    if (isSinglePdfFile(type))
        co_await deleteCoverImage(id, row->contentThumbUrl);
}

// Needs the same address the cover was stored with, since the extension in the file name is
// derived from it.
QCoro::Task<void> BookStorage::deleteCoverImage(std::optional<QString> id, std::optional<QString> url)
{
    const std::optional<QString> cover = coverImageFile(id, url);
    if (!cover) {
        PagoraLog::info(QStringLiteral("deleteCoverImage refused \"") + id.value_or(QString()) + QLatin1Char('"'));
        co_return;
    }
    if (existsOrDangles(*cover))
        co_await removeStored(*cover);
}

// Looks for the candidates anywhere in the address, in order and case-sensitively: "c.jpeg" gives
// jpeg, while "c.webp" and a missing address give jpg.
QString BookStorage::getImageExtension(const std::optional<QString> &url)
{
    static const QString kCandidates[] = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const QString text = url.value_or(QString());
    for (const QString &candidate : kCandidates) {
        if (text.contains(candidate))
            return candidate;
    }
    return kCandidates[0];
}

std::optional<QString> BookStorage::coverImageFile(const std::optional<QString> &id, const std::optional<QString> &url)
{
    if (!id || !isPlainName(*id))
        return std::nullopt;
    const QString name = *id + QLatin1Char('.') + getImageExtension(url);
    if (!isPlainName(name))
        return std::nullopt;
    return join(getCoverImagePath(), name);
}

// The path is cleaned before the comparison, so a trailing slash or a ".." cannot make a shared
// folder look like something else. The books folder and its type folders are refused because they
// hold the content of other items.
QCoro::Task<void> BookStorage::removeStored(QString path)
{
    const QString cleaned = QDir::cleanPath(path);
    const QString books = getBooksPath();
    bool protectedFolder = cleaned == books;
    for (const char *folder : kTypeFolders)
        protectedFolder = protectedFolder || cleaned == join(books, QLatin1String(folder));
    if (protectedFolder) {
        PagoraLog::info(QStringLiteral("removeFile refused the shared folder ") + cleaned);
        co_return;
    }
    co_await removeFileOnWorker(cleaned);
}

} // namespace tindral::library
