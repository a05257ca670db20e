import QtQuick
import QtQuick.Window
import Tindral.Design

// Centres its content at a maximum width, with side margins by window width unless given.
Item {
    id: root

    property real maxWidth: 1550
    property var horizontalPadding // a number, or undefined for the width rule
    property real padding: 0
    property color color: "transparent"
    default property alias content: inner.data
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real sideMargin: DesignRules.sideMargin(windowWidth, horizontalPadding)
    readonly property real boxWidth: Math.max(0, Math.min(maxWidth, width - 2 * sideMargin))

    implicitHeight: inner.childrenRect.height + 2 * padding

    Rectangle {
        id: box
        objectName: "maxWidthBox"
        width: root.boxWidth
        height: root.height
        anchors.horizontalCenter: parent.horizontalCenter
        color: root.color

        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: root.padding
        }
    }
}
