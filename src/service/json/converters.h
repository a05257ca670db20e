#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tindral::json {

// "Y"/"N" flags. Anything else (lower case, numbers, other texts) reads as none.
struct BoolConverter
{
    [[nodiscard]] static std::optional<bool> fromJson(const QJsonValue &value);
    [[nodiscard]] static QJsonValue toJson(const std::optional<bool> &value);
};

// Numbers that may arrive as text, with "%" signs. Writes the decimal text form ("3.0").
struct DoubleConverter
{
    [[nodiscard]] static std::optional<double> fromJson(const QJsonValue &value);
    [[nodiscard]] static QJsonValue toJson(const std::optional<double> &value);
};

// Any value as text; JSON null becomes the text "null".
struct StringConverter
{
    [[nodiscard]] static QString fromJson(const QJsonValue &value);
    [[nodiscard]] static QJsonValue toJson(const std::optional<QString> &value);
};

// Field helpers: read the key through the converter (an absent key reads as none).
[[nodiscard]] std::optional<bool> readYn(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<double> readLenientDouble(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QString> readAnyAsString(const QJsonObject &object, const QString &key);

} // namespace tindral::json
