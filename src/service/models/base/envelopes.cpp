/*
 * Maps the two non-template envelopes to and from JSON through the shared field helpers. A none
 * field is left out on writing and an absent key reads as none, so a written model reads back
 * equal.
 */
#include "service/models/base/envelopes.h"

namespace tindral {

BaseMessageModel BaseMessageModel::fromJson(const QJsonObject &json)
{
    BaseMessageModel model;
    model.code = json::readString(json, QStringLiteral("code"));
    model.resultCode = json::readString(json, QStringLiteral("result_code"));
    model.message = json::readString(json, QStringLiteral("message"));
    model.books = json::readList(json, QStringLiteral("books"), json::stringElement);
    return model;
}

QJsonObject BaseMessageModel::toJson() const
{
    QJsonObject json;
    json::put(json, QStringLiteral("code"), code);
    json::put(json, QStringLiteral("result_code"), resultCode);
    json::put(json, QStringLiteral("message"), message);
    json::putList(json, QStringLiteral("books"), books, [](const QString &id) { return QJsonValue(id); });
    return json;
}

// The code is a number here but text in BaseMessageModel; a text code in this object throws
// JsonTypeError.
Errors Errors::fromJson(const QJsonObject &json)
{
    Errors model;
    model.code = json::readInt(json, QStringLiteral("code"));
    model.message = json::readString(json, QStringLiteral("message"));
    return model;
}

QJsonObject Errors::toJson() const
{
    QJsonObject json;
    json::put(json, QStringLiteral("code"), code);
    json::put(json, QStringLiteral("message"), message);
    return json;
}

} // namespace tindral
