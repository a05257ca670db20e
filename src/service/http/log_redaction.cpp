/*
 * Turns bodies, URLs and headers into text for logs, masking values by their name and, in JSON,
 * forms and queries, also by an e-mail pattern. isSecretKey() decides for JSON keys, form fields,
 * query items and headers alike; redactedJson() walks nested values and compact() writes the
 * masked result out as text. A name added to the tables below therefore takes effect in every one
 * of these formats.
 */
#include "service/http/log_redaction.h"

#include "service/json/literal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <array>

namespace tindral {
namespace {

// Names are compared lower-case with '-' read as '_'.
// "key": the API key of the link-shortening service travels as a query value.
constexpr std::array kSecretNames{"session", "uuid", "device_uuid", "authorization", "cookie", "set_cookie", "key"};
// Matched anywhere in a name, so access_token is caught by token. The table above needs the whole
// name, because key as a part would also mask keyword.
constexpr std::array kSecretParts{"session_id", "sessionid",    "email",       "password", "passwd", "token",
                                  "auth_code",  "verification", "verify_code", "secret",   "udid"};

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"([^\s@"'<>]+@[^\s@"'<>]+\.[^\s@"'<>]+)"));
    return pattern;
}

QString maskEmails(QString text) { return text.replace(emailPattern(), QLatin1String(kRedacted)); }

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    return json::literal(value);
}

} // namespace

bool isSecretKey(const QString &name)
{
    const QString key = name.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const char *secret : kSecretNames) {
        if (key == QLatin1String(secret))
            return true;
    }
    for (const char *part : kSecretParts) {
        if (key.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

QJsonValue redactedJson(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // A secret key masks its whole value, whatever the type: {"token":{"id":1}} becomes
        // {"token":"***"}. Other values are walked recursively, so secret keys are found at any
        // depth.
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(QLatin1String(kRedacted)) : redactedJson(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(redactedJson(element));
        return array;
    }
    if (value.isString())
        return maskEmails(value.toString());
    return value;
}

QString redactedBody(const HttpBody &body)
{
    // Checked before any parsing, so no content of a marked body gets into the text. A form is
    // encoded only to count its bytes, boundaries included.
    if (body.secret && body.kind != HttpBody::Kind::none) {
        const qsizetype size = body.kind == HttpBody::Kind::form ? body.form.encode().size() : body.bytes.size();
        return QStringLiteral("<%1 bytes, not shown>").arg(size);
    }
    switch (body.kind) {
    case HttpBody::Kind::none: return QStringLiteral("null");
    case HttpBody::Kind::form: {
        QStringList fields;
        for (const auto &[name, value] : body.form.fields())
            fields << name + QStringLiteral(": ") + (isSecretKey(name) ? QLatin1String(kRedacted) : maskEmails(value));
        return QLatin1Char('[') + fields.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case HttpBody::Kind::bytes: break;
    }
    if (body.bytes.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.bytes, &error);
    // Text that does not parse has no keys to mask by, so only its size is given.
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("<%1 bytes of text>").arg(body.bytes.size());
    return compact(redactedJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object())));
}

QString redactedUrl(const QUrl &url)
{
    if (!url.hasQuery())
        return url.toString();
    QUrlQuery query(url);
    // Decoded first, since the e-mail pattern needs a literal @: a%40b.com would otherwise not
    // match.
    QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    for (auto &[key, value] : items) {
        if (isSecretKey(key)) {
            value = QLatin1String(kRedacted);
        } else {
            // A query value may hold a whole JSON report.
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8(), &error);
            value = error.error == QJsonParseError::NoError && !document.isNull() ? compact(
                        redactedJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object())))
                                                                                  : maskEmails(value);
        }
    }
    QUrlQuery masked;
    masked.setQueryItems(items);
    QUrl copy = url;
    copy.setQuery(masked);
    return copy.toString();
}

QString redactedHeaders(const HttpHeaders &headers)
{
    // Entries keep their order, as in {Accept: text/plain, Authorization: ***}.
    QStringList entries;
    for (const auto &[name, value] : headers.entries()) {
        const QString key = QString::fromLatin1(name);
        entries << key + QStringLiteral(": ")
                + (isSecretKey(key) ? QLatin1String(kRedacted) : QString::fromLatin1(value));
    }
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace tindral
