import QtQuick
import Tindral.Design
import Tindral.Shell

// The navigation-rail frame around every location after sign-in, while no rail screen is
// registered: a plain rail beside the routed page.
Item {
    id: shell

    property string screen
    property string location
    property bool fades: true
    property bool inShelf: false

    Rectangle {
        id: rail
        width: 72
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: Theme.colors.ui01

        StyledText {
            anchors { top: parent.top; topMargin: 20; horizontalCenter: parent.horizontalCenter }
            text: "파고라"
            textStyle: Theme.text.subhead2
            color: Theme.colors.textStrong
        }

        Rectangle {
            width: 1
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            color: Theme.colors.ui03
        }
    }

    Item {
        anchors { top: parent.top; bottom: parent.bottom; left: rail.right; right: parent.right }

        RoutedPage {
            anchors.fill: parent
            visible: !shell.inShelf
            screen: shell.inShelf ? "" : shell.screen
            location: shell.location
            fades: shell.fades
        }

        Loader {
            anchors.fill: parent
            active: shell.inShelf
            sourceComponent: MyShelfShell {
                screen: shell.screen
                location: shell.location
            }
        }
    }
}
