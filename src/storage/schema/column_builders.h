#pragma once

// Short forms for the table definitions: every column admits NULL unless made required.

#include "storage/schema/table_schema.h"

namespace tindral::storage::columns {

inline ColumnSchema text(const char *name) { return {.name = QString::fromLatin1(name), .type = ColumnType::text}; }

inline ColumnSchema integer(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::integer};
}

inline ColumnSchema real(const char *name) { return {.name = QString::fromLatin1(name), .type = ColumnType::real}; }

// Stored as 0 or 1 under a CHECK constraint.
inline ColumnSchema boolean(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::integer, .isBoolean = true};
}

inline ColumnSchema autoId()
{
    return {.name = QStringLiteral("id"), .type = ColumnType::integer, .nullable = false, .autoIncrementKey = true};
}

inline ColumnSchema required(ColumnSchema column)
{
    column.nullable = false;
    return column;
}

inline ColumnSchema withDefault(ColumnSchema column, const char *value)
{
    column.defaultValue = QString::fromLatin1(value);
    return column;
}

// A declaration only: foreign keys are never enforced on this database.
inline ColumnSchema referencing(ColumnSchema column, const char *target)
{
    column.references = QString::fromLatin1(target);
    return column;
}

inline QStringList key(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return list;
}

} // namespace tindral::storage::columns
