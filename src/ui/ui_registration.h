#pragma once

namespace tindral {
class Container;
}

namespace tindral::ui {

// The screens this layer registers with the router.
inline constexpr auto kMainWebviewScreen = "qrc:/qt/qml/Tindral/Ui/MainWebviewScreen.qml";
inline constexpr auto kDarkModeSettingScreen = "qrc:/qt/qml/Tindral/Ui/DarkModeSettingPage.qml";
inline constexpr auto kDesignSystemScreen = "qrc:/qt/qml/Tindral/Ui/DesignSystemPage.qml";
inline constexpr auto kMyShelfScreen = "qrc:/qt/qml/Tindral/Ui/MyShelfScreen.qml";
inline constexpr auto kMyShelfAllScreen = "qrc:/qt/qml/Tindral/Ui/MyShelfAllScreen.qml";

// Puts the main window's implementations of the lower layers' neighbour interfaces into the
// container, before the shell starts.
void registerUi(Container &container);

} // namespace tindral::ui
