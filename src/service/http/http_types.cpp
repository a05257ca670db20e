/*
 * Implements header lookup, multipart encoding, body construction and the error type behind the
 * values of the shared HTTP client. The HttpBody factories build a request's body; a form keeps
 * the boundary it drew at construction, so contentType() and encode() agree however often they are
 * called. All header operations share one case-insensitive name comparison. A failure carries its
 * reply, if one arrived, and statusCode() and body() read from it.
 */
#include "service/http/http_types.h"

#include <QUuid>

namespace tindral {
namespace {

// Printable ASCII: from the space to the tilde.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7e;

bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Twelve fixed characters plus 32 random hex digits, 44 in all. The randomness is what keeps a
// field value from containing the boundary, as encode() does not search for it.
QByteArray newBoundary() { return "----tindral-" + QUuid::createUuid().toByteArray(QUuid::Id128); }

// Form field names and values go into quoted headers and lines: keep them from breaking out.
QByteArray quoted(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Backslashes go first, or the ones added before quotes would be doubled: a"b becomes a\"b. CR
    // and LF each become a space, so a name cannot start a new header line.
    bytes.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

} // namespace

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const Entry &entry : m_entries) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    return std::nullopt;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Replacing in place keeps the entry's position and the spelling it was first added with.
    // Entries are added only here, so a name occurs at most once.
    for (Entry &entry : m_entries) {
        if (sameName(entry.first, name)) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&](const Entry &entry) { return sameName(entry.first, name); });
}

bool isSafeHeaderValue(const QByteArray &value)
{
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < kFirstPrintable || u > kLastPrintable)
            return false;
    }
    return true;
}

HttpFormData::HttpFormData()
    : m_boundary(newBoundary())
{
}

HttpFormData::HttpFormData(QList<QPair<QString, QString>> fields)
    : m_fields(std::move(fields))
    , m_boundary(newBoundary())
{
}

QByteArray HttpFormData::contentType() const { return "multipart/form-data; boundary=" + m_boundary; }

QByteArray HttpFormData::encode() const
{
    QByteArray out;
    for (const auto &[name, value] : m_fields) {
        out += "--" + m_boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + quoted(name) + "\"\r\n\r\n";
        out += value.toUtf8() + "\r\n";
    }
    // A form without fields encodes to this closing line alone.
    out += "--" + m_boundary + "--\r\n";
    return out;
}

HttpBody HttpBody::json(const QByteArray &encoded) { return {Kind::bytes, encoded, "application/json", {}}; }

HttpBody HttpBody::text(const QByteArray &text)
{
    // The service reads text bodies as JSON documents.
    return {Kind::bytes, text, "application/json", {}};
}

HttpBody HttpBody::formData(HttpFormData form) { return {Kind::form, {}, {}, std::move(form)}; }

// The base class is built before the members, so message is still intact when it is copied for
// what() and is moved from only afterwards.
HttpRequestError::HttpRequestError(HttpErrorKind kind, QString message, QByteArray method, QUrl url,
                                   std::optional<HttpResponse> response, QString cause, HttpErrorCause causeKind)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(std::move(message))
    , m_method(std::move(method))
    , m_url(std::move(url))
    , m_response(std::move(response))
    , m_cause(std::move(cause))
    , m_causeKind(causeKind)
{
}

std::optional<int> HttpRequestError::statusCode() const
{
    // Status 0 is the default of HttpResponse, so it counts as no status.
    if (!m_response || m_response->statusCode == 0)
        return std::nullopt;
    return m_response->statusCode;
}

QJsonValue HttpRequestError::body() const { return m_response ? m_response->data : QJsonValue(QJsonValue::Undefined); }

QString enumName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpErrorKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpErrorKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpErrorKind::badResponse: return QStringLiteral("badResponse");
    case HttpErrorKind::cancel: return QStringLiteral("cancel");
    case HttpErrorKind::connectionError: return QStringLiteral("connectionError");
    case HttpErrorKind::tlsFailure: return QStringLiteral("tlsFailure");
    case HttpErrorKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

} // namespace tindral
