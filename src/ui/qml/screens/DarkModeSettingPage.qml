import QtQuick
import Tindral.Design
import Tindral.Shell

// "/dark_mode_setting" as the router shows it: the design system's screen with its back step on
// the router, and its first frame reported as the screen's load.
DarkModeSettingScreen {
    canGoBack: Shell.router.canPop
    onBackRequested: Shell.router.pop()

    ScreenLoadReport {
        screenName: "DarkModeSettingScreen"
    }
}
