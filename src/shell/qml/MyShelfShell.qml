import QtQuick
import Tindral.Design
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
        color: Theme.colors.ui01

        StyledText {
            anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 24 }
            text: "내 서재"
            textStyle: Theme.text.subhead3
        }
    }

    RoutedPage {
        anchors { top: header.bottom; bottom: parent.bottom; left: parent.left; right: parent.right }
        screen: shelf.screen
        location: shelf.location
        fades: false
    }
}
