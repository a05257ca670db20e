/*
 * Builds the exceptions for a failed and a cancelled book download. Both log themselves on
 * construction and keep a UTF-8 copy of their text, so the pointer from what() stays valid as long
 * as the exception does.
 */
#include "service/exceptions/book_download_exceptions.h"

#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"

namespace tindral {

// m_what is declared last in the class, so message already holds the moved-in text when it is
// converted.
BookDownloadFailException::BookDownloadFailException(std::optional<QString> bookId_, QString error_, QString message_,
                                                     CrashLogSender *crashLog, QString stackTrace_,
                                                     std::optional<QString> stateCode_)
    : message(std::move(message_))
    , error(std::move(error_))
    , stackTrace(std::move(stackTrace_))
    , stateCode(std::move(stateCode_))
    , bookId(std::move(bookId_))
    , m_what(message.toUtf8())
{
    PagoraLog::debug(
        QStringLiteral("BookDownloadFailException constructor crash before message %1, stateCode %2, stackTrace %3")
            .arg(message, stateCode.value_or(QStringLiteral("null")), stackTrace));
    // A null crashLog skips the report; a missing bookId or stateCode goes out as an empty string.
    if (crashLog)
        crashLog->sendCrashLog(bookId.value_or(QString()), message, stateCode.value_or(QString()), error, stackTrace);
}

BookDownloadCancelException::BookDownloadCancelException(QString error_, QString stackTrace_)
    : error(std::move(error_))
    , stackTrace(std::move(stackTrace_))
    , m_what(error.toUtf8())
{
    PagoraLog::debug(QStringLiteral("BookDownloadCancelException error %1 stackTrace %2").arg(error, stackTrace));
}

} // namespace tindral
