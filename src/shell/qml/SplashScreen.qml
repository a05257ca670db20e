import QtQuick
import Tindral.Design
import Tindral.Shell

// The splash screen's view of the initialisation: the current step, the running download's
// percentage, and the build string.
Rectangle {
    id: splash

    readonly property var status: Shell.updateStatus
    readonly property int percent: Shell.downloadPercent.value

    color: Theme.colors.uiBackground

    Column {
        anchors.centerIn: parent
        spacing: 16

        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "파고라문고"
            textStyle: Theme.text.display3
            color: Theme.colors.textStrong
        }
        StyledText {
            objectName: "splashStep"
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.status.stepText
            textStyle: Theme.text.body2
        }
        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: splash.status.isDownloadStep
            text: (splash.status.message.length > 0 ? splash.status.message + " " : "") + splash.percent + "%"
            textStyle: Theme.text.body1
            color: Theme.colors.text03
        }
    }

    StyledText {
        anchors { bottom: parent.bottom; bottomMargin: 24; horizontalCenter: parent.horizontalCenter }
        text: Shell.buildString
        textStyle: Theme.text.caption2
        color: Theme.colors.text03
    }

    Component.onCompleted: Qt.callLater(() => Shell.routes.finishScreenLoad("SplashScreen"))
}
