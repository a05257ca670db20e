import QtQuick
import Tindral.Shell

// Stands in for a screen that is not built yet: names the route and the screen.
Rectangle {
    id: placeholder

    property string screen
    property string location

    color: ShellTheme.background

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.location
            color: ShellTheme.textPrimary
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.screen
            color: ShellTheme.textSecondary
            font.pixelSize: 14
        }
    }

    Component.onCompleted: Qt.callLater(() => Shell.routes.finishScreenLoad(placeholder.screen))
}
