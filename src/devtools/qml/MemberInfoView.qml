import QtQuick
import Tindral.Design
import Tindral.Devtools

// The member-info tests: one button per call of the member-info service, 4 apart both ways; each
// writes its outcome to the debug log only.
Flow {
    id: root
    objectName: "memberInfoView"

    readonly property alias actions: actions

    spacing: 4

    MemberTestActions {
        id: actions
    }

    Repeater {
        model: actions.memberInfoButtons

        DefaultButton {
            required property string modelData

            objectName: "devButton_" + modelData
            buttonHeight: 32
            title: modelData
            onPressed: actions.press(modelData)
        }
    }
}
