#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tindral::platform {

// What the system tells about this computer, as the device records sent to the service carry it.
class DeviceInfo final
{
public:
    DeviceInfo() = delete;

    static constexpr auto kModelFile = "/sys/class/dmi/id/product_name";
    static constexpr auto kMachineIdFile = "/etc/machine-id";

    // The hardware model identifier; "" when the system does not tell.
    [[nodiscard]] static QString modelIdentifier();
    // The name the member gave this computer (its host name).
    [[nodiscard]] static QString computerName();

    // This computer's stable identifier for the browser login, as a UUID text: an HMAC-SHA256 of
    // the machine id under the application's key, so that the raw id, which other programs use
    // too, never leaves the machine. "" when the system has no machine id.
    [[nodiscard]] static QString systemGuid();
    [[nodiscard]] static QString systemGuidOf(const QString &machineIdPath, const QByteArray &key);

    // A one-line system file trimmed; "" when it cannot be read.
    [[nodiscard]] static QString readTrimmedFile(const QString &path);

    // Test seam: fixed values in place of the system's while set.
    struct Values
    {
        QString modelIdentifier;
        QString computerName;
    };
    static void setOverride(std::optional<Values> values);
    // Test seam: a fixed system id in place of the machine's while set.
    static void setSystemGuidOverride(std::optional<QString> guid);
};

} // namespace tindral::platform
