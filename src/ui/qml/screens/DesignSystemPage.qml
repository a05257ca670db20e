import QtQuick
import Tindral.Design
import Tindral.Shell

// "/design" as the router shows it: the design system's showcase.
DesignSystemScreen {
    ScreenLoadReport {
        screenName: "DesignSystemScreen"
    }
}
