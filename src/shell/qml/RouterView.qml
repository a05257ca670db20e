import QtQuick
import Tindral.Shell

// Shows the router's current location: a page of its own, or a page inside the navigation rail
// (and, for the offline shelf, inside the shelf frame too). The rail is the registered rail
// screen; while none is registered, the stand-in frame.
Item {
    id: view

    readonly property var router: Shell.router
    readonly property bool inRail: router.shells.indexOf("MainRailScreen") >= 0
    readonly property bool inShelf: router.shells.indexOf("MyShelfScreen") >= 0
    readonly property url railSource: Shell.screenSource("MainRailScreen")
    readonly property bool railRegistered: railSource.toString().length > 0

    RoutedPage {
        anchors.fill: parent
        visible: !view.inRail
        screen: view.inRail ? "" : view.router.screen
        location: view.router.location
        fades: view.router.fades
    }

    // Two loaders: on one, setting sourceComponent (even to undefined) drops a source set before it.
    // The location reaches the rail screen through bindings made once it is loaded, so that it
    // reads the router as it is then (a Binding element would hand over its last value first).
    Loader {
        id: rail
        objectName: "railScreen"
        anchors.fill: parent
        active: view.inRail && view.railRegistered
        source: view.railRegistered ? view.railSource : ""
        onLoaded: {
            item.screen = Qt.binding(() => view.router.screen)
            item.location = Qt.binding(() => view.router.location)
            item.fades = Qt.binding(() => view.router.fades)
            item.inShelf = Qt.binding(() => view.router.shells.indexOf("MyShelfScreen") >= 0)
        }
    }

    Loader {
        anchors.fill: parent
        active: view.inRail && !view.railRegistered
        sourceComponent: MainRailShell {
            screen: view.router.screen
            location: view.router.location
            fades: view.router.fades
            inShelf: view.inShelf
        }
    }
}
