#pragma once

// The host operating system as the service knows it.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class OSType { mac, windows };
inline constexpr int kOSTypeCount = enums::countOf<OSType>();
inline constexpr OSType kHostOsType = OSType::mac;

[[nodiscard]] QString enumName(OSType v);
// The crash report's os ("tindral-mac") and the device record's os_ver ("mac").
[[nodiscard]] QString crashOsName(OSType v);
[[nodiscard]] QString deviceOsVersion(OSType v);

} // namespace tindral
