import QtQuick
import QtQuick.Window
import Tindral.Design

// Draws the open dialogs of ModalHost over the window, each above its barrier, and reports
// every answer back to the waiting caller.
Item {
    id: root

    // The keyboard goes to the newest dialog; the item that had it before the first dialog
    // opened gets it back once the last one has closed.
    property Item focusBeforeDialogs: null

    function takeFocus(item) {
        let inside = false
        for (let p = Window.activeFocusItem; p; p = p.parent)
            inside = inside || p === root
        // Only the first dialog records it: the stack is redrawn whenever it changes.
        if (!root.focusBeforeDialogs && Window.activeFocusItem && !inside)
            root.focusBeforeDialogs = Window.activeFocusItem
        item.forceActiveFocus()
    }

    Connections {
        target: ModalHost
        function onDialogsChanged() {
            if (ModalHost.dialogs.length === 0 && root.focusBeforeDialogs) {
                root.focusBeforeDialogs.forceActiveFocus()
                root.focusBeforeDialogs = null
            }
        }
    }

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
                    root.takeFocus(loader)
                }
                // Escape counts as a click on the barrier; Enter and Return press the confirm
                // button of a frame whose row has one (a focused control inside takes them
                // first); no key reaches the dialogs or the page beneath.
                Keys.onEscapePressed: ModalHost.barrierClicked(dialog.dialogId)
                Keys.onReturnPressed: loader.pressConfirm()
                Keys.onEnterPressed: loader.pressConfirm()
                function pressConfirm() {
                    if (loader.item && typeof loader.item.pressConfirm === "function")
                        loader.item.pressConfirm()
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
