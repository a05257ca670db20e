import QtQuick
import Tindral.Shell

// The shelf frame around the offline shelf. Stands in for the shelf screen: a header over the page.
Item {
    id: shelf

    property string screen
    property string location

    Rectangle {
        id: header
        height: 56
        anchors { top: parent.top; left: parent.left; right: parent.right }
        color: ShellTheme.surface

        Text {
            anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 24 }
            text: "내 서재"
            color: ShellTheme.textPrimary
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    RoutedPage {
        anchors { top: header.bottom; bottom: parent.bottom; left: parent.left; right: parent.right }
        screen: shelf.screen
        location: shelf.location
        fades: false
    }
}
