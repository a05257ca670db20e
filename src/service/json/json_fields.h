#pragma once

// Reading and writing rules shared by every service model:
// - an absent key reads like null: the field is none;
// - an integer field takes any JSON number and keeps its integer part;
// - a value of another JSON type fails the whole read with JsonTypeError;
// - writers leave out none entries.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tindral::json {

class JsonTypeError : public std::runtime_error
{
public:
    JsonTypeError(const QString &key, const char *expected, const QJsonValue &actual);
};

// "number", "text", "flag", "list", "object", "null" — for error messages.
[[nodiscard]] const char *typeName(const QJsonValue &value);

[[nodiscard]] inline bool isNone(const QJsonValue &value) { return value.isNull() || value.isUndefined(); }

[[nodiscard]] std::optional<qint64> readInt(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<double> readNumber(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QString> readString(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<bool> readBool(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonObject> readObject(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonArray> readArray(const QJsonObject &object, const QString &key);

// A nested model, read by `reader(const QJsonObject&)`.
template<class Reader>
[[nodiscard]] auto readModel(const QJsonObject &object, const QString &key, Reader reader)
    -> std::optional<decltype(reader(QJsonObject{}))>
{
    const std::optional<QJsonObject> nested = readObject(object, key);
    if (!nested)
        return std::nullopt;
    return reader(*nested);
}

// A list whose elements are read by `reader(const QJsonValue&)`.
template<class Reader>
[[nodiscard]] auto readList(const QJsonObject &object, const QString &key, Reader reader)
    -> std::optional<QList<decltype(reader(QJsonValue{}))>>
{
    const std::optional<QJsonArray> array = readArray(object, key);
    if (!array)
        return std::nullopt;
    QList<decltype(reader(QJsonValue{}))> items;
    items.reserve(array->size());
    for (const QJsonValue &element : *array)
        items.append(reader(element));
    return items;
}

// Element readers for readList.
[[nodiscard]] QString stringElement(const QJsonValue &value);
[[nodiscard]] qint64 intElement(const QJsonValue &value);
[[nodiscard]] QJsonObject objectElement(const QJsonValue &value);

// Writers: none is left out.
void put(QJsonObject &object, const QString &key, const std::optional<qint64> &value);
void put(QJsonObject &object, const QString &key, const std::optional<int> &value);
void put(QJsonObject &object, const QString &key, const std::optional<double> &value);
void put(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void put(QJsonObject &object, const QString &key, const std::optional<bool> &value);
void put(QJsonObject &object, const QString &key, const std::optional<QJsonObject> &value);
// A converter's result: undefined or null is left out.
void putValue(QJsonObject &object, const QString &key, const QJsonValue &value);

template<class T, class Writer>
void putList(QJsonObject &object, const QString &key, const std::optional<QList<T>> &items, Writer writer)
{
    if (!items)
        return;
    QJsonArray array;
    for (const T &item : *items)
        array.append(writer(item));
    object.insert(key, array);
}

// Text form of a number as the service writes decimals: shortest round-trip digits, and a
// whole number keeps one fractional digit (3 -> "3.0", 37.5 -> "37.5").
[[nodiscard]] QString formatDecimal(double value);

// True when the parsed JSON number had no fraction or exponent in its text.
[[nodiscard]] bool isIntegerNumber(const QJsonValue &value);

} // namespace tindral::json
