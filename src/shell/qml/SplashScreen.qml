import QtQuick
import Tindral.Shell

// The splash screen's view of the initialisation: the current step, the running download's
// percentage, and the build string.
Rectangle {
    id: splash

    readonly property var status: Shell.updateStatus
    readonly property int percent: Shell.downloadPercent.value

    color: ShellTheme.background

    Column {
        anchors.centerIn: parent
        spacing: 16

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "파고라문고"
            color: ShellTheme.accent
            font.pixelSize: 32
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.status.stepText
            color: ShellTheme.textPrimary
            font.pixelSize: 15
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: splash.status.isDownloadStep
            text: (splash.status.message.length > 0 ? splash.status.message + " " : "") + splash.percent + "%"
            color: ShellTheme.textSecondary
            font.pixelSize: 13
        }
    }

    Text {
        anchors { bottom: parent.bottom; bottomMargin: 24; horizontalCenter: parent.horizontalCenter }
        text: Shell.buildString
        color: ShellTheme.textSecondary
        font.pixelSize: 12
    }

    Component.onCompleted: Qt.callLater(() => Shell.routes.finishScreenLoad("SplashScreen"))
}
