#pragma once

// Field readers and writers that several models share, on top of the JSON rules.

#include "service/json/converters.h"
#include "service/json/json_fields.h"
#include "service/json/ordered_json.h"
#include "service/models/book/file_type_code.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace tindral::json {

// The service's numeric file type code; null stays none, an unknown code throws std::invalid_argument.
[[nodiscard]] std::optional<FileTypeCode> readFileType(const QJsonObject &object, const QString &key);
void putFileType(OrderedObject &object, const QString &key, const std::optional<FileTypeCode> &value);

// "Y"/"N" through BoolConverter; none is left out, or written as null by putYnOrNull.
void putYn(OrderedObject &object, const QString &key, const std::optional<bool> &value);
void putYnOrNull(OrderedObject &object, const QString &key, const std::optional<bool> &value);

// The whole number written in a value's text form ("37", 37 → 37; "37.5", 37.5, "abc" → none).
[[nodiscard]] std::optional<qint64> wholeNumberFromText(const QJsonValue &value);

// A nested model read by M::fromJson when present and not null.
template<class M>
[[nodiscard]] std::optional<M> readModel(const QJsonObject &object, const QString &key)
{
    return readModel(object, key, [](const QJsonObject &nested) { return M::fromJson(nested); });
}

// A list whose every element must be an object read by M::fromJson.
template<class M>
[[nodiscard]] std::optional<QList<M>> readModels(const QJsonObject &object, const QString &key)
{
    return readList(object, key, [](const QJsonValue &element) { return M::fromJson(objectElement(element)); });
}

} // namespace tindral::json
