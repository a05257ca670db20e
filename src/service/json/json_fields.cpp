/*
 * Reads typed fields out of JSON objects and writes them back. The readers keep two cases apart: a
 * missing value gives none, while a value of the wrong type throws a JsonTypeError that names the
 * key. The element functions do the same checks for list entries but have no "none" case. On the
 * way out, the put functions skip an empty optional, so a field without a value does not appear as
 * null.
 */
#include "service/json/json_fields.h"

#include <QVariant>

#include <cmath>

namespace tindral::json {

// Yields, for example: type error at "age": expected number, got text. The three texts are filled
// in by one arg call, so a "%2" inside a key is not taken for a placeholder.
JsonTypeError::JsonTypeError(const QString &key, const char *expected, const QJsonValue &actual)
    : std::runtime_error(QStringLiteral("type error at \"%1\": expected %2, got %3")
                             .arg(key, QLatin1String(expected), QLatin1String(typeName(actual)))
                             .toStdString())
{
}

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "flag";
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "text";
    case QJsonValue::Array: return "list";
    case QJsonValue::Object: return "object";
    case QJsonValue::Undefined: return "absent";
    }
    return "unknown";
}

bool isIntegerNumber(const QJsonValue &value)
{
    // QJsonValue reports the type Double for whole and fractional numbers alike; only the variant
    // shows whether the value is held as a 64-bit integer.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

namespace {
// Cuts towards zero and does not round: 3.9 gives 3 and -3.9 gives -3.
qint64 truncateNumber(const QString &key, const QJsonValue &value)
{
    if (!value.isDouble())
        throw JsonTypeError(key, "number", value);
    // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (isIntegerNumber(value))
        return value.toInteger();
    const double number = value.toDouble();
    // Converting a double outside the range of qint64 is undefined behaviour. The bound lies a
    // little under 2^63, about 9.22e18, and NaN needs the isfinite test because it compares false
    // with any bound.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        throw JsonTypeError(key, "integer-sized number", value);
    return qint64(std::trunc(number));
}
} // namespace

std::optional<qint64> readInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    return truncateNumber(key, value);
}

// Whole numbers pass too and come back as double.
std::optional<double> readNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isDouble())
        throw JsonTypeError(key, "number", value);
    return value.toDouble();
}

// Does not convert: the number 5 throws here, where readAnyAsString would give "5".
std::optional<QString> readString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isString())
        throw JsonTypeError(key, "text", value);
    return value.toString();
}

std::optional<bool> readBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isBool())
        throw JsonTypeError(key, "flag", value);
    return value.toBool();
}

std::optional<QJsonObject> readObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isObject())
        throw JsonTypeError(key, "object", value);
    return value.toObject();
}

std::optional<QJsonArray> readArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isArray())
        throw JsonTypeError(key, "list", value);
    return value.toArray();
}

// An entry has no key, so the error names "[]". A null entry throws; it is not skipped.
QString stringElement(const QJsonValue &value)
{
    if (!value.isString())
        throw JsonTypeError(QStringLiteral("[]"), "text", value);
    return value.toString();
}

// Fractions are cut as in readInt.
qint64 intElement(const QJsonValue &value) { return truncateNumber(QStringLiteral("[]"), value); }

QJsonObject objectElement(const QJsonValue &value)
{
    if (!value.isObject())
        throw JsonTypeError(QStringLiteral("[]"), "object", value);
    return value.toObject();
}

// An empty optional leaves the object untouched, so a value already stored under the key stays; a
// present one replaces it. The other overloads do the same.
void put(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(QJsonObject &object, const QString &key, const std::optional<int> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    // NaN and infinity have no JSON form; QJsonDocument writes them as null.
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void put(QJsonObject &object, const QString &key, const std::optional<QJsonObject> &value)
{
    if (value)
        object.insert(key, *value);
}

void putValue(QJsonObject &object, const QString &key, const QJsonValue &value)
{
    // A JSON null is left out as well, not copied.
    if (!isNone(value))
        object.insert(key, value);
}

QString formatDecimal(double value)
{
    // QString::number would write "nan" and "inf", so these spellings are set by hand.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers keep a decimal place and avoid the exponent: 3 gives "3.0". From 1e21 on the
    // last line takes over and gives "1e+21".
    if (value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    // Uses the fewest digits that read back as the same double, so 0.1 stays "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace tindral::json
