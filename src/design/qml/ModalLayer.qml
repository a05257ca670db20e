import QtQuick
import Tindral.Design

// Draws the open dialogs of ModalHost over the window, each above its barrier, and reports
// every answer back to the waiting caller.
Item {
    id: root

    Repeater {
        model: ModalHost.dialogs

        delegate: Item {
            id: dialog

            required property var modelData
            readonly property int dialogId: modelData.id

            width: root.width
            height: root.height

            Rectangle {
                objectName: "modalBarrier"
                anchors.fill: parent
                color: dialog.modelData.barrierColor
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onClicked: ModalHost.barrierClicked(dialog.dialogId)
                onWheel: (wheel) => wheel.accepted = true
            }
            Loader {
                id: loader
                anchors.centerIn: parent
                focus: true
                sourceComponent: dialog.modelData.kind === "text" ? textDialog : undefined
                Component.onCompleted: {
                    if (dialog.modelData.kind === "custom")
                        setSource(dialog.modelData.component, dialog.modelData.properties)
                }
                Keys.onPressed: (event) => event.accepted = true
            }
            Connections {
                target: loader.item
                ignoreUnknownSignals: true
                function onFinished(result) { ModalHost.finish(dialog.dialogId, result) }
            }
            Component {
                id: textDialog
                TextModal {
                    title: dialog.modelData.title
                    subtitle: dialog.modelData.subtitle
                    type: dialog.modelData.type
                    confirmButtonTitle: dialog.modelData.confirmButtonTitle
                    cancelButtonTitle: dialog.modelData.cancelButtonTitle
                    subtitleAlign: dialog.modelData.subtitleAlign
                }
            }
        }
    }
}
