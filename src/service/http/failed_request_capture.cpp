/*
 * Reports server-side error replies to the crash reporter and never supplies a response in place
 * of the error, since both exits return nullopt.
 */
#include "service/http/failed_request_capture.h"

#include "platform/crash_reporter.h"
#include "service/http/http_status.h"
#include "service/http/log_redaction.h"

#include <exception>

namespace tindral {

QCoro::Task<std::optional<HttpResponse>> FailedRequestCapture::onError(const HttpRequest &request,
                                                                       const HttpRequestError &error)
{
    const std::optional<int> status = error.statusCode();
    // An error without a reply has no status and is not reported; neither is a 404, while a 503
    // is.
    if (!status || !httpstatus::isServerError(*status))
        co_return std::nullopt;
    // Reporting never raises into the request path. Headers and bodies stay out: they carry
    // the session.
    try {
        if (platform::CrashReporter *reporter = platform::crashReporter()) {
            // The masked address is built once and serves both the message and the extra field.
            const QString url = redactedUrl(request.url);
            reporter->captureException(QStringLiteral("HTTP request failed with status %1: %2 %3")
                                           .arg(*status)
                                           .arg(QString::fromLatin1(request.method), url),
                                       {}, [&](platform::CrashScope &scope) {
                                           // This callback borrows url, request and status by
                                           // reference, and url is local to this block, so it must
                                           // run before captureException returns.
                                           scope.setTag(QStringLiteral("http.method"),
                                                        QString::fromLatin1(request.method));
                                           scope.setTag(QStringLiteral("http.status_code"), QString::number(*status));
                                           scope.setExtra(QStringLiteral("url"), url);
                                           scope.setExtra(QStringLiteral("attempt"), request.attempt);
                                       });
        }
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

} // namespace tindral
