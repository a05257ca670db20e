#pragma once

// The member's registered devices and the record of this computer.

#include "service/json/ordered_json.h"
#include "service/models/member/os_type.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

// A registered device. The service sends upper-case keys; the writer uses lower case.
struct DeviceModel final
{
    std::optional<QString> udid;
    std::optional<QString> deviceType; // "pc" for this client
    std::optional<QString> deviceName;
    std::optional<QString> deviceOs; // "mac" for this client
    std::optional<QString> modelName;
    std::optional<QString> regDate;
    std::optional<bool> currrentDeviceYn; // the service spells the key with three R

    [[nodiscard]] static DeviceModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

struct DeviceListModel final
{
    std::optional<qint64> deleteLimit;
    std::optional<qint64> deviceCount;
    std::optional<QString> deviceUdid;
    std::optional<QList<DeviceModel>> devices;

    // The state before the first load.
    [[nodiscard]] static DeviceListModel empty();
    [[nodiscard]] static DeviceListModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// This computer, as sent with the device registration and the session refresh.
struct PCDeviceModel final
{
    std::optional<QString> chanCode; // "38"
    std::optional<QString> osDiv; // "F"
    OSType osType = kHostOsType;
    std::optional<QString> appVer;
    std::optional<QString> uuid; // left out when none
    std::optional<QString> modelName;
    std::optional<QString> deviceCompany; // left out when none

    [[nodiscard]] json::OrderedObject toJson() const;
    // The camel-case form of the developer device test: every key, in the order chanCode, osDiv,
    // osVer (the OS type), appVer, uuid, modelName, deviceCompany; none as null.
    [[nodiscard]] json::OrderedObject toMap() const;
};

} // namespace tindral
