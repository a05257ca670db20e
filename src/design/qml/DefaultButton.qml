import QtQuick
import Tindral.Design

// A compact raised button (type quaternary, height h24, radius r4: the values the client uses).
Item {
    id: root

    property string title
    property string type: "quaternary"
    property real buttonHeight: 24
    property real radius: 4
    signal pressed()

    implicitWidth: Math.max(64, label.implicitWidth + 16)
    implicitHeight: buttonHeight

    ShadowBox {
        anchors.fill: parent
        anchors.margins: -inset
        inset: 6
        radius: root.radius
        shadowColor: Theme.fixed.buttonShadowNear
        offsetY: 1
        blur: 3
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.colors.ui05

        StyledText {
            id: label
            anchors.centerIn: parent
            textStyle: Theme.text.caption2
            color: Theme.colors.text01
            text: root.title
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.pressed()
    }
}
