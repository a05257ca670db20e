#pragma once

#include <QString>

#include <optional>

namespace tindral::platform {

// What the system tells about this computer, as the device records sent to the service carry it.
class DeviceInfo final
{
public:
    DeviceInfo() = delete;

    static constexpr auto kModelFile = "/sys/class/dmi/id/product_name";

    // The hardware model identifier; "" when the system does not tell.
    [[nodiscard]] static QString modelIdentifier();
    // The name the member gave this computer (its host name).
    [[nodiscard]] static QString computerName();

    // A one-line system file trimmed; "" when it cannot be read.
    [[nodiscard]] static QString readTrimmedFile(const QString &path);

    // Test seam: fixed values in place of the system's while set.
    struct Values
    {
        QString modelIdentifier;
        QString computerName;
    };
    static void setOverride(std::optional<Values> values);
};

} // namespace tindral::platform
