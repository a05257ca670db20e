import QtQuick
import Tindral.Design
import Tindral.Ui

// This computer is not one of the member's reading devices and the device limit is reached.
// "내 기기 관리 >" closes the dialog, then loads the device page in the main web view.
BaseModal {
    id: root
    objectName: "deviceRegisterModal"

    type: Modal.ModalType.primaryTwoButton
    cancelButtonTitle: "닫기"
    confirmButtonTitle: "내 기기 관리 >"
    closeOnTap: false
    onCancelTapped: root.finished(undefined)
    onConfirmTapped: {
        root.finished(undefined)
        PromptDialogActions.openDevicePage()
    }
    // The spinner of the flow that opened it goes as soon as the dialog is built, and again at
    // each rebuild: a theme change while it is open.
    Component.onCompleted: PromptDialogActions.hideLoadingOverlay()
    Connections {
        target: Theme
        function onDarkChanged() { PromptDialogActions.hideLoadingOverlay() }
    }

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "등록되지 않은 기기입니다."
        }
        Item { width: 1; height: 16 }
        Item {
            width: parent.width
            height: Math.max(60, lines.implicitHeight)

            Column {
                id: lines
                anchors.centerIn: parent

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    StyledText { textStyle: Theme.text.body1; color: Theme.colors.text03; text: "현재 " }
                    StyledText { textStyle: Theme.text.subhead2; color: Theme.colors.text03; text: "5대" }
                    StyledText {
                        textStyle: Theme.text.body1
                        color: Theme.colors.text03
                        text: "의 기기가 모두 등록되어 있어, "
                    }
                }
                StyledText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textStyle: Theme.text.body1
                    color: Theme.colors.text03
                    text: "기존 등록된 기기 해제 후 새로 등록하셔야"
                }
                StyledText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textStyle: Theme.text.body1
                    color: Theme.colors.text03
                    text: "다운로드 및 읽기가 가능합니다."
                }
            }
        }
    }
}
