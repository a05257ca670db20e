import QtQuick
import Tindral.Design
import Tindral.Devtools

// A wrap of buttons, 4 apart both ways, each starting its handler, which reports to the debug
// log only.
Flow {
    id: root
    objectName: "viewerView"

    readonly property alias actions: actions

    spacing: 4

    ViewerTestActions {
        id: actions
    }

    Repeater {
        model: actions.buttons

        DefaultButton {
            required property string modelData

            objectName: "devButton_" + modelData
            buttonHeight: 32
            title: modelData
            onPressed: actions.press(modelData)
        }
    }
}
