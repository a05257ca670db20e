#pragma once

// The values that travel through the shared HTTP client: requests, responses, the failure type
// and the cancel token.

#include "service/util/cancel_token.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tindral {

class DownloadTarget;

// Header names compare case-insensitively; order is kept as set.
class HttpHeaders
{
public:
    using Entry = QPair<QByteArray, QByteArray>;

    [[nodiscard]] std::optional<QByteArray> value(const QByteArray &name) const;
    [[nodiscard]] bool contains(const QByteArray &name) const { return value(name).has_value(); }
    // Replaces the first entry of that name, or appends one.
    void set(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

// A header value must be printable ASCII: no control characters, so no CR/LF.
[[nodiscard]] bool isSafeHeaderValue(const QByteArray &value);

// Multipart form data of text fields. The boundary is fixed when the form is made, so a
// retried request sends the same body.
class HttpFormData
{
public:
    HttpFormData();
    explicit HttpFormData(QList<QPair<QString, QString>> fields);

    void add(const QString &name, const QString &value) { m_fields.append({name, value}); }
    [[nodiscard]] const QList<QPair<QString, QString>> &fields() const { return m_fields; }
    [[nodiscard]] const QByteArray &boundary() const { return m_boundary; }
    [[nodiscard]] QByteArray contentType() const;
    [[nodiscard]] QByteArray encode() const;

private:
    QList<QPair<QString, QString>> m_fields;
    QByteArray m_boundary;
};

struct HttpBody
{
    enum class Kind { none, bytes, form };
    Kind kind = Kind::none;
    QByteArray bytes; // Kind::bytes
    QByteArray contentType; // Kind::bytes
    HttpFormData form; // Kind::form
    bool secret = false; // a login payload as a whole: logs show only its size

    [[nodiscard]] static HttpBody json(const QByteArray &encoded);
    [[nodiscard]] static HttpBody text(const QByteArray &text);
    [[nodiscard]] static HttpBody formData(HttpFormData form);
};

// How a successful reply body is handed back: JSON replies decoded, or the text as it came.
enum class ResponseType { json, plain };

// Which redirects a request follows.
enum class RedirectRule {
    noDowngrade, // to any host, but never from https to http
    sameOrigin, // only to the same scheme, host and port; any other redirect fails the request
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    HttpBody body;
    ResponseType responseType = ResponseType::json;
    RedirectRule redirects = RedirectRule::noDowngrade;
    std::shared_ptr<CancelToken> cancelToken; // cancelling aborts the transfer and any retry to come
    int attempt = 0; // 0 for the first try; the retry policy counts on from it
    // Set by HttpClient::download: a 2xx body streams into it instead of memory, on every attempt.
    std::shared_ptr<DownloadTarget> downloadTarget;
};

struct HttpResponse
{
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray rawBody;
    // The decoded body: a JSON value for JSON replies, a string for text, undefined when empty.
    QJsonValue data{QJsonValue::Undefined};
    QUrl url; // after redirects
};

// What went wrong with a request.
enum class HttpErrorKind {
    connectionTimeout, // no connection or request sent within the connect time-out
    sendTimeout,
    receiveTimeout, // the server went silent for the transfer time-out
    badCertificate, // the refusal of a marked request without a session (TLS failures are tlsFailure)
    badResponse, // a status outside 2xx
    cancel,
    connectionError, // refused, reset, unreachable, host not found, proxy failure
    tlsFailure, // the TLS handshake failed: an untrusted certificate, or a peer that does not speak TLS
    unknown,
};

// What caused the failure, as far as the retry policy and the logs care.
// `redirect`: a redirect the request's rule refuses, or one too many; asking again would be refused alike.
enum class HttpErrorCause { none, format, socket, tls, http, redirect, other };

// The one failure type of the shared client: carries the request line, the status and the
// decoded body when a reply arrived.
class HttpRequestError : public std::runtime_error
{
public:
    HttpRequestError(HttpErrorKind kind, QString message, QByteArray method, QUrl url,
                     std::optional<HttpResponse> response = std::nullopt, QString cause = {},
                     HttpErrorCause causeKind = HttpErrorCause::none);

    [[nodiscard]] HttpErrorKind kind() const { return m_kind; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QString &cause() const { return m_cause; }
    [[nodiscard]] HttpErrorCause causeKind() const { return m_causeKind; }
    [[nodiscard]] const QByteArray &method() const { return m_method; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const std::optional<HttpResponse> &response() const { return m_response; }
    [[nodiscard]] std::optional<int> statusCode() const;
    // The decoded error body, undefined without a reply.
    [[nodiscard]] QJsonValue body() const;

private:
    HttpErrorKind m_kind;
    QString m_message;
    QByteArray m_method;
    QUrl m_url;
    std::optional<HttpResponse> m_response;
    QString m_cause;
    HttpErrorCause m_causeKind;
};

[[nodiscard]] QString enumName(HttpErrorKind kind);

} // namespace tindral
