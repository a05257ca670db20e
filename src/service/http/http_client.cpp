#include "service/http/http_client.h"

#include "service/http/http_status.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace tindral {
namespace {

Q_LOGGING_CATEGORY(lcHttp, "tindral.http")

const QByteArray kContentType = "Content-Type";
const QString kCancelledMessage = QStringLiteral("The request was cancelled");
// Matched by the chain's network-error test: keep the wording.
const QString kTimedOutCause = QStringLiteral("timed out");
const QByteArray kAcceptEncoding = "Accept-Encoding";
// A download stores the bytes as served, and its progress counts the declared length.
const QByteArray kNoContentCoding = "identity";
// How much of a download Qt holds before it stops reading the socket; drained on every readyRead.
constexpr qint64 kDownloadReadBufferBytes = qint64{1024} * 1024;
// Room above the reply body limit in Qt's read buffer: more than one read of the socket.
constexpr qint64 kReplyLimitSlackBytes = qint64{1024} * 1024;

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A request as Qt sends it.
struct Outgoing
{
    QNetworkRequest request;
    QByteArray method;
    QByteArray payload;
    bool sendsBody = false;
};

// What the wait for the reply saw.
struct Progress
{
    bool sent = false; // on the wire: the transfer time-out applies from here on
    bool timedOut = false;
    bool cancelled = false;
    QStringList certificateErrors; // kept for the log only; they are never ignored
};

// The finished reply, read but not yet judged.
struct Arrival
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    std::optional<HttpResponse> response; // when an HTTP status arrived
    std::optional<QString> formatError; // a JSON reply that does not parse
    std::optional<QString> writeError; // a download's part file could not be written
    bool tooLarge = false; // a reply that is not a download passed the body limit
};

HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError: return HttpErrorKind::tlsFailure;
    case QNetworkReply::TimeoutError: return HttpErrorKind::connectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return HttpErrorKind::connectionError;
    default: return HttpErrorKind::unknown;
    }
}

// Errors below the HTTP layer (the socket, the proxy): Qt numbers them before the content errors.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

HttpHeaders headersOf(const QNetworkReply &reply)
{
    HttpHeaders headers;
    for (const auto &[name, value] : reply.rawHeaderPairs())
        headers.set(name, value);
    return headers;
}

// Any JSON text, scalars included (QJsonDocument alone takes only objects and arrays).
std::optional<QJsonValue> parseJsonValue(const QByteArray &text, QJsonParseError &parseError)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

bool isCancelled(const HttpRequest &request) { return request.cancelToken && request.cancelToken->isCancelled(); }

HttpRequestError failure(const HttpRequest &request, HttpErrorKind kind, const QString &message,
                         std::optional<HttpResponse> response = std::nullopt, const QString &cause = {},
                         HttpErrorCause causeKind = HttpErrorCause::none)
{
    return HttpRequestError(kind, message, request.method, request.url, std::move(response), cause, causeKind);
}

void attachBody(Outgoing &outgoing, const HttpRequest &request)
{
    switch (request.body.kind) {
    case HttpBody::Kind::none: break;
    case HttpBody::Kind::bytes:
        outgoing.payload = request.body.bytes;
        if (!request.headers.contains(kContentType))
            outgoing.request.setRawHeader(kContentType, request.body.contentType);
        break;
    case HttpBody::Kind::form:
        outgoing.payload = request.body.form.encode();
        outgoing.request.setRawHeader(kContentType, request.body.form.contentType());
        break;
    }
    // A POST, PUT or PATCH without a body still says so (Content-Length: 0); servers may
    // otherwise wait for a body that never comes.
    outgoing.sendsBody = request.body.kind != HttpBody::Kind::none || request.method == "POST"
        || request.method == "PUT" || request.method == "PATCH";
}

// The Qt request with its headers and encoded body. A header name or value that is not
// printable ASCII is refused: nothing is sent.
Outgoing build(const HttpRequest &request, int maxRedirects)
{
    Outgoing outgoing{QNetworkRequest(request.url), request.method};
    outgoing.request.setMaximumRedirectsAllowed(maxRedirects);
    if (request.redirects == RedirectRule::sameOrigin)
        outgoing.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                      QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : request.headers.entries()) {
        if (!isSafeHeaderValue(value) || !isSafeHeaderValue(name))
            throw failure(
                request, HttpErrorKind::unknown,
                QStringLiteral("Refused to send the header %1: not printable ASCII").arg(QString::fromLatin1(name)));
        outgoing.request.setRawHeader(name, value);
    }
    attachBody(outgoing, request);
    return outgoing;
}

// Hands the request to Qt; the reply is deleted from the event loop once the transfer is done.
ReplyHandle send(QNetworkAccessManager &manager, const Outgoing &outgoing)
{
    return ReplyHandle(outgoing.sendsBody
                           ? manager.sendCustomRequest(outgoing.request, outgoing.method, outgoing.payload)
                           : manager.sendCustomRequest(outgoing.request, outgoing.method));
}

// Follows one reply until it finishes. Every sign of progress re-arms the time-out (the connect
// time-out until the request is on the wire, the transfer time-out after); running out of time
// or a cancel aborts the reply.
class TransferWatch final
{
public:
    TransferWatch(QNetworkReply &reply, const CancelToken *token, const HttpClientSettings &settings)
        : m_reply(reply)
        , m_settings(settings)
    {
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, &m_context, [this] {
            m_seen.timedOut = true;
            abortSoon();
        });
        QObject::connect(&reply, &QNetworkReply::requestSent, &m_context, [this] {
            m_seen.sent = true;
            rearm();
        });
        const auto rearmOnProgress = [this] { rearm(); };
        QObject::connect(&reply, &QNetworkReply::uploadProgress, &m_context, rearmOnProgress);
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &m_context, rearmOnProgress);
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &m_context, rearmOnProgress);
        QObject::connect(&reply, &QNetworkReply::sslErrors, &m_context, [this](const QList<QSslError> &errors) {
            for (const QSslError &sslError : errors)
                m_seen.certificateErrors << sslError.errorString();
        });
        if (token) {
            QObject::connect(token, &CancelToken::cancelled, &m_context, [this] {
                m_seen.cancelled = true;
                abortSoon();
            });
        }
        rearm();
    }
    TransferWatch(const TransferWatch &) = delete;
    TransferWatch &operator=(const TransferWatch &) = delete;

    [[nodiscard]] Progress finish()
    {
        m_watchdog.stop();
        return m_seen;
    }

private:
    void rearm() { m_watchdog.start(m_seen.sent ? m_settings.transferTimeout : m_settings.connectTimeout); }
    // From the event loop, not from inside the timer's or token's signal: the abort resumes the
    // waiting coroutine, which then destroys this watch and its connections.
    void abortSoon() { QMetaObject::invokeMethod(&m_reply, &QNetworkReply::abort, Qt::QueuedConnection); }

    QNetworkReply &m_reply;
    const HttpClientSettings &m_settings;
    Progress m_seen;
    // Every connection above dies with it, before the coroutine frame does.
    QObject m_context;
    QTimer m_watchdog;
};

// Reads a download's reply as it arrives: a 2xx body goes into the download target, any other
// body into a capped buffer for the error, the rest of it read and dropped. Other requests keep
// their body in the reply, up to `maxReplyBytes`: past that (or when the declared length says so)
// the reply is aborted, since a captive portal or a broken proxy may send without end.
class BodyStream final
{
public:
    BodyStream(QNetworkReply &reply, DownloadTarget *target, qint64 maxReplyBytes)
        : m_reply(reply)
        , m_target(target)
        , m_maxReplyBytes(maxReplyBytes)
    {
        if (!m_target) {
            // Qt stops reading the socket short of this much unread: memory holds no more. It
            // stops a read's length short of it, so the slack lets a longer body pass the limit.
            m_reply.setReadBufferSize(m_maxReplyBytes + kReplyLimitSlackBytes);
            QObject::connect(&reply, &QNetworkReply::metaDataChanged, &m_context, [this] {
                const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid())
                    limitReply(length.toLongLong());
            });
            QObject::connect(&reply, &QNetworkReply::readyRead, &m_context,
                             [this] { limitReply(m_reply.bytesAvailable()); });
            return;
        }
        m_reply.setReadBufferSize(kDownloadReadBufferBytes);
        QObject::connect(&reply, &QNetworkReply::readyRead, &m_context, [this] { pull(); });
    }
    BodyStream(const BodyStream &) = delete;
    BodyStream &operator=(const BodyStream &) = delete;

    [[nodiscard]] bool isStreaming() const { return m_target != nullptr; }
    [[nodiscard]] bool isTooLarge() const { return m_tooLarge; }

    // After the reply finished: takes what is left. A complete 2xx reply without a body still
    // makes its (empty) file.
    void finish()
    {
        if (!m_target || m_reply.error() != QNetworkReply::NoError)
            return;
        pull();
        if (!m_writeError && !m_started && httpstatus::isSuccess(status()))
            start();
    }

    // Qt finishes a reply whose connection closed early as if it were complete: a body shorter
    // (or longer) than its declared length is a dropped connection.
    [[nodiscard]] std::optional<QString> brokenOff() const
    {
        if (!m_started || m_writeError || m_reply.error() != QNetworkReply::NoError || m_declaredLength < 0
            || m_target->received() == m_declaredLength)
            return std::nullopt;
        return QStringLiteral("The connection closed after %1 of %2 bytes")
            .arg(m_target->received())
            .arg(m_declaredLength);
    }

    [[nodiscard]] const std::optional<QString> &writeError() const { return m_writeError; }
    [[nodiscard]] const QByteArray &errorBody() const { return m_errorBody; }

private:
    [[nodiscard]] int status() const { return m_reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void pull()
    {
        if (m_writeError)
            return;
        if (!httpstatus::isSuccess(status())) {
            const qint64 room = HttpClient::kMaxDownloadErrorBodyBytes - m_errorBody.size();
            if (room > 0)
                m_errorBody += m_reply.read(room);
            m_reply.skip(m_reply.bytesAvailable());
            return;
        }
        if (!m_started && !start())
            return;
        while (m_reply.bytesAvailable() > 0) {
            if (!m_target->append(m_reply.read(kDownloadReadBufferBytes))) {
                stop();
                return;
            }
        }
    }

    bool start()
    {
        const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
        m_declaredLength = length.isValid() ? length.toLongLong() : -1;
        m_started = true;
        if (m_target->restart(m_declaredLength))
            return true;
        stop();
        return false;
    }

    // From the event loop, as the watch aborts: aborting here would resume the waiting coroutine
    // inside this call.
    void stop()
    {
        m_writeError = m_target->errorString();
        QMetaObject::invokeMethod(&m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void limitReply(qint64 bytes)
    {
        if (m_tooLarge || bytes <= m_maxReplyBytes)
            return;
        m_tooLarge = true;
        QMetaObject::invokeMethod(&m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply &m_reply;
    DownloadTarget *m_target;
    qint64 m_maxReplyBytes;
    bool m_tooLarge = false;
    bool m_started = false;
    qint64 m_declaredLength = -1;
    std::optional<QString> m_writeError;
    QByteArray m_errorBody;
    QObject m_context;
};

// Waits for the reply to finish under the watch.
QCoro::Task<Progress> progress(QNetworkReply &reply, const CancelToken *token, const HttpClientSettings &settings)
{
    TransferWatch watch(reply, token, settings);
    if (!reply.isFinished()) {
        QNetworkReply *pending = &reply;
        co_await pending;
    }
    co_return watch.finish();
}

// Decodes the body as the request asked: a JSON reply as JSON, anything else as text. Returns
// the parse error of a JSON reply that does not parse; an error page in the wrong format is
// still an error reply and is kept as text.
std::optional<QString> decodeBody(HttpResponse &response, ResponseType type)
{
    if (response.rawBody.isEmpty())
        return std::nullopt;
    const bool asJson
        = type == ResponseType::json && isJsonContentType(response.headers.value(kContentType).value_or(QByteArray()));
    if (!asJson) {
        response.data = QString::fromUtf8(response.rawBody);
        return std::nullopt;
    }
    QJsonParseError parseError;
    if (const std::optional<QJsonValue> value = parseJsonValue(response.rawBody, parseError)) {
        response.data = *value;
        return std::nullopt;
    }
    if (!httpstatus::isSuccess(response.statusCode))
        response.data = QString::fromUtf8(response.rawBody);
    return parseError.errorString();
}

// The status, headers and decoded body when an HTTP reply arrived; the failure in any case. A
// download's body is in its file: only an error body is kept.
Arrival read(QNetworkReply &reply, ResponseType type, BodyStream &stream)
{
    stream.finish();
    Arrival arrival{reply.error(), reply.errorString()};
    if (stream.isTooLarge()) {
        arrival.tooLarge = true;
        return arrival;
    }
    if (const std::optional<QString> brokenOff = stream.brokenOff())
        arrival = {QNetworkReply::RemoteHostClosedError, *brokenOff};
    arrival.writeError = stream.writeError();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return arrival;
    HttpResponse response;
    response.statusCode = status.toInt();
    response.headers = headersOf(reply);
    response.rawBody = stream.isStreaming() ? stream.errorBody() : reply.readAll();
    response.url = reply.url();
    arrival.formatError = decodeBody(response, type);
    arrival.response = std::move(response);
    return arrival;
}

void throwIfAborted(const HttpRequest &request, const Progress &progress, const HttpClientSettings &settings)
{
    if (progress.cancelled)
        throw failure(request, HttpErrorKind::cancel, kCancelledMessage);
    if (!progress.timedOut)
        return;
    const auto limit = progress.sent ? settings.transferTimeout : settings.connectTimeout;
    throw failure(request, progress.sent ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout,
                  QStringLiteral("The request timed out after %1 ms").arg(limit.count()), std::nullopt, kTimedOutCause,
                  HttpErrorCause::socket);
}

// Not an offline network: names the host and what was wrong with it. Only the scheme and
// authority are logged; paths and queries may carry ids.
void warnTlsFailure(const QUrl &url, const QString &errorString, const QStringList &certificateErrors)
{
    const QString origin
        = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    const QString certificate = certificateErrors.isEmpty()
        ? QString()
        : QStringLiteral(" (certificate: %1)").arg(certificateErrors.join(QStringLiteral("; ")));
    qCWarning(lcHttp).noquote()
        << QStringLiteral("TLS handshake with %1 failed: %2%3").arg(origin, errorString, certificate);
}

void throwIfNoHttpReply(const HttpRequest &request, const Progress &progress, const Arrival &arrival)
{
    if (arrival.error == QNetworkReply::SslHandshakeFailedError) {
        warnTlsFailure(request.url, arrival.errorString, progress.certificateErrors);
        throw failure(request, HttpErrorKind::tlsFailure, arrival.errorString, std::nullopt, arrival.errorString,
                      HttpErrorCause::tls);
    }
    if (arrival.error == QNetworkReply::InsecureRedirectError || arrival.error == QNetworkReply::TooManyRedirectsError)
        throw failure(request, kindOf(arrival.error), arrival.errorString, std::nullopt, arrival.errorString,
                      HttpErrorCause::redirect);
    const bool socketLevel = isTransportError(arrival.error);
    if (!arrival.response || socketLevel) {
        throw failure(request, kindOf(arrival.error), arrival.errorString, std::nullopt, arrival.errorString,
                      socketLevel ? HttpErrorCause::socket : HttpErrorCause::other);
    }
}

// Judges the finished transfer, first match wins: cancelled, timed out, a reply past the body
// limit, a download's file not written, a failed TLS handshake, no HTTP reply, a status outside
// 2xx, a 2xx JSON reply that does not parse. Anything else is the response.
HttpResponse classify(const HttpRequest &request, const Progress &progress, Arrival arrival,
                      const HttpClientSettings &settings)
{
    throwIfAborted(request, progress, settings);
    // Unreadable as a reply, as one that does not parse: fetching it again would only repeat it.
    if (arrival.tooLarge) {
        const QString what = QStringLiteral("The reply is longer than %1 bytes").arg(settings.maxReplyBytes);
        throw failure(request, HttpErrorKind::unknown, what, std::nullopt, what, HttpErrorCause::format);
    }
    if (arrival.writeError)
        throw failure(request, HttpErrorKind::unknown, *arrival.writeError, std::nullopt, *arrival.writeError,
                      HttpErrorCause::other);
    throwIfNoHttpReply(request, progress, arrival);
    HttpResponse &response = *arrival.response;
    const int status = response.statusCode;
    if (!httpstatus::isSuccess(status)) {
        throw failure(request, HttpErrorKind::badResponse,
                      QStringLiteral("The server answered with status %1").arg(status), response,
                      QStringLiteral("status %1").arg(status), HttpErrorCause::http);
    }
    if (arrival.formatError) {
        throw failure(request, HttpErrorKind::unknown, QStringLiteral("The reply is not valid JSON"), response,
                      *arrival.formatError, HttpErrorCause::format);
    }
    return std::move(response);
}

} // namespace

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onError(const HttpRequest &, const HttpRequestError &)
{
    co_return std::nullopt;
}

bool isJsonContentType(const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

HttpClient::HttpClient(HttpClientSettings settings)
    : m_settings(std::move(settings))
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient()
{
    // The last holder of a client can be a request's coroutine that ends inside a signal of one
    // of the manager's replies (an abort emits finished): deleting the manager there would delete
    // that reply under its own running call. The manager goes from the event loop instead, held
    // by the application meanwhile so that it is still freed when no loop runs again.
    QNetworkAccessManager *manager = m_manager.release();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && manager->thread() == app->thread()) {
        manager->setParent(app);
        manager->deleteLater();
    } else {
        delete manager;
    }
}

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

void HttpClient::setProxy(const QNetworkProxy &proxy) { m_manager->setProxy(proxy); }

QNetworkProxy HttpClient::proxy() const { return m_manager->proxy(); }

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    // Keeps the manager and the chain alive while this request is in flight.
    const std::shared_ptr<HttpClient> self = shared_from_this();

    if (m_closed)
        throw failure(request, HttpErrorKind::cancel, kCancelledMessage);
    for (const auto &interceptor : m_interceptors)
        interceptor->onRequest(request);

    std::optional<HttpRequestError> failure;
    try {
        HttpResponse response = co_await transfer(request);
        for (const auto &interceptor : m_interceptors) {
            if (m_closed)
                break;
            interceptor->onResponse(request, response);
        }
        co_return response;
    } catch (const HttpRequestError &error) {
        failure = error;
    }

    for (const auto &interceptor : m_interceptors) {
        if (m_closed)
            break;
        std::optional<HttpResponse> resolved;
        try {
            resolved = co_await interceptor->onError(request, *failure);
        } catch (const HttpRequestError &error) {
            failure = error;
            continue;
        }
        if (resolved)
            co_return std::move(*resolved);
    }
    throw *failure;
}

// One attempt on the wire: build, send, progress, read, classify.
QCoro::Task<HttpResponse> HttpClient::transfer(const HttpRequest &request)
{
    if (isCancelled(request))
        throw failure(request, HttpErrorKind::cancel, kCancelledMessage);
    const Outgoing outgoing = build(request, m_settings.maxRedirects);
    const ReplyHandle reply = send(*m_manager, outgoing);
    BodyStream stream(*reply, request.downloadTarget.get(), m_settings.maxReplyBytes);
    QCoro::Task<Progress> watching = progress(*reply, request.cancelToken.get(), m_settings);
    const Progress seen = co_await std::move(watching);
    co_return classify(request, seen, read(*reply, request.responseType, stream), m_settings);
}

QCoro::Task<HttpResponse> HttpClient::download(HttpRequest request, QString destination, DownloadProgress progress)
{
    // Only the scheme is named: the address may carry a signature.
    if (!isWebUrl(request.url)) {
        throw failure(request, HttpErrorKind::unknown,
                      QStringLiteral("Refused to download a \"%1\" address: only http and https are fetched")
                          .arg(request.url.scheme()),
                      std::nullopt, {}, HttpErrorCause::other);
    }
    if (!QFileInfo(destination).absoluteDir().exists()) {
        throw failure(request, HttpErrorKind::unknown,
                      QStringLiteral("The folder of %1 does not exist").arg(destination), std::nullopt, {},
                      HttpErrorCause::other);
    }
    const auto target = std::make_shared<DownloadTarget>(std::move(destination), std::move(progress));
    request.downloadTarget = target;
    if (!request.headers.contains(kAcceptEncoding))
        request.headers.set(kAcceptEncoding, kNoContentCoding);
    const HttpRequest sent = request;

    std::optional<HttpRequestError> failed;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> fetching = fetch(std::move(request));
        response = co_await std::move(fetching);
    } catch (const HttpRequestError &error) {
        failed = error;
    }
    // A cancel wins over whatever ended the transfer (a failure the retry then dropped, or a
    // reply that completed as the cancel came): the caller asked for nothing to be stored.
    if (isCancelled(sent) && (!failed || failed->kind() != HttpErrorKind::cancel))
        failed = failure(sent, HttpErrorKind::cancel, kCancelledMessage);
    if (!failed && !target->commit()) {
        failed = failure(sent, HttpErrorKind::unknown, target->errorString(), std::nullopt, target->errorString(),
                         HttpErrorCause::other);
    }
    if (failed) {
        target->discard();
        throw *failed;
    }
    co_return response;
}

} // namespace tindral
