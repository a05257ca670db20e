import QtQuick
import Tindral.Design

// The reader version dialog: the build, the environment and, per web reader, the version the
// install host offers with its local folder. `state` is the C++ state holder; its lines come
// once the manifest is there. A path line opens its folder in the file browser.
BaseModal {
    id: root

    property var state
    readonly property var entries: state ? state.entries : []

    width: 400
    type: Modal.ModalType.primaryOneButton

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            width: parent.width
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "리더 버전 정보"
        }

        Rectangle {
            objectName: "versionBox"
            width: parent.width
            height: lines.implicitHeight + 32
            radius: 8
            color: Theme.colors.uiUp

            Column {
                id: lines
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8

                Repeater {
                    model: root.entries
                    Item {
                        objectName: "versionLine"
                        width: lines.width
                        height: lineText.implicitHeight
                        readonly property bool isPath: modelData.type === "path"

                        StyledText {
                            id: lineText
                            width: parent.isPath ? parent.width - 20 : parent.width
                            wrapMode: Text.Wrap
                            textStyle: Theme.text.body1
                            color: parent.isPath ? Theme.colors.focus : Theme.colors.text03
                            text: modelData.text
                        }
                        // The folder-open mark of a path line.
                        Item {
                            visible: parent.isPath
                            width: 16
                            height: 16
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            Rectangle { x: 1; y: 2; width: 6; height: 3; radius: 1; color: Theme.colors.focus }
                            Rectangle {
                                x: 1; y: 4; width: 14; height: 10; radius: 2
                                color: "transparent"; border.width: 1.5; border.color: Theme.colors.focus
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: parent.isPath
                            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: root.state.openPath(index)
                        }
                    }
                }
            }
        }
    }
}
