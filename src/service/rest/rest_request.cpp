/*
 * Collects the parts of one REST call and turns them into an HttpRequest. The setters store what
 * they are given and return the same object, so calls chain; of several body setters, the last one
 * wins. build() does the checking: it picks the host, fills the path pattern, appends the query,
 * validates the URL and copies the headers, body and options. It is const and leaves the stored
 * parts unchanged, so one description can be built repeatedly.
 */
#include "service/rest/rest_request.h"

#include <QJsonDocument>
#include <QUrl>

namespace tindral {
namespace {

constexpr QByteArrayView kPlaceholder("{}");

} // namespace

QByteArray encodePathSegment(const QString &argument)
{
    if (argument == QLatin1String(".") || argument == QLatin1String(".."))
        throw RestArgumentError("a path argument cannot be \".\" or \"..\"");
    // Everything but the unreserved characters is encoded, so the argument stays one segment.
    return QUrl::toPercentEncoding(argument);
}

QByteArray buildPath(const QByteArray &pattern, const QStringList &arguments)
{
    const QByteArray &text = pattern;
    QByteArray path;
    qsizetype from = 0;
    qsizetype used = 0;
    while (true) {
        const qsizetype at = text.indexOf(kPlaceholder, from);
        if (at < 0)
            break;
        if (used >= arguments.size())
            throw std::logic_error("path pattern has more placeholders than arguments");
        path += text.mid(from, at - from);
        path += encodePathSegment(arguments[used++]);
        // The search resumes behind the placeholder in the pattern, not in the output, so an
        // argument containing "{}" is not filled again. With "/v3/viewer/next/{}/" and "a/b", the
        // result is "/v3/viewer/next/a%2Fb/".
        from = at + kPlaceholder.size();
    }
    // A count mismatch throws plain std::logic_error, which a handler for RestArgumentError does
    // not catch.
    if (used != arguments.size())
        throw std::logic_error("path pattern has fewer placeholders than arguments");
    path += text.mid(from);
    return path;
}

RestRequest::RestRequest(QByteArray method, const char *pattern, const QStringList &arguments)
    : m_method(std::move(method))
    , m_pattern(pattern)
    , m_arguments(arguments)
{
}

RestRequest &RestRequest::host(const QString &host)
{
    m_host = host;
    return *this;
}

RestRequest &RestRequest::query(const QString &key, const QString &value)
{
    m_query.append({key, value});
    return *this;
}

RestRequest &RestRequest::header(const QByteArray &name, const std::optional<QString> &value)
{
    // An absent value adds no entry, and it does not remove an earlier one of the same name.
    if (value)
        m_headers.append({name, *value});
    return *this;
}

RestRequest &RestRequest::json(const QJsonObject &body)
{
    m_body = HttpBody::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    return *this;
}

RestRequest &RestRequest::json(const QJsonArray &body)
{
    m_body = HttpBody::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    return *this;
}

RestRequest &RestRequest::json(const json::OrderedObject &body)
{
    m_body = HttpBody::json(body.toText());
    return *this;
}

RestRequest &RestRequest::json(const QList<json::OrderedObject> &body)
{
    // Joined by hand, since passing the objects through QJsonObject would sort their keys; an
    // empty list gives "[]".
    QByteArray encoded = "[";
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (i > 0)
            encoded += ',';
        encoded += body[i].toText();
    }
    encoded += ']';
    m_body = HttpBody::json(encoded);
    return *this;
}

RestRequest &RestRequest::text(const QString &body)
{
    m_body = HttpBody::text(body.toUtf8());
    return *this;
}

RestRequest &RestRequest::form(const HttpFormData &body)
{
    m_body = HttpBody::formData(body);
    return *this;
}

RestRequest &RestRequest::secretBody()
{
    m_secretBody = true;
    return *this;
}

RestRequest &RestRequest::plainText()
{
    m_responseType = ResponseType::plain;
    return *this;
}

RestRequest &RestRequest::cancelToken(std::shared_ptr<CancelToken> token)
{
    m_cancelToken = std::move(token);
    return *this;
}

HttpRequest RestRequest::build(const QString &baseUrl) const
{
    // A host that was set wins even when it is empty, so that case throws instead of falling back
    // to baseUrl.
    const QString base = m_host.value_or(baseUrl);
    if (base.isEmpty())
        throw RestArgumentError("no host to send the request to");

    QByteArray encoded = base.toUtf8() + buildPath(m_pattern, m_arguments);
    if (!m_query.isEmpty()) {
        QByteArrayList entries;
        // Encoding both sides keeps "&" and "=" inside a value from splitting the entry: "a&b"
        // becomes "a%26b".
        for (const auto &[key, value] : m_query)
            entries << QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        encoded += '?' + entries.join('&');
    }
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw RestArgumentError("not a valid request URL: " + url.errorString().toStdString());

    HttpRequest request;
    request.method = m_method;
    request.url = url;
    for (const auto &[name, value] : m_headers) {
        const QByteArray bytes = value.toUtf8();
        if (!isSafeHeaderValue(bytes))
            throw RestArgumentError("the value of header " + name.toStdString() + " is not printable ASCII");
        request.headers.set(name, bytes);
    }
    request.body = m_body;
    // Set after the body is assigned, since that assignment replaces the whole object, including
    // its flag.
    request.body.secret = m_secretBody;
    request.responseType = m_responseType;
    request.cancelToken = m_cancelToken;
    return request;
}

} // namespace tindral
