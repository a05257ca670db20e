#pragma once

// User-action tracking records and the partner telecom's app-usage record.

#include "service/json/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tindral {

// The detail of a user action.
struct QueryModel final
{
    std::optional<QString> sectionType;
    std::optional<QString> sectionName;
    std::optional<QString> contentType;
    QJsonValue contentValue{QJsonValue::Undefined}; // any JSON value; undefined or null is left out
    QJsonValue contentValue2{QJsonValue::Undefined};
    std::optional<QString> contentName;

    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// A user-action record. Everything but `url` is always written.
struct UserActModel final
{
    static constexpr auto kDiv = "pcv";
    static constexpr auto kOs = "mac";

    qint64 clientDate = 0; // milliseconds since the epoch when the record was made
    QString div = QString::fromLatin1(kDiv);
    QString event; // "click", "pageview" …
    QString memSeq; // the stored member number, or ""
    QString os = QString::fromLatin1(kOs);
    std::optional<QString> url;
    QueryModel query;

    [[nodiscard]] json::OrderedObject toJson() const;
};

// A user-action record whose query is a free map. `url` is always written.
struct UserActMapModel final
{
    static constexpr auto kPageDiv = "pcv"; // tracking data handed over by a page
    static constexpr auto kConnectDiv = "pvc"; // the connect record

    qint64 clientDate = 0;
    QString div;
    QString event;
    QString memSeq;
    QString os = QString::fromLatin1(UserActModel::kOs);
    std::optional<QJsonObject> query; // written unchanged; left out when none
    QString url;

    [[nodiscard]] json::OrderedObject toJson() const;
};

// The partner telecom's app-usage record.
struct VanetLogModel final
{
    qint64 sessionSeconds = 0;

    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
