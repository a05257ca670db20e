import QtQuick
import Tindral.Design
import Tindral.Shell

// The shelf frame around the offline shelf: the registered shelf screen with the route's page
// inside it; until one is registered, a plain header over the page.
Item {
    id: shelf

    property string screen
    property string location
    readonly property url registered: Shell.screenSource("MyShelfScreen")

    Loader {
        objectName: "myShelfScreenLoader"
        anchors.fill: parent
        active: shelf.registered.toString().length > 0
        source: shelf.registered
        onLoaded: {
            item.screen = Qt.binding(() => shelf.screen)
            item.location = Qt.binding(() => shelf.location)
        }
    }

    Item {
        anchors.fill: parent
        visible: shelf.registered.toString().length === 0

        Rectangle {
            id: header
            height: 56
            anchors { top: parent.top; left: parent.left; right: parent.right }
            color: Theme.colors.ui01

            StyledText {
                anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 24 }
                text: "내 서재"
                textStyle: Theme.text.subhead3
            }
        }

        RoutedPage {
            anchors { top: header.bottom; bottom: parent.bottom; left: parent.left; right: parent.right }
            screen: shelf.registered.toString().length === 0 ? shelf.screen : ""
            location: shelf.location
            fades: false
        }
    }
}
