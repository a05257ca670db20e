#include "service/http/http_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tindral {
namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return HttpErrorKind::connectionTimeout;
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
    case QNetworkReply::UnknownProxyError:
        return HttpErrorKind::connectionError;
    default:
        return HttpErrorKind::unknown;
    }
}

// Errors below the HTTP layer (the socket, the proxy): Qt numbers them under 200.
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

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

void HttpClient::setProxy(const QNetworkProxy &proxy)
{
    m_manager->setProxy(proxy);
}

QNetworkProxy HttpClient::proxy() const
{
    return m_manager->proxy();
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    // Keeps the manager and the chain alive while this request is in flight.
    const std::shared_ptr<HttpClient> self = shared_from_this();

    for (const auto &interceptor : m_interceptors)
        interceptor->onRequest(request);

    std::optional<HttpRequestError> failure;
    try {
        HttpResponse response = co_await transfer(request);
        for (const auto &interceptor : m_interceptors)
            interceptor->onResponse(request, response);
        co_return response;
    } catch (const HttpRequestError &error) {
        failure = error;
    }

    for (const auto &interceptor : m_interceptors) {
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

QCoro::Task<HttpResponse> HttpClient::transfer(const HttpRequest &request)
{
    const auto fail = [&](HttpErrorKind kind, const QString &message, std::optional<HttpResponse> response = std::nullopt,
                          const QString &cause = {}, HttpErrorCause causeKind = HttpErrorCause::none) {
        return HttpRequestError(kind, message, request.method, request.url, std::move(response), cause, causeKind);
    };

    if (request.cancelToken && request.cancelToken->isCancelled())
        throw fail(HttpErrorKind::cancel, QStringLiteral("The request was cancelled"));

    QNetworkRequest networkRequest(request.url);
    networkRequest.setMaximumRedirectsAllowed(m_settings.maxRedirects);
    for (const auto &[name, value] : request.headers.entries()) {
        if (!isSafeHeaderValue(value) || !isSafeHeaderValue(name))
            throw fail(HttpErrorKind::unknown, QStringLiteral("Refused to send the header %1: not printable ASCII").arg(QString::fromLatin1(name)));
        networkRequest.setRawHeader(name, value);
    }

    QByteArray payload;
    switch (request.body.kind) {
    case HttpBody::Kind::none:
        break;
    case HttpBody::Kind::bytes:
        payload = request.body.bytes;
        if (!request.headers.contains("Content-Type"))
            networkRequest.setRawHeader("Content-Type", request.body.contentType);
        break;
    case HttpBody::Kind::form:
        payload = request.body.form.encode();
        networkRequest.setRawHeader("Content-Type", request.body.form.contentType());
        break;
    }

    // A POST, PUT or PATCH without a body still says so (Content-Length: 0); servers may
    // otherwise wait for a body that never comes.
    const bool sendsBody = request.body.kind != HttpBody::Kind::none || request.method == "POST"
                           || request.method == "PUT" || request.method == "PATCH";
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        sendsBody ? m_manager->sendCustomRequest(networkRequest, request.method, payload)
                  : m_manager->sendCustomRequest(networkRequest, request.method));

    // Every connection below dies with this context, before the coroutine frame does.
    QObject context;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool sent = false;
    bool timedOut = false;
    bool cancelled = false;
    const auto rearm = [&] { watchdog.start(sent ? m_settings.transferTimeout : m_settings.connectTimeout); };
    // Aborted from the event loop, not from inside the timer's or token's signal: the abort
    // resumes this coroutine, which then destroys the timer and the connections.
    const auto abortSoon = [&] { QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection); };
    QObject::connect(&watchdog, &QTimer::timeout, &context, [&] {
        timedOut = true;
        abortSoon();
    });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &context, [&] {
        sent = true;
        rearm();
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, rearm);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &context, rearm);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, rearm);
    if (request.cancelToken) {
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, &context, [&] {
            cancelled = true;
            abortSoon();
        });
    }
    rearm();

    if (!reply->isFinished())
        co_await reply.get();
    watchdog.stop();

    if (cancelled)
        throw fail(HttpErrorKind::cancel, QStringLiteral("The request was cancelled"));
    if (timedOut) {
        const auto limit = sent ? m_settings.transferTimeout : m_settings.connectTimeout;
        throw fail(sent ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout,
                   QStringLiteral("The request timed out after %1 ms").arg(limit.count()),
                   std::nullopt, QStringLiteral("timed out"), HttpErrorCause::socket);
    }

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(error)) {
        const bool socketLevel = isTransportError(error);
        throw fail(kindOf(error), reply->errorString(), std::nullopt, reply->errorString(),
                   socketLevel ? HttpErrorCause::socket : HttpErrorCause::other);
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    response.headers = headersOf(*reply);
    response.rawBody = reply->readAll();
    response.url = reply->url();
    const bool success = response.statusCode >= 200 && response.statusCode < 300;

    if (!response.rawBody.isEmpty()) {
        const bool asJson = request.responseType == ResponseType::json
                            && isJsonContentType(response.headers.value("Content-Type").value_or(QByteArray()));
        if (asJson) {
            QJsonParseError parseError;
            const std::optional<QJsonValue> value = parseJsonValue(response.rawBody, parseError);
            if (value) {
                response.data = *value;
            } else if (success) {
                throw fail(HttpErrorKind::unknown, QStringLiteral("The reply is not valid JSON"), response,
                           parseError.errorString(), HttpErrorCause::format);
            } else {
                // An error page in the wrong format is still an error reply, not a format failure.
                response.data = QString::fromUtf8(response.rawBody);
            }
        } else {
            response.data = QString::fromUtf8(response.rawBody);
        }
    }

    if (!success) {
        throw fail(HttpErrorKind::badResponse, QStringLiteral("The server answered with status %1").arg(response.statusCode),
                   response, QStringLiteral("status %1").arg(response.statusCode), HttpErrorCause::http);
    }
    co_return response;
}

} // namespace tindral
