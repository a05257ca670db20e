#include "storage/app_database.h"

namespace tindral::storage {
namespace {

ColumnSchema autoId()
{
    return {.name = QStringLiteral("id"), .type = ColumnType::integer, .nullable = false, .autoIncrementKey = true};
}

TableSchema preferencesDrift()
{
    return {.name = QStringLiteral("preferences_drift"),
            .columns = {autoId(), {.name = QStringLiteral("preference_json"), .type = ColumnType::text}}};
}

} // namespace

const QList<TableSchema> &AppDatabase::tables()
{
    static const QList<TableSchema> list{
        preferencesDrift(),
    };
    return list;
}

} // namespace tindral::storage
