#pragma once

// What deleting a stored book needs of the database: its row (type and cover address) and the
// row's removal. The database state holder provides it.

#include "service/models/book/file_type_code.h"

#include <QString>

#include <optional>

namespace tindral::library {

struct StoredBookRow
{
    std::optional<QString> bookId;
    std::optional<FileTypeCode> fileTypeCode;
    std::optional<QString> contentThumbUrl;
};

class BookRowStore
{
public:
    virtual ~BookRowStore() = default;
    // Database errors propagate.
    [[nodiscard]] virtual std::optional<StoredBookRow> getBook(const QString &bookId) = 0;
    virtual void deleteBook(const QString &bookId) = 0;
};

} // namespace tindral::library
