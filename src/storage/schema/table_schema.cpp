/*
 * Turns the table descriptions into SQLite statements; nothing here touches a database. createSql
 * and addColumnSql both take their column text from columnDefinition, so a column added by an
 * upgrade gets the same definition as in a new table. The three functions for unique keys belong
 * together: the duplicates are deleted with one statement, then the index is created under the
 * name that callers look up.
 */
#include "storage/schema/table_schema.h"

#include <stdexcept>

namespace tindral::storage {
namespace {
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString quotedList(const QStringList &names)
{
    QStringList parts;
    for (const QString &name : names)
        parts << quoted(name);
    return parts.join(QStringLiteral(", "));
}

const char *typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::integer: return "INTEGER";
    case ColumnType::text: return "TEXT";
    case ColumnType::real: return "REAL";
    }
    return "TEXT";
}
} // namespace

QString TableSchema::columnDefinition(const ColumnSchema &column) const
{
    QString definition = quoted(column.name) + QLatin1Char(' ') + QLatin1String(typeName(column.type));
    definition += column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // Inserted as raw SQL, so a text default must bring its own quotes.
    if (!column.defaultValue.isEmpty())
        definition += QStringLiteral(" DEFAULT ") + column.defaultValue;
    if (column.autoIncrementKey)
        definition += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (column.isBoolean)
        definition += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(column.name));
    // Not quoted as a name, because the target holds a table and a column together, such as book
    // (book_id).
    if (!column.references.isEmpty())
        definition += QStringLiteral(" REFERENCES ") + column.references;
    return definition;
}

QString TableSchema::createSql() const
{
    QStringList parts;
    bool hasAutoIncrement = false;
    for (const ColumnSchema &column : columns) {
        parts << columnDefinition(column);
        hasAutoIncrement = hasAutoIncrement || column.autoIncrementKey;
    }
    // An auto-increment column already declares the primary key, and SQLite rejects a table with
    // two.
    if (!hasAutoIncrement && !primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(primaryKey));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoted(name), parts.join(QStringLiteral(", ")));
}

const ColumnSchema *TableSchema::column(const QString &columnName) const
{
    for (const ColumnSchema &candidate : columns) {
        if (candidate.name == columnName)
            return &candidate;
    }
    return nullptr;
}

// SQLite can add a NOT NULL column only with a default that is not NULL, so a required column
// meant for an upgrade needs one.
QString TableSchema::addColumnSql(const QString &columnName) const
{
    const ColumnSchema *found = column(columnName);
    if (!found)
        throw std::logic_error(QStringLiteral("no column %1 in %2").arg(columnName, name).toStdString());
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(quoted(name), columnDefinition(*found));
}

// Table t with key columns a and b gives t_a_b_unique. Existing files are checked for this exact
// name, so changing the pattern would build a second index beside the old one.
QString TableSchema::uniqueIndexName(const UniqueKey &key) const
{
    return name + QLatin1Char('_') + key.columns.join(QLatin1Char('_')) + QStringLiteral("_unique");
}

QString TableSchema::createUniqueIndexSql(const UniqueKey &key) const
{
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3);")
        .arg(quoted(uniqueIndexName(key)), quoted(name), quotedList(key.columns));
}

// Numbers the rows of each group from the newest down and deletes those past 1. With newestBy
// values 5, 9 and NULL in one group, 9 gets number 1 and stays, while 5 and NULL get 2 and 3 and
// go. Rows with a NULL key column are filtered out first, as they can never conflict.
QString TableSchema::collapseDuplicatesSql(const UniqueKey &key) const
{
    QStringList present;
    for (const QString &column : key.columns)
        present << quoted(column) + QStringLiteral(" IS NOT NULL");
    return QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM (SELECT rowid, ROW_NUMBER() OVER "
                          "(PARTITION BY %2 ORDER BY %3 DESC NULLS LAST, rowid DESC) AS newness FROM %1 WHERE %4) "
                          "WHERE newness > 1);")
        .arg(quoted(name), quotedList(key.columns), quoted(key.newestBy), present.join(QStringLiteral(" AND ")));
}

} // namespace tindral::storage
