/*
 * Turns loosely typed JSON from the reader page into checked C++ values. Bodies become objects or
 * text, and members become text or whole numbers. The readers of objects and members throw
 * RejectedMessage on a wrong kind, while wholeOf and wholeNumber return none and leave the
 * decision to their caller.
 */
#include "viewer/listener/reader_message_body.h"

#include "service/json/literal.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

// Whole numbers beyond this lose digits in a double; the page never sends such values.
constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53

// Gives 3 for 3.0 and none for 3.5; 2^53 itself still passes.
std::optional<qint64> wholeOf(double number)
{
    // The range test also guards the cast below, as converting a double outside the range of
    // qint64 is undefined behaviour.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > kLargestExactWhole)
        return std::nullopt;
    return qint64(number);
}

} // namespace

bool hasBody(const QJsonValue &body)
{
    // Other values count as a body, even false, 0 and an empty object.
    if (body.isNull() || body.isUndefined())
        return false;
    return !(body.isString() && body.toString().isEmpty());
}

QJsonObject objectBody(const QJsonValue &body)
{
    if (body.isObject())
        return body.toObject();
    if (!body.isString())
        throw RejectedMessage(u"the body is not an object"_s);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toString().toUtf8(), &error);
    // Text such as "[1]" parses without error, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw RejectedMessage(u"the body is not the JSON text of an object"_s);
    return document.object();
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (const std::optional<qint64> whole = wholeOf(number))
            return QString::number(*whole);
        // max_digits10 is 17 for a double, so this prints 15 significant digits: 0.1 gives "0.1",
        // where 17 digits would show 0.10000000000000001.
        return QString::number(number, 'g', std::numeric_limits<double>::max_digits10 - 2);
    }
    case QJsonValue::Bool: return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Null:
    case QJsonValue::Undefined: return u"null"_s;
    case QJsonValue::Array:
    case QJsonValue::Object: return json::literal(value);
    }
    return {};
}

QString bodyText(const QJsonValue &body) { return body.isString() ? body.toString() : valueText(body); }

std::optional<QString> textMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw RejectedMessage(u"\""_s + key + u"\" is not text"_s);
    return value.toString();
}

std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Text is refused even when it reads as a number; wholeNumber is the reader that accepts "5".
    const std::optional<qint64> whole = value.isDouble() ? wholeOf(value.toDouble()) : std::nullopt;
    if (!whole)
        throw RejectedMessage(u"\""_s + key + u"\" is not a whole number"_s);
    return whole;
}

qint64 flooredMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > kLargestExactWhole)
        throw RejectedMessage(u"\""_s + key + u"\" is not a number"_s);
    // Floors towards minus infinity, so -1.5 becomes -2, where a bare cast would give -1.
    return qint64(std::floor(value.toDouble()));
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return wholeOf(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        // Text such as " 42 " gives 42, but "4.0" gives none. The 2^53 limit does not apply here,
        // because no double is involved.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace tindral::viewer
