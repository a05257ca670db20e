import QtQuick
import Tindral.Shell

// Shows the router's current location: a page of its own, or a page inside the navigation rail
// (and, for the offline shelf, inside the shelf frame too).
Item {
    id: view

    readonly property var router: Shell.router
    readonly property bool inRail: router.shells.indexOf("MainRailScreen") >= 0

    RoutedPage {
        anchors.fill: parent
        visible: !view.inRail
        screen: view.inRail ? "" : view.router.screen
        location: view.router.location
        fades: view.router.fades
    }

    Loader {
        anchors.fill: parent
        active: view.inRail
        sourceComponent: MainRailShell {
            screen: view.router.screen
            location: view.router.location
            fades: view.router.fades
            inShelf: view.router.shells.indexOf("MyShelfScreen") >= 0
        }
    }
}
