#include "storage/schema/table_schema.h"

#include <QStringList>

namespace tindral::storage {
namespace {
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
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
    if (!column.defaultValue.isEmpty())
        definition += QStringLiteral(" DEFAULT ") + column.defaultValue;
    if (column.autoIncrementKey)
        definition += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (column.isBoolean)
        definition += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(column.name));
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
    if (!hasAutoIncrement && !primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString &key : primaryKey)
            keys << quoted(key);
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoted(name), parts.join(QStringLiteral(", ")));
}

} // namespace tindral::storage
