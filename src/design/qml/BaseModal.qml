import QtQuick
import Tindral.Design

// The dialog frame: a rounded card with the caller's content on top and a row of one or two
// full-width buttons along its bottom edge, laid out by its Modal.ModalType.
// A tap reports confirmTapped or cancelTapped; with closeOnTap (the default) it also finishes
// the dialog with 0 (confirm) or 1 (cancel). Enter and Return press the confirm button.
Item {
    id: root

    property int type: Modal.ModalType.primaryOneButton
    property string confirmButtonTitle: "확인"
    property string cancelButtonTitle: "닫기"
    property bool closeOnTap: true
    default property alias content: contentBox.data
    readonly property var buttons: DesignRules.modalButtons(type)
    signal confirmTapped()
    signal cancelTapped()
    signal finished(var result)

    // What Enter and Return do: press the confirm button, when the row has one.
    function pressConfirm() {
        if (!root.buttons.confirm)
            return false
        root.confirmTapped()
        if (root.closeOnTap)
            root.finished(0)
        return true
    }

    width: 328
    implicitWidth: width
    implicitHeight: column.implicitHeight

    Rectangle {
        objectName: "modalCard"
        anchors.fill: parent
        radius: 6
        color: Theme.colors.uiUp03

        // A click on the card is no click on the barrier beneath: it must not close the dialog.
        MouseArea { anchors.fill: parent }
    }
    Column {
        id: column
        width: parent.width

        Item { width: 1; height: 24 }
        Item {
            id: contentBox
            x: 24
            width: parent.width - 48
            height: childrenRect.height
        }
        Item { width: 1; height: 24 }
        Row {
            id: buttonRow
            width: parent.width
            readonly property real share: width / ((root.buttons.cancel ? root.buttons.cancelFlex : 0)
                                                   + (root.buttons.confirm ? root.buttons.confirmFlex : 0))
            ModalButton {
                objectName: "cancelButton"
                visible: root.buttons.cancel
                width: root.buttons.cancel ? buttonRow.share * root.buttons.cancelFlex : 0
                height: 56
                title: root.cancelButtonTitle
                fill: Theme.colors.cancel
                textColor: Theme.colors.text01
                roundLeft: true
                roundRight: !root.buttons.confirm
                onTapped: {
                    root.cancelTapped()
                    if (root.closeOnTap)
                        root.finished(1)
                }
            }
            ModalButton {
                objectName: "confirmButton"
                visible: root.buttons.confirm
                width: root.buttons.confirm ? buttonRow.share * root.buttons.confirmFlex : 0
                height: 56
                title: root.confirmButtonTitle
                fill: root.buttons.danger ? Theme.colors.danger : Theme.colors.primary
                textColor: root.buttons.danger ? Theme.fixed.white : Theme.fixed.primaryButtonText
                roundLeft: !root.buttons.cancel
                roundRight: true
                onTapped: root.pressConfirm()
            }
        }
    }
}
