import QtQuick
import Tindral.Design

// The standard push button, coloured by its type name. A disabled button still shows its
// pressed colour while held but never reports a tap.
Item {
    id: root

    property string title
    property bool isEnabled: true
    property real radius: 4
    property real fontSize: 16
    property string type: "primary" // primary, secondary, tertiary, cancel, cancelBlack, danger
    property bool shadow: false
    readonly property bool pressed: mouse.pressed
    readonly property var palette: colorsFor(type)
    signal tapped()

    function colorsFor(name) {
        const c = Theme.colors
        const f = Theme.fixed
        switch (name) {
        case "secondary": return { fill: c.secondary, press: c.secondaryPress, text: c.uiBackground }
        case "tertiary": return { fill: c.tertiary, press: c.tertiaryPress, text: f.white }
        case "cancel": return { fill: c.cancel, press: c.cancelPress, text: f.white }
        case "cancelBlack": return { fill: c.cancel, press: c.cancelPress, text: f.primaryButtonText }
        case "danger": return { fill: c.danger, press: c.dangerPress, text: f.white }
        default: return { fill: c.primary, press: c.primaryPress, text: f.primaryButtonText }
        }
    }

    implicitWidth: 100
    implicitHeight: 48
    opacity: isEnabled ? 1.0 : 0.4

    ShadowBox {
        visible: root.shadow
        anchors.fill: parent
        anchors.margins: -inset
        inset: 40
        radius: root.radius
        shadowColor: Theme.fixed.buttonShadowFar
        offsetX: 4
        offsetY: 8
        blur: 28
    }
    ShadowBox {
        visible: root.shadow
        anchors.fill: parent
        anchors.margins: -inset
        inset: 24
        radius: root.radius
        shadowColor: Theme.fixed.buttonShadowNear
        offsetY: 4
        blur: 12
    }
    Rectangle {
        id: box
        objectName: "buttonBox"
        anchors.fill: parent
        radius: root.radius
        color: root.pressed ? root.palette.press : root.palette.fill
        border.width: 1
        border.color: "transparent"

        StyledText {
            anchors.centerIn: parent
            textStyle: Theme.text.display1
            font.weight: Font.Normal
            font.pixelSize: root.fontSize
            color: root.palette.text
            text: root.title
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.isEnabled) root.tapped()
    }
}
