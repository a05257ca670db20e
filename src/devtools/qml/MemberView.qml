import QtQuick
import Tindral.Design
import Tindral.Devtools

// The member tests: a wrap of buttons, 4 apart both ways, each starting its handler, which
// reports to the debug log only.
Flow {
    id: root
    objectName: "memberView"

    readonly property alias actions: actions

    spacing: 4

    MemberTestActions {
        id: actions
    }

    Repeater {
        model: actions.memberButtons

        DefaultButton {
            required property string modelData

            objectName: "devButton_" + modelData
            buttonHeight: 32
            title: modelData
            onPressed: actions.press(modelData)
        }
    }
}
