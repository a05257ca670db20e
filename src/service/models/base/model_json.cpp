/*
 * Small helpers that move file types and Y/N flags between a JSON key and an optional through
 * shared conversions, plus a parser that takes a bare value and answers none where the text is no
 * number.
 */
#include "service/models/base/model_json.h"

namespace tindral::json {

std::optional<FileTypeCode> readFileType(const QJsonObject &object, const QString &key)
{
    return fileTypeCodeFromJson(object.value(key));
}

void putFileType(OrderedObject &object, const QString &key, const std::optional<FileTypeCode> &value)
{
    if (value)
        object.insert(key, serviceCode(*value));
}

void putYn(OrderedObject &object, const QString &key, const std::optional<bool> &value)
{
    putValue(object, key, BoolConverter::toJson(value));
}

void putYnOrNull(OrderedObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, BoolConverter::toJson(value));
    else
        object.insert(key, QJsonValue(QJsonValue::Null));
}

std::optional<qint64> wholeNumberFromText(const QJsonValue &value)
{
    if (isIntegerNumber(value))
        return value.toInteger();
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    // Base 10 is fixed, so "0x1F" gives none. So do "" and "9223372036854775808", one past the
    // qint64 range, while " 37 " gives 37.
    const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace tindral::json
