#pragma once

// The answer of the folder write-permission probe.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral::library {

enum class PermissionState { granted, denied, noExist, failed };
inline constexpr int kPermissionStateCount = enums::countOf<PermissionState>();

[[nodiscard]] QString enumName(PermissionState v);

} // namespace tindral::library
