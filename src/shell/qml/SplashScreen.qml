import QtQuick
import Tindral.Design
import Tindral.Shell

// The splash screen's view of the initialisation: the logo, the current step with its number,
// the running download's percentage, and the build string. The brand colours stay the same in
// both themes, so they are fixed here rather than read from the theme. No controls.
Rectangle {
    id: splash

    readonly property var status: Shell.updateStatus
    readonly property int percent: Shell.downloadPercent.value
    readonly property color textColour: "#333333"

    objectName: "splashScreen"
    color: "#FFEF00"

    Column {
        anchors.centerIn: parent

        Item { width: 1; height: 100 }
        Image {
            objectName: "splashLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            sourceSize: Qt.size(160, 160)
            fillMode: Image.PreserveAspectFit
            source: Theme.assetUrl("assets/images/ic_logo.png")
        }
        Item { width: 1; height: 140 }
    }

    Column {
        anchors { bottom: parent.bottom; bottomMargin: 54; horizontalCenter: parent.horizontalCenter }

        StyledText {
            objectName: "splashStep"
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.status.stepText
            textStyle: Theme.text.body2
            color: splash.textColour
        }
        Item { width: 1; height: 4; visible: splash.status.isDownloadStep }
        StyledText {
            objectName: "splashProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: splash.status.isDownloadStep
            text: (splash.status.message.length > 0 ? splash.status.message + " " : "") + splash.percent + "%"
            textStyle: Theme.text.body2
            color: splash.textColour
        }
        Item { width: 1; height: 4; visible: splash.status.isDownloadStep }
    }

    StyledText {
        objectName: "splashBuild"
        anchors { bottom: parent.bottom; bottomMargin: 30; horizontalCenter: parent.horizontalCenter }
        text: Shell.buildString
        textStyle: Theme.text.caption2
        color: splash.textColour
        opacity: 0.5
    }

    ScreenLoadReport {
        screenName: "SplashScreen"
    }
}
