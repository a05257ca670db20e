/*
 * Names the probe's outcomes as text.
 */
#include "library/files/permission_state.h"

namespace tindral::library {
namespace {

// Entries must follow the order of PermissionState; nothing else ties a name to its value.
constexpr std::array kPermissionStateNames{"granted", "denied", "noExist", "failed"};
static_assert(enums::covers(kPermissionStateNames, kPermissionStateCount));

} // namespace

QString enumName(PermissionState v) { return enums::nameFrom(kPermissionStateNames, v); }

} // namespace tindral::library
