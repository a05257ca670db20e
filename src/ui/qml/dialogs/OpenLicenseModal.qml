import QtQuick
import Tindral.Design
import Tindral.Ui

// The open-source packages of the build, each a name above its address. The list is loaded
// once per opening; a spinner shows until it is there. "확인" finishes with "확인".
BaseModal {
    id: root
    objectName: "openLicenseModal"

    // Each row: {name, link}. Null: load the build's list when the dialog opens.
    property var packages: null
    property var rows: []

    width: 575
    type: Modal.ModalType.primaryOneButton
    confirmButtonTitle: "확인"
    closeOnTap: false
    onConfirmTapped: root.finished("확인")
    Component.onCompleted: root.rows = root.packages !== null ? root.packages : PromptDialogActions.licenseRows()

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "오픈소스 라이선스"
        }
        Item { width: 1; height: 32 }
        Item {
            objectName: "licenseBox"
            width: parent.width
            height: 400

            LoadingSpinner {
                objectName: "licenseSpinner"
                anchors.centerIn: parent
                visible: root.rows.length === 0
            }
            ListView {
                id: list
                objectName: "licenseList"
                anchors.fill: parent
                visible: root.rows.length > 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.rows

                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool isLink: PromptDialogActions.isLink(modelData.link)

                    objectName: "licenseRow" + index
                    width: list.width

                    Item { width: 1; height: 4 }
                    StyledText {
                        objectName: "licenseName"
                        width: parent.width
                        elide: Text.ElideRight
                        textStyle: Theme.text.subhead2
                        color: Theme.colors.text01
                        text: entry.modelData.name
                    }
                    Item { width: 1; height: 4 }
                    MouseCursorInkWell {
                        objectName: "licenseLink"
                        width: Math.min(parent.width, address.implicitWidth)
                        height: address.implicitHeight
                        enabled: entry.isLink
                        onTapped: PromptDialogActions.openAddress(entry.modelData.link)

                        StyledText {
                            id: address
                            width: parent.width
                            elide: Text.ElideRight
                            textStyle: Theme.text.body1
                            color: Theme.colors.text01
                            // Another scheme is shown as plain text: it never reaches the browser.
                            font.underline: entry.isLink
                            text: entry.modelData.link
                        }
                    }
                    Item { width: 1; height: 8 }
                }
            }
        }
    }
}
