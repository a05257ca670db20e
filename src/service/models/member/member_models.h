#pragma once

// The member's account as the service sends it, and the bodies the client sends about the member.

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"
#include "service/models/member/os_type.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <optional>

namespace tindral {

// The member's ids; also the row of the member_info table.
struct MemberInfoModel final
{
    std::optional<qint64> memberSeq;
    std::optional<qint64> librarySeq;

    [[nodiscard]] static MemberInfoModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] static MemberInfoModel fromRow(const RowValues &row);
};

// Subscription flags; every flag is "Y"/"N" on the wire.
struct MemberPremiumModel final
{
    std::optional<bool> premiumYn;
    std::optional<bool> freePaymentYn;
    std::optional<bool> freePaymentAgainYn;
    std::optional<bool> isAdult;
    std::optional<bool> isVolumeBased;
    std::optional<bool> isFreeUnsubscribe;
    std::optional<bool> adultValid;
    std::optional<bool> memMinor;
    std::optional<qint64> premiumGrade;
    std::optional<bool> isB2b;

    [[nodiscard]] static MemberPremiumModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// Status flags kept as the texts "Y"/"N".
struct MemberStatusModel final
{
    std::optional<QString> freePaymentYn;
    std::optional<QString> isKovanetMediapackLogging;

    [[nodiscard]] static MemberStatusModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct DataModel final
{
    std::optional<QString> sessionId;

    [[nodiscard]] static DataModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The reply of the session refresh.
struct SessionModel final
{
    std::optional<DataModel> data;
    std::optional<QString> host;
    std::optional<qint64> time;

    [[nodiscard]] static SessionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct ReviewPointModel final
{
    std::optional<qint64> reviewSeq;
    std::optional<QString> contentSeq;
    std::optional<qint64> memSeq;
    std::optional<qint64> contentPoint;
    std::optional<QString> readYn;
    std::optional<QString> regDate;

    [[nodiscard]] static ReviewPointModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// A member-history record; every key is always written.
struct MemberHistoryBody final
{
    static constexpr qint64 kServiceType = 1;

    std::optional<QString> serviceId;
    std::optional<QJsonObject> detail;

    [[nodiscard]] json::OrderedObject toJson() const;
};

// The body of a crash report; every key but status_code is always written.
struct CrashBodyModel final
{
    QString message;
    std::optional<QString> statusCode;
    QString memSeq; // "" when no member is stored
    QString bookId; // "" when none
    QString os = crashOsName(kHostOsType);
    QString version;
    QString error; // "" when none
    QString stackTrace; // "" when none

    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// Facts about the host system; compared by value.
struct WindowSystemInfoModel final
{
    bool isInitialized = false;
    std::optional<QString> osVersion; // not written
    QString modelName;
    QString uuid;
    bool isSamsungPop = true;
    QString modelNameRaw;
    QString manufacture;

    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const WindowSystemInfoModel &, const WindowSystemInfoModel &) = default;
};

[[nodiscard]] std::size_t qHash(const WindowSystemInfoModel &info, std::size_t seed = 0);

} // namespace tindral
