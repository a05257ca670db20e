/*
 * Turns failed requests and exceptions into the text, codes and exception that the download steps
 * report. The two response readers go through errorBody and then serviceText, so a missing or
 * unsuitable field ends as none instead of an error. A step that fails with some other exception
 * can take its text from describeFailure and hand that to downloadFailure.
 */
#include "library/download/download_failure.h"

#include "service/http/http_types.h"

#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

// Whole numbers the service may send as codes; beyond this a double no longer holds them exactly.
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

QJsonObject errorBody(const HttpRequestError &error)
{
    const QJsonValue body = error.body();
    return body.isObject() ? body.toObject() : QJsonObject();
}

} // namespace

BookDownloadFailException downloadFailure(CrashLogSender *crashLog, const QString &method,
                                          std::optional<QString> bookId, const QString &error,
                                          const std::optional<QString> &message, std::optional<QString> stateCode,
                                          const QString &stack)
{
    // Both values go in with a single arg call, so a "%1" inside the stack text is not replaced.
    const QString stackText = u"book_download_provider, method : %1()\nstackTrace : %2"_s.arg(method, stack);
    return BookDownloadFailException(std::move(bookId), error,
                                     message.value_or(QString::fromUtf8(BookDownloadFailException::kDefaultMessage)),
                                     crashLog, stackText, std::move(stateCode));
}

std::optional<QString> serviceText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 200.0 gives "200" and 1.5 gives none. The bound also keeps the cast to qint64 in range.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) <= kLargestExactInteger)
            return QString::number(qint64(number));
    }
    return std::nullopt;
}

ServiceError responseCodes(const HttpRequestError &error)
{
    const QJsonObject body = errorBody(error);
    return {serviceText(body.value("RESP_MSG"_L1)), serviceText(body.value("RESP_CD"_L1))};
}

ServiceError episodeResponseCodes(const HttpRequestError &error)
{
    const QJsonObject body = errorBody(error);
    // Presence decides, not content: a RESP_CD of null still selects this branch and yields no
    // code.
    if (body.contains("RESP_CD"_L1))
        return {serviceText(body.value("RESP_MSG"_L1)), serviceText(body.value("RESP_CD"_L1))};
    const QJsonValue errors = body.value("errors"_L1);
    if (errors.isObject()) {
        const QJsonObject object = errors.toObject();
        return {serviceText(object.value("message"_L1)), serviceText(object.value("code"_L1))};
    }
    return {};
}

// The exception is rethrown only to learn its type. The pointer must not be null, since rethrowing
// a null one is undefined.
QString describeFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace tindral::library
