/*
 * Serves book rows from the database holder by reference, so the holder must outlive this object.
 */
#include "library/files/database_book_rows.h"

#include "storage/state/database_state_notifier.h"

namespace tindral::library {

DatabaseBookRows::DatabaseBookRows(storage::DatabaseStateNotifier &database)
    : m_database(database)
{
}

std::optional<StoredBookRow> DatabaseBookRows::getBook(const QString &bookId)
{
    const std::optional<BookModel> book = m_database.getBook(bookId);
    // A missing row stays distinct from a row without an id: nullopt makes BookStorage::deleteBook
    // remove nothing.
    if (!book)
        return std::nullopt;
    return StoredBookRow{
        .bookId = book->bookId, .fileTypeCode = book->fileTypeCode, .contentThumbUrl = book->contentThumbUrl};
}

void DatabaseBookRows::deleteBook(const QString &bookId) { m_database.deleteBook(bookId); }

} // namespace tindral::library
