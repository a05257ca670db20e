#pragma once

// Where downloaded books, episodes and covers lie under the application-support folder:
//   books/epub/<id>/   books/image/<id>/   books/pdf/<id>.pdf   books/pdf/<id>/   books/zip/<id>.zip
//   cover_images/<id>.<ext>
// <id> is the episode uuid for episodes and the book id for books, and must be a plain name.

#include "library/files/book_rows.h"
#include "library/files/permission_state.h"
#include "library/files/storage_item.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral::library {

class BookStorage final
{
public:
    BookStorage() = delete;

    static constexpr auto kBooksFolder = "books";
    static constexpr auto kZipFolder = "zip";
    static constexpr auto kCoverImagesFolder = "cover_images";
    static constexpr auto kPermissionProbeFile = "permission_test.tmp";

    // "books" under overwriteDir when given (the server worker passes the folder it was started
    // with), else under the application-support folder.
    [[nodiscard]] static QString getBooksPath(const QString &overwriteDir = {});
    [[nodiscard]] static QString getCoverImagePath();
    // books/epub, books/pdf, books/zip and books/image, with missing parents.
    static void createBookDirectories();

    // The item's own folder, books/<type folder>/<id>. Throws InvalidStorageIdError.
    [[nodiscard]] static QString currentEpubDirPath(const StorageItem &item, const QString &overwriteDir = {});
    // books/pdf/<id>.pdf for a PDF-like type, books/pdf/<id> otherwise. Throws InvalidStorageIdError.
    [[nodiscard]] static QString getPDFFile(const StorageItem &item);
    // Removes the item's previous PDF and folder and returns where its download goes:
    // books/zip/<id>.zip, or the PDF file itself for pdf and comics. The removals run on the file
    // workers (fileWorkerPool). Fails with InvalidStorageIdError.
    [[nodiscard]] static QCoro::Task<QString> initBookDir(StorageItem item);

    // Writes and deletes a probe file in the folder; creates nothing else.
    [[nodiscard]] static PermissionState checkPermissionAndNotify(const QString &folder);

    // Deletes one stored book's row and then its files. Nothing happens without a row; an id that
    // is not a plain name removes no file. The row is read and deleted before the first suspension
    // (rows need not outlive the call); the files go on the file workers, a large book's thousands
    // of files included, while the caller's event loop keeps turning. Database errors propagate.
    static QCoro::Task<void> deleteBook(QString bookId, BookRowStore &rows);
    // Removes coverImageFile(id, url) when it is there; an id that is not a plain name removes
    // nothing (logged).
    static QCoro::Task<void> deleteCoverImage(std::optional<QString> id, std::optional<QString> url);

    // Gives the entries of an unzipped pdfReadingBook package (books/pdf/<bookId>/) the book id
    // in place of the package's name. Renames only inside that folder; never throws.
    static void updateFileName(const StorageItem &item);

    // "jpg", "jpeg" or "png": the first the address contains; "jpg" when none (or no address).
    [[nodiscard]] static QString getImageExtension(const std::optional<QString> &url);
    // cover_images/<id>.<getImageExtension(url)>: the one name the cover download writes, the
    // shelf reads and the deletion removes. None when the id is not a plain name.
    [[nodiscard]] static std::optional<QString> coverImageFile(const std::optional<QString> &id,
                                                               const std::optional<QString> &url);

private:
    // FileUtil::removeFile on the file workers, refusing the books folder and its type folders.
    static QCoro::Task<void> removeStored(QString path);
};

} // namespace tindral::library
