import QtQuick
import Tindral.Design

// A pill-shaped keyword chip with a named colour and size.
Item {
    id: root

    property string text
    property string colorName: "white"
    property string size: "L" // L, S, XS, XXS; others keep the L measures

    readonly property color resolvedColor: {
        const c = Theme.colors
        switch (colorName) {
        case "black": return Theme.fixed.black
        case "audio": return c.audio
        case "chatbook": return c.chatbook
        case "darkMode": return c.text01
        case "gray": return c.fixed06
        case "text03": return c.text03
        case "text04": return c.text04
        case "error": return c.error
        default: return Theme.fixed.white
        }
    }
    readonly property var measures: {
        switch (size) {
        case "S": return { height: 18, fontSize: 8, horizontalPadding: 8.5, verticalPadding: 2 }
        case "XS": return { height: 21, fontSize: 10, horizontalPadding: 8.5, verticalPadding: 2 }
        case "XXS": return { height: 16, fontSize: 8, horizontalPadding: 5, verticalPadding: 2 }
        default: return { height: 26, fontSize: 13, horizontalPadding: 12, verticalPadding: 4 }
        }
    }

    implicitWidth: label.implicitWidth + 2 * measures.horizontalPadding + 2
    implicitHeight: measures.height

    Rectangle {
        objectName: "chip"
        anchors.fill: parent
        radius: Math.min(100, height / 2)
        border.width: 1
        border.color: root.colorName === "text03" ? Theme.colors.ui05 : root.resolvedColor
        color: root.colorName === "error"
               ? Qt.rgba(root.resolvedColor.r, root.resolvedColor.g, root.resolvedColor.b, 0.11)
               : "transparent"

        StyledText {
            id: label
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -0.5 // 1 pixel of padding below the text
            textStyle: Theme.text.caption2
            font.weight: Font.Bold
            font.pixelSize: root.measures.fontSize
            color: root.resolvedColor
            text: root.text
        }
    }
}
