#pragma once

// Fixed values of the developer test views: never a real member's or device's.

namespace tindral::devtools {

// The device uuid the device test registers, so that the test never sends this computer's own.
inline constexpr auto kDevTestDeviceUuid = "0d3c7e57-0000-4000-8000-000000000001";
// The member number shown as an example in the crash-report id tool.
inline constexpr auto kExampleMemberSeq = "1234567";

} // namespace tindral::devtools
