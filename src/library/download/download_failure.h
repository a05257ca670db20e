#pragma once

// How the download steps turn what went wrong into the exceptions the open-book flows catch.

#include "service/exceptions/book_download_exceptions.h"

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace tindral {
class CrashLogSender;
class HttpRequestError;
} // namespace tindral

namespace tindral::library {

// The failure of one step. `method` names the step in the report's stack text; the message is
// the default one when none is given. Building it posts a crash report through `crashLog`.
[[nodiscard]] BookDownloadFailException downloadFailure(CrashLogSender *crashLog, const QString &method,
                                                        std::optional<QString> bookId, const QString &error,
                                                        const std::optional<QString> &message = std::nullopt,
                                                        std::optional<QString> stateCode = std::nullopt,
                                                        const QString &stack = {});

// What the service said in an error body, read as text: a string as it is, a whole number in
// decimal. Anything else is none.
[[nodiscard]] std::optional<QString> serviceText(const QJsonValue &value);

struct ServiceError
{
    std::optional<QString> message;
    std::optional<QString> stateCode;
};

// RESP_MSG and RESP_CD of the error body, each when present.
[[nodiscard]] ServiceError responseCodes(const HttpRequestError &error);
// An episode's error body: RESP_CD and RESP_MSG when RESP_CD is there, else the code and
// message of its "errors" object.
[[nodiscard]] ServiceError episodeResponseCodes(const HttpRequestError &error);

// The text of any exception, for the failure's error field.
[[nodiscard]] QString describeFailure(const std::exception_ptr &failure);

} // namespace tindral::library
