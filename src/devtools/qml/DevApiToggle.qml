import QtQuick
import Tindral.Design
import Tindral.Devtools

// The API-environment switch: LIVE, STG and DEV as radios over one group value. A tap on the
// selected radio does nothing; a new choice closes the client after the restart notice.
Row {
    id: root
    objectName: "devApiToggle"

    readonly property alias toggleState: toggle
    readonly property var choices: [
        { value: 1, label: "LIVE" },
        { value: 2, label: "STG" },
        { value: 3, label: "DEV" }
    ]

    spacing: 4

    DevApiToggleState {
        id: toggle
    }

    Repeater {
        model: root.choices

        MouseCursorInkWell {
            id: choice

            required property var modelData
            readonly property bool selected: toggle.selectedValue === modelData.value

            objectName: "envRadio_" + modelData.label
            width: choiceRow.implicitWidth
            height: choiceRow.implicitHeight
            onTapped: toggle.select(modelData.value)

            Row {
                id: choiceRow
                spacing: 2

                Item {
                    width: 24
                    height: 24

                    Rectangle {
                        objectName: "radioRing"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: choice.selected ? Theme.colors.primary : Theme.colors.text03
                    }
                    Rectangle {
                        objectName: "radioDot"
                        anchors.centerIn: parent
                        visible: choice.selected
                        width: 8
                        height: 8
                        radius: 4
                        color: Theme.colors.primary
                    }
                }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.caption2
                    color: Theme.colors.text01
                    text: choice.modelData.label
                }
            }
        }
    }
}
