#pragma once

// The part of a book or an episode that decides where its files lie. Books and episodes
// convert to it; the path layer needs nothing else of them.

#include "service/models/book/download_book_model.h"
#include "service/models/book/file_type_code.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tindral::library {

struct StorageItem
{
    std::optional<QString> bookId; // for an episode: the book it belongs to
    std::optional<QString> episodeUuid; // set only for episodes
    std::optional<FileTypeCode> fileTypeCode;
};

// A book, an episode or a queue item: its episode uuid, book id and file type.
[[nodiscard]] StorageItem storageItemOf(const DownloadBookModel &item);

// Raised before a path is built from an identifier that is not a plain file name, so that an
// outside id can never steer a path (or name a type folder or the books folder itself).
class InvalidStorageIdError final : public std::invalid_argument
{
public:
    explicit InvalidStorageIdError(const QString &id);
};

// A single path segment: not empty, not "." or "..", no "/", "\" or NUL.
[[nodiscard]] bool isPlainName(const QString &name);
// The episode uuid when the item has one, else its book id, else "".
[[nodiscard]] QString storageId(const StorageItem &item);
// As storageId, refusing anything but a plain name.
[[nodiscard]] QString checkedStorageId(const StorageItem &item);
// "image", "pdf" or "epub"; a missing type is "epub".
[[nodiscard]] QString typeFolderName(std::optional<FileTypeCode> type);
// pdf, pdfReadingBook and comics.
[[nodiscard]] bool isPdfLike(std::optional<FileTypeCode> type);
// pdf and comics: downloaded as one PDF file and used as downloaded.
[[nodiscard]] bool isSinglePdfFile(std::optional<FileTypeCode> type);

} // namespace tindral::library
