#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tindral::storage {

enum class ColumnType { integer, text, real };

struct ColumnSchema
{
    QString name;
    ColumnType type = ColumnType::text;
    bool nullable = true;
    QString defaultValue; // SQL text after DEFAULT; empty for none
    bool isBoolean = false; // adds CHECK ("name" IN (0, 1))
    bool autoIncrementKey = false;
    QString references; // e.g. book (book_id): a declaration only, never enforced
};

// A set of columns no two rows may share. Rows with a NULL in any of them never conflict, as in
// any SQLite unique index.
struct UniqueKey
{
    QStringList columns;
    // Old files may already hold duplicates: the row with the latest value here is kept (NULL
    // counts as oldest; ties go to the row inserted last).
    QString newestBy;
};

struct TableSchema
{
    QString name;
    QList<ColumnSchema> columns;
    QList<QString> primaryKey; // for tables without an auto-increment key
    QList<UniqueKey> uniqueKeys; // kept as unique indexes beside the table

    // CREATE TABLE IF NOT EXISTS with quoted names, one definition per column in order.
    [[nodiscard]] QString createSql() const;
    [[nodiscard]] QString columnDefinition(const ColumnSchema &column) const;
    [[nodiscard]] const ColumnSchema *column(const QString &columnName) const;
    // ALTER TABLE … ADD COLUMN with the column's present definition. The column must exist.
    [[nodiscard]] QString addColumnSql(const QString &columnName) const;

    [[nodiscard]] QString uniqueIndexName(const UniqueKey &key) const;
    [[nodiscard]] QString createUniqueIndexSql(const UniqueKey &key) const;
    // Deletes all but the newest row of every group that shares the key.
    [[nodiscard]] QString collapseDuplicatesSql(const UniqueKey &key) const;
};

} // namespace tindral::storage
