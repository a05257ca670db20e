import QtQuick
import Tindral.Design

// One icon sheet of the showcase: its name as a heading chip, then its icons in a wrapping row.
// Each icon is {path, size, tint (optional)}.
Column {
    id: root

    property string name
    property var icons: []
    property real iconPadding: 0

    spacing: 4

    Rectangle {
        width: chip.implicitWidth + 48
        height: chip.implicitHeight + 8
        color: Theme.fixed.showcaseChipBox

        StyledText {
            id: chip
            anchors.centerIn: parent
            textStyle: Theme.text.body2
            color: Theme.fixed.showcaseChipText
            text: root.name
        }
    }
    Flow {
        width: root.width
        spacing: 16
        padding: root.iconPadding

        Repeater {
            model: root.icons
            delegate: DesignIcon {
                required property var modelData
                path: modelData.path
                size: modelData.size
                tint: modelData.tint !== undefined ? modelData.tint : "transparent"
            }
        }
    }
}
