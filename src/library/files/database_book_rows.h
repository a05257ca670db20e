#pragma once

#include "library/files/book_rows.h"

namespace tindral::storage {
class DatabaseStateNotifier;
}

namespace tindral::library {

// The book rows that deleting a stored book reads and removes, taken from the database holder.
class DatabaseBookRows final : public BookRowStore
{
public:
    explicit DatabaseBookRows(storage::DatabaseStateNotifier &database);

    [[nodiscard]] std::optional<StoredBookRow> getBook(const QString &bookId) override;
    void deleteBook(const QString &bookId) override;

private:
    storage::DatabaseStateNotifier &m_database;
};

} // namespace tindral::library
