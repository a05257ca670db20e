import QtQuick
import Tindral.Design

// The update history: every client version with its changes, as the shipped release notes
// list them. `state` is the C++ state holder, loaded before the dialog shows.
BaseModal {
    id: root

    property var state
    readonly property var entries: state ? state.entries : []

    width: 400
    type: Modal.ModalType.primaryOneButton

    component Entry: Column {
        id: entry
        property var model
        property bool isShowLine: true
        width: parent ? parent.width : 0

        Item { width: entry.width; height: 4 }
        StyledText {
            objectName: "updateVersion"
            width: entry.width
            textStyle: Theme.text.subhead2
            color: Theme.colors.text01
            text: entry.model ? entry.model.version : ""
        }
        Item { width: 1; height: 4 }
        Repeater {
            model: entry.model ? entry.model.contentList : []
            StyledText {
                objectName: "updateContent"
                width: entry.width
                wrapMode: Text.Wrap
                textStyle: Theme.text.caption2
                color: Theme.colors.text04
                text: modelData
            }
        }
        Item { width: 1; height: entry.isShowLine ? 8 : 0 }
        Rectangle {
            objectName: "updateSeparator"
            visible: entry.isShowLine
            width: entry.width
            height: visible ? 1 : 0
            color: Theme.colors.text04
        }
        Item { width: 1; height: 4 }
    }

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            width: parent.width
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "모든 업데이트"
        }
        Item { width: 1; height: 32 }

        Entry {
            objectName: "singleEntry"
            visible: root.entries.length === 1
            model: root.entries.length === 1 ? root.entries[0] : null
            isShowLine: false
        }

        ListView {
            objectName: "updateList"
            visible: root.entries.length >= 2
            width: parent.width
            height: visible ? 200 : 0
            clip: true
            model: root.entries.length >= 2 ? root.entries : []
            delegate: Entry {
                width: ListView.view.width
                model: modelData
            }
        }
    }
}
