#pragma once

#include <QList>
#include <QString>

namespace tindral::storage {

enum class ColumnType { integer, text, real };

struct ColumnSchema
{
    QString name;
    ColumnType type = ColumnType::text;
    bool nullable = true;
    QString defaultValue;        // SQL text after DEFAULT; empty for none
    bool isBoolean = false;      // adds CHECK ("name" IN (0, 1))
    bool autoIncrementKey = false;
    QString references;          // e.g. book (book_id): a declaration only, never enforced
};

struct TableSchema
{
    QString name;
    QList<ColumnSchema> columns;
    QList<QString> primaryKey; // for tables without an auto-increment key

    // CREATE TABLE IF NOT EXISTS with quoted names, one definition per column in order.
    [[nodiscard]] QString createSql() const;
    [[nodiscard]] QString columnDefinition(const ColumnSchema &column) const;
};

} // namespace tindral::storage
