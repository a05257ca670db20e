import QtQuick
import Tindral.Design

// An outlined label in the caller's colour.
Row {
    id: root

    property string text
    property color color: Theme.colors.text01

    Rectangle {
        height: 16
        width: label.implicitWidth + 10
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: root.color

        StyledText {
            id: label
            anchors.centerIn: parent
            textStyle: Theme.text.subhead1
            font.pixelSize: 8
            font.weight: Font.Bold
            font.letterSpacing: -0.24
            color: root.color
            text: root.text
        }
    }
}
