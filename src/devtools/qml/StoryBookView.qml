import QtQuick
import Tindral.Design
import Tindral.Devtools

// A button per test id, labelled with the id, 4 apart both ways.
Flow {
    id: root
    objectName: "storyBookView"

    readonly property alias actions: actions

    spacing: 4

    StoryTestActions {
        id: actions
        kind: StoryTestActions.StoryBook
    }

    Repeater {
        model: actions.ids

        DefaultButton {
            required property string modelData

            objectName: "devButton_" + modelData
            buttonHeight: 32
            title: modelData
            onPressed: actions.press(modelData)
        }
    }
}
