/*
 * Converts between JSON values and C++ types for fields whose form varies. Reading is lenient: a
 * flag or number that can't be understood gives none instead of an exception, unlike the strict
 * readers of json_fields. The field helpers look the key up and hand the value to the matching
 * converter.
 */
#include "service/json/converters.h"

#include "service/json/json_fields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tindral::json {

std::optional<bool> BoolConverter::fromJson(const QJsonValue &value)
{
    // A real JSON flag is accepted beside the two letters, but toJson writes it back as "Y" or
    // "N".
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        if (value.toString() == QLatin1String("Y"))
            return true;
        if (value.toString() == QLatin1String("N"))
            return false;
    }
    return std::nullopt;
}

QJsonValue BoolConverter::toJson(const std::optional<bool> &value)
{
    // Inserting an undefined value into a QJsonObject removes the key, so none leaves the field
    // out instead of writing null.
    if (!value)
        return QJsonValue(QJsonValue::Undefined);
    return QJsonValue(*value ? QStringLiteral("Y") : QStringLiteral("N"));
}

std::optional<double> DoubleConverter::fromJson(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // Drops the sign wherever it stands: "12.5 %" becomes "12.5 ", is trimmed and reads as 12.5. A
    // lone "%" leaves empty text, which fails to parse and gives none.
    text.remove(QLatin1Char('%'));
    text = text.trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QJsonValue DoubleConverter::toJson(const std::optional<double> &value)
{
    if (!value)
        return QJsonValue(QJsonValue::Undefined);
    return QJsonValue(formatDecimal(*value));
}

QString StringConverter::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double:
        // A number held as the integer 5 gives "5"; formatDecimal would make it "5.0".
        return isIntegerNumber(value) ? QString::number(value.toInteger()) : formatDecimal(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    // Null and absent look alike here, which is why readAnyAsString tests for them before
    // converting.
    return QStringLiteral("null");
}

QJsonValue StringConverter::toJson(const std::optional<QString> &value)
{
    if (!value)
        return QJsonValue(QJsonValue::Undefined);
    return QJsonValue(*value);
}

std::optional<bool> readYn(const QJsonObject &object, const QString &key)
{
    return BoolConverter::fromJson(object.value(key));
}

std::optional<double> readLenientDouble(const QJsonObject &object, const QString &key)
{
    return DoubleConverter::fromJson(object.value(key));
}

std::optional<QString> readAnyAsString(const QJsonObject &object, const QString &key)
{
    // A field left null stays none; only a present value goes through the converter.
    if (isNone(object.value(key)))
        return std::nullopt;
    return StringConverter::fromJson(object.value(key));
}

} // namespace tindral::json
