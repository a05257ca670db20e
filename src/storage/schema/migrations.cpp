#include "storage/app_database.h"

#include "service/log/pagora_log.h"

namespace tindral::storage {

int onUpgrade(sqlite::Connection &connection, int from, int to)
{
    Q_UNUSED(connection);
    Q_UNUSED(to);
    PagoraLog::debug(QStringLiteral("onUpgrade from %1").arg(from));
    return from;
}

} // namespace tindral::storage
