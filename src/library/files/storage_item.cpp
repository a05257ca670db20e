/*
 * Derives the id and type folder an item's paths are built from; an item without ids yields an
 * empty string, which checkedStorageId turns into InvalidStorageIdError.
 */
#include "library/files/storage_item.h"

namespace tindral::library {

InvalidStorageIdError::InvalidStorageIdError(const QString &id)
    : std::invalid_argument(("not a plain storage id: \"" + id + '"').toStdString())
{
}

StorageItem storageItemOf(const DownloadBookModel &item)
{
    return {.bookId = item.bookId, .episodeUuid = item.episodeUuid, .fileTypeCode = item.fileTypeCode};
}

bool isPlainName(const QString &name)
{
    // Only the exact dot names are refused here: "..a" passes, while "a/b" fails in the loop
    // below.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    }
    return true;
}

QString storageId(const StorageItem &item)
{
    // A present but empty uuid still wins over the book id, and checkedStorageId then throws.
    if (item.episodeUuid)
        return *item.episodeUuid;
    return item.bookId.value_or(QString());
}

QString checkedStorageId(const StorageItem &item)
{
    const QString id = storageId(item);
    if (!isPlainName(id))
        throw InvalidStorageIdError(id);
    return id;
}

QString typeFolderName(std::optional<FileTypeCode> type) { return type ? folderName(*type) : QStringLiteral("epub"); }

bool isPdfLike(std::optional<FileTypeCode> type)
{
    // An empty optional equals no enumerator, so a missing type gives false.
    return type == FileTypeCode::pdf || type == FileTypeCode::pdfReadingBook || type == FileTypeCode::comics;
}

bool isSinglePdfFile(std::optional<FileTypeCode> type)
{
    return type == FileTypeCode::pdf || type == FileTypeCode::comics;
}

} // namespace tindral::library
