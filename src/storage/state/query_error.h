#pragma once

#include "service/log/pagora_log.h"

#include <exception>

namespace tindral::storage {

// The holder's report of a failed query: "Database query error" with the error and the operation.
inline void logQueryError(const std::exception &error, const char *operation)
{
    PagoraLog::error(QStringLiteral("Database query error"),
                     {.error = QString::fromUtf8(error.what()),
                      .stackTrace = QStringLiteral("DatabaseStateNotifier::") + QLatin1String(operation)});
}

} // namespace tindral::storage
