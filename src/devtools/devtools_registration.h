#pragma once

namespace tindral {
class Container;
}

namespace tindral::devtools {

inline constexpr auto kDevApiToggleScreen = "DevApiToggle";
inline constexpr auto kDevApiToggleSource = "qrc:/qt/qml/Tindral/Devtools/DevApiToggle.qml";
inline constexpr auto kDevelopScreen = "DevelopScreen";
inline constexpr auto kDevelopScreenSource = "qrc:/qt/qml/Tindral/Devtools/DevelopScreen.qml";

// Puts the developer tools where the shell's views find them, before the shell starts: the
// environment switch in the slot the sign-in screen and the rail drawer load on the internal
// network, and the developer screen of the drawer's "API 테스트" entry.
void registerDevtools(Container &container);

} // namespace tindral::devtools
