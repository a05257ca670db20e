#pragma once

// Schema changes shared by creation, upgrade and the table reset.

#include "storage/schema/table_schema.h"
#include "storage/sqlite/sqlite_db.h"

namespace tindral::storage {

[[nodiscard]] bool tableExists(sqlite::Connection &connection, const QString &table);
[[nodiscard]] bool indexExists(sqlite::Connection &connection, const QString &index);

// Creates the table when it is missing, then its unique keys. Run it inside a transaction.
void createTable(sqlite::Connection &connection, const TableSchema &table);

// Adds each missing unique key, first deleting all but the newest row of every group that
// shares it. Run it inside a transaction.
void applyUniqueKeys(sqlite::Connection &connection, const TableSchema &table);

// For a file at the current version that predates the unique keys: adds the missing ones, each
// table in its own transaction. A failure is reported and leaves that table as it was.
void addMissingUniqueKeys(sqlite::Connection &connection, const QList<TableSchema> &tables);

} // namespace tindral::storage
