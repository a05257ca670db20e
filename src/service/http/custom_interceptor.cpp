/*
 * Prepares the headers of outgoing requests, logs the traffic and reacts to certain failure
 * replies. onRequest swaps marker headers for stored values and throws when a marked request has
 * no usable session. onError flags the service as unavailable on a 503, then separates network
 * failures from the rest; only the rest are searched for an expired session. That path runs from
 * serverErrorCode through carriesAnotherSession to handleSessionExpiry, which ties the logout to
 * the confirmation of a notice. Preferences are looked up in the container per request, so a new
 * login needs no new interceptor.
 */
#include "service/http/custom_interceptor.h"

#include "service/http/http_status.h"
#include "service/http/log_redaction.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "service/util/detached.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace tindral {
namespace {

const QByteArray kSessionMarker = "Session";
const QByteArray kSessionHeader = "session-id";
const QByteArray kTrackingHeader = "Tracking-Id";
const QByteArray kVersionHeader = "X-Api-Version";
const QByteArray kAdultHeader = "Show-Adult-Content";
const QByteArray kMarkerOn = "true";

// isNetworkError searches lowercased cause text for these, so entries must be lowercase.
constexpr std::array kNetworkErrorTexts{"timed out", "connection reset", "connection refused",
                                        "network is unreachable"};

// Empty parts are skipped, so /contents/12 gives contents; a URL without a path gives an empty
// string.
QString firstPathSegment(const QUrl &url)
{
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.first();
}

QString bodyText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    // Masking comes before the choice of form, so objects, arrays and plain values all pass
    // through it.
    const QJsonValue masked = redactedJson(value);
    if (masked.isObject())
        return QString::fromUtf8(QJsonDocument(masked.toObject()).toJson(QJsonDocument::Compact));
    if (masked.isArray())
        return QString::fromUtf8(QJsonDocument(masked.toArray()).toJson(QJsonDocument::Compact));
    return masked.toVariant().toString();
}

// A stored value that may become a header: present, non-empty and printable ASCII.
std::optional<QByteArray> headerValue(const std::optional<QString> &stored, const char *what)
{
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const QByteArray bytes = stored->toUtf8();
    if (!isSafeHeaderValue(bytes)) {
        PagoraLog::info(QStringLiteral("The stored %1 is not a valid header value; not sent").arg(QLatin1String(what)));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

void CustomInterceptor::onRequest(HttpRequest &request)
{
    const SessionPreferences *prefs = m_container.find<SessionPreferences>();
    const QString uri = request.url.toString(QUrl::FullyEncoded);

    // Only the exact value true marks a request. Without a usable session the throw comes before
    // any header has been changed.
    if (request.headers.value(kSessionMarker) == kMarkerOn) {
        const std::optional<QByteArray> session = headerValue(prefs ? prefs->getSessionId() : std::nullopt, "session");
        if (!session) {
            const QString text = QLatin1String(kNoSessionMessage) + uri;
            throw HttpRequestError(HttpErrorKind::badCertificate, text, request.method, request.url, std::nullopt, text,
                                   HttpErrorCause::other);
        }
        request.headers.remove(kSessionMarker);
        request.headers.set(kSessionHeader, *session);
    }

    // Only the first segment counts: /contents/12 gets the version header, /v1/contents does not.
    if (firstPathSegment(request.url) == QLatin1String(kVersionedSegment))
        request.headers.set(kVersionHeader, kApiVersion);

    // Marker and real header share one name here. Removing it first means that a missing or
    // refused id sends no header at all instead of the literal true.
    if (request.headers.value(kTrackingHeader) == kMarkerOn) {
        request.headers.remove(kTrackingHeader);
        if (const auto id = headerValue(prefs ? prefs->getUserActId() : std::nullopt, "user-action id"))
            request.headers.set(kTrackingHeader, *id);
    }

    if (request.method == "GET") {
        // An unknown or absent flag reads as allowed, as the preference store reads it.
        const bool adult = prefs ? prefs->getAdultValid() : true;
        request.headers.set(kAdultHeader, adult ? "Y" : "N");
    }

    PagoraLog::debug(
        QStringLiteral("[REQ] [%1] %2").arg(QString::fromLatin1(request.method), redactedUrl(request.url)));
    PagoraLog::debug(QStringLiteral("[HEADERS] %1").arg(redactedHeaders(request.headers)));
    if (PagoraLog::keepsDebug)
        PagoraLog::debug(QStringLiteral("[BODY] %1").arg(redactedBody(request.body)));
}

void CustomInterceptor::onResponse(const HttpRequest &request, const HttpResponse &response)
{
    PagoraLog::debug(
        QStringLiteral("[RES] [%1] %2").arg(QString::fromLatin1(request.method), redactedUrl(request.url)));
    // A reply can be megabytes of annotations: masking and printing it would cost more than reading it.
    if (PagoraLog::keepsDebug)
        PagoraLog::debug(QStringLiteral("[RES] %1").arg(bodyText(response.data)));
}

QCoro::Task<std::optional<HttpResponse>> CustomInterceptor::onError(const HttpRequest &request,
                                                                    const HttpRequestError &error)
{
    const std::optional<HttpResponse> &response = error.response();
    if (PagoraLog::keepsDebug) {
        PagoraLog::debug(QStringLiteral("onError data %1 %2")
                             .arg(response ? bodyText(response->data) : QStringLiteral("null"),
                                  response ? redactedUrl(response->url) : QStringLiteral("null")));
    }

    // Tested before the network check, so a 503 reply marks the service whatever kind of error
    // carries it.
    if (response && response->statusCode == httpstatus::kServiceUnavailable)
        m_container.read<NetworkStateNotifier>().setServiceUnavailable();

    // Network failures stop at a debug line; an expired session is looked for only in the other
    // branch.
    if (isNetworkError(error)) {
        PagoraLog::debug(QStringLiteral("[NETWORK ERROR] %1 - %2").arg(error.cause(), redactedUrl(request.url)));
    } else {
        PagoraLog::info(
            QStringLiteral(
                "\n[HttpRequestError: %1]\n- Error Message: %2\n- Request URI: %3\n- Request Data: %4\n- Error: %5\n")
                .arg(enumName(error.kind()), error.message(), redactedUrl(request.url), redactedBody(request.body),
                     error.cause()));
        if (response && serverErrorCode(response->data) == ServerErrorCode::sessionExpiry) {
            // A request sent with a session other than the member's (a login link's being checked)
            // learns about that session only.
            if (carriesAnotherSession(request))
                PagoraLog::info(QStringLiteral("Session expired: not the stored session; the member's stays"));
            else
                handleSessionExpiry();
        }
    }
    co_return std::nullopt;
}

// Decides in three steps: by kind, then by cause kind, then by searching the cause text. A TLS
// failure returns at the first step, so a socket cause beneath it cannot turn it into a network
// error. For the remaining kinds, a cause such as "Connection refused" matches after lowercasing.
bool CustomInterceptor::isNetworkError(const HttpRequestError &error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError: return true;
    case HttpErrorKind::tlsFailure:
        // The network is up; something on the way answers in place of the service (a proxy
        // that intercepts TLS, a captive portal). "Check your connection" would mislead.
        return false;
    default: break;
    }
    if (error.causeKind() == HttpErrorCause::socket)
        return true;
    const QString cause = error.cause().toLower();
    for (const char *text : kNetworkErrorTexts) {
        if (cause.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

std::optional<ServerErrorCode> CustomInterceptor::serverErrorCode(const QJsonValue &body)
{
    // toObject() on a body that is not an object yields an empty object, so this lookup is
    // harmless ahead of the type checks below.
    const QJsonValue errors = body.toObject().value(QStringLiteral("errors"));
    if (!body.isObject() || !errors.isObject())
        return std::nullopt;
    const QJsonValue value = errors.toObject().value(QStringLiteral("code"));
    // The code read as text and parsed as a whole number: 700 and "700", not 700.5 or "7e2".
    QString text;
    // A JSON 700.5 is held as a double, not a LongLong, so text stays empty and the parse below
    // fails.
    if (value.isString())
        text = value.toString();
    else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
        text = QString::number(value.toInteger());
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok && number == code(ServerErrorCode::sessionExpiry))
        return ServerErrorCode::sessionExpiry;
    return std::nullopt;
}

// Compares with the session stored now, not the one stored at sending time. If the request went
// out with A and the member has since logged in with B, the late expiry of A is ignored. With
// nothing stored, any session sent counts as another; a request without a session header does not,
// so its expiry still leads to the notice.
bool CustomInterceptor::carriesAnotherSession(const HttpRequest &request) const
{
    const std::optional<QByteArray> sent = request.headers.value(kSessionHeader);
    if (!sent || sent->isEmpty())
        return false;
    const auto *prefs = m_container.find<SessionPreferences>();
    const std::optional<QString> stored = prefs ? prefs->getSessionId() : std::nullopt;
    return !stored || *sent != stored->toUtf8();
}

void CustomInterceptor::handleSessionExpiry()
{
    // Logout hangs on the notice's confirmation, so without an overlay neither happens.
    DialogOverlay *overlay = m_container.find<DialogOverlay>();
    if (!overlay) {
        PagoraLog::info(
            QStringLiteral("Session expired, but no dialog overlay is registered: notice and logout skipped"));
        return;
    }
    // The callback may run after this function has returned, so it holds the container's address
    // and not this. The container must outlive the notice; SessionLogout is looked up only on
    // confirmation.
    Container *container = &m_container;
    runDetached(overlay->showDialogOverlay([container] {
        if (SessionLogout *login = container->find<SessionLogout>())
            runDetached(login->logout(true), QStringLiteral("logout after session expiry"));
        else
            PagoraLog::info(QStringLiteral("Session expired, but no login state is registered: logout skipped"));
    }),
                QStringLiteral("showDialogOverlay"));
}

} // namespace tindral
