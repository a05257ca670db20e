/*
 * Masks secrets in text bound for reports and logs. Failures are first put into one line, which
 * then passes through the same masking as other text.
 */
#include "viewer/reports/report_text.h"

#include "service/http/http_types.h"
#include "service/http/log_redaction.h"

#include <QRegularExpression>

namespace tindral::viewer {
namespace {

// "session-id: S1", "session_id=S1", "sessionId\":\"S1\"" …
const QRegularExpression &sessionValuePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((session[-_ ]?id["']?\s*[:=]\s*["']?)([^\s"',;&}]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString maskedText(const QString &text, const std::optional<QString> &storedSession)
{
    QString masked = redactedJson(QJsonValue(text)).toString();
    masked.replace(sessionValuePattern(), QStringLiteral("\\1") + QLatin1String(kRedacted));
    // Runs after the labelled values are masked and catches the session where no label precedes
    // it. An empty session must be skipped, since replacing an empty string would insert the mask
    // around every character.
    if (storedSession && !storedSession->isEmpty())
        masked.replace(*storedSession, QLatin1String(kRedacted));
    return masked;
}

QString describeFailure(const std::exception &failure, const std::optional<QString> &storedSession)
{
    if (const auto *http = dynamic_cast<const HttpRequestError *>(&failure)) {
        const std::optional<int> status = http->statusCode();
        // The interceptor's refusal of a request without a session says so in its own words.
        if (http->kind() == HttpErrorKind::badCertificate && !status)
            return maskedText(http->message(), storedSession);
        // The four texts go into a single arg call, which fills the places in one pass, so a "%20"
        // in the address is not taken for a placeholder.
        return maskedText(QStringLiteral("HttpRequestError [%1] status %2 %3 %4")
                              .arg(enumName(http->kind()), status ? QString::number(*status) : QStringLiteral("none"),
                                   QString::fromLatin1(http->method()), redactedUrl(http->url())),
                          storedSession);
    }
    return maskedText(QString::fromUtf8(failure.what()), storedSession);
}

} // namespace tindral::viewer
