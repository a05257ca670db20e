import QtQuick
import Tindral.Design
import Tindral.Shell

// Stands in for a screen that is not built yet: names the route and the screen.
Rectangle {
    id: placeholder

    property string screen
    property string location

    color: Theme.colors.uiBackground

    Column {
        anchors.centerIn: parent
        spacing: 8

        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.location
            textStyle: Theme.text.headline
        }
        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.screen
            textStyle: Theme.text.body1
            color: Theme.colors.text03
        }
    }

    ScreenLoadReport {
        screenName: placeholder.screen
    }
}
