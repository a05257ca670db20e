/*
 * Creates tables and their unique indexes by running SQL that TableSchema writes, after asking
 * SQLite's own catalogue what the file already holds. A create step of an upgrade enters at
 * createTable, while addMissingUniqueKeys walks a list of tables. Both end in applyUniqueKeys,
 * which passes over indexes that exist, so running it again changes nothing.
 */
#include "storage/schema/schema_ops.h"

#include "service/log/pagora_log.h"

namespace tindral::storage {
namespace {
// Compares names case-sensitively, as sqlite_master does by default. The cached statement is reset
// before returning, so no read stays open on the catalogue.
bool schemaEntryExists(sqlite::Connection &connection, const char *type, const QString &name)
{
    sqlite::Statement &select
        = connection.cached(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2;"));
    select.bind(1, QString::fromLatin1(type)).bind(2, name);
    const bool found = select.step();
    select.reset();
    return found;
}

bool hasAllUniqueKeys(sqlite::Connection &connection, const TableSchema &table)
{
    for (const UniqueKey &key : table.uniqueKeys) {
        if (!indexExists(connection, table.uniqueIndexName(key)))
            return false;
    }
    return true;
}
} // namespace

bool tableExists(sqlite::Connection &connection, const QString &table)
{
    return schemaEntryExists(connection, "table", table);
}

bool indexExists(sqlite::Connection &connection, const QString &index)
{
    return schemaEntryExists(connection, "index", index);
}

void createTable(sqlite::Connection &connection, const TableSchema &table)
{
    connection.exec(table.createSql());
    applyUniqueKeys(connection, table);
}

void applyUniqueKeys(sqlite::Connection &connection, const TableSchema &table)
{
    for (const UniqueKey &key : table.uniqueKeys) {
        if (indexExists(connection, table.uniqueIndexName(key)))
            continue;
        // The delete has to come first: SQLite refuses to build a unique index over rows that
        // already share the key.
        connection.exec(table.collapseDuplicatesSql(key));
        // Read right after the delete, since a later data change on this connection would replace
        // the count.
        if (const int dropped = connection.changes(); dropped > 0) {
            PagoraLog::info(QStringLiteral("Kept the newest of duplicate rows in %1: %2 older rows removed")
                                .arg(table.name)
                                .arg(dropped));
        }
        connection.exec(table.createUniqueIndexSql(key));
    }
}

void addMissingUniqueKeys(sqlite::Connection &connection, const QList<TableSchema> &tables)
{
    for (const TableSchema &table : tables) {
        // Tables that do not exist or lack nothing are passed over before any transaction is
        // opened.
        if (table.uniqueKeys.isEmpty() || !tableExists(connection, table.name) || hasAllUniqueKeys(connection, table))
            continue;
        try {
            sqlite::inTransaction(connection, [&] { applyUniqueKeys(connection, table); });
        } catch (const std::exception &e) {
            PagoraLog::error(
                QStringLiteral("Database unique key error (%1)").arg(table.name),
                {.error = QString::fromUtf8(e.what()), .stackTrace = QStringLiteral("addMissingUniqueKeys")});
        }
    }
}

} // namespace tindral::storage
