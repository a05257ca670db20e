import QtQuick
import Tindral.Design

// Draws the one overlay slot over the whole window: spinner, text cover, toast, download
// notice or the session-expiry dialog. All but the toast block the window below.
Item {
    id: root

    readonly property int kind: OverlaySlot.kind
    readonly property bool blocking: kind === OverlaySlot.Kind.loading || kind === OverlaySlot.Kind.text
                                     || kind === OverlaySlot.Kind.downloading || kind === OverlaySlot.Kind.dialog

    Component.onCompleted: OverlaySlot.attachView(true)
    Component.onDestruction: OverlaySlot.attachView(false)

    // Modal kinds catch every click and key while they show.
    Rectangle {
        objectName: "overlayBarrier"
        anchors.fill: parent
        visible: root.blocking
        color: root.kind === OverlaySlot.Kind.downloading ? "transparent" : Theme.fixed.overlayBarrier
        focus: root.blocking
        Keys.onPressed: (event) => event.accepted = true
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }
    LoadingSpinner {
        anchors.centerIn: parent
        visible: root.kind === OverlaySlot.Kind.loading
    }
    Text {
        objectName: "overlayText"
        anchors.centerIn: parent
        visible: root.kind === OverlaySlot.Kind.text
        topPadding: 40
        bottomPadding: 40
        width: Math.min(implicitWidth, parent.width)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: "SpoqaHanSansNeo"
        font.pixelSize: 16
        font.weight: Font.Bold
        color: Theme.fixed.white
        text: root.kind === OverlaySlot.Kind.text ? OverlaySlot.message : ""
    }
    Rectangle {
        objectName: "toast"
        anchors.centerIn: parent
        visible: root.kind === OverlaySlot.Kind.toast
        width: toastText.width + 32 + 32
        height: toastText.height + 32
        radius: 4
        color: Theme.fixed.toastBox

        StyledText {
            id: toastText
            anchors.centerIn: parent
            width: Math.max(248 - 32, Math.min(implicitWidth, root.width - 96))
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.text.body1
            color: Theme.fixed.white
            text: root.kind === OverlaySlot.Kind.toast ? OverlaySlot.message : ""
        }
    }
    Rectangle {
        objectName: "downloadingNotice"
        anchors.centerIn: parent
        visible: root.kind === OverlaySlot.Kind.downloading
        width: 300
        height: 40
        color: Theme.fixed.overlayBarrier

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: Theme.fixed.toastBox
        }
        Text {
            anchors.centerIn: parent
            font.family: "SpoqaHanSansNeo"
            font.pixelSize: 14
            font.weight: Font.Normal
            lineHeightMode: Text.FixedHeight
            lineHeight: 14 * 1.37
            color: Theme.fixed.white
            text: root.kind === OverlaySlot.Kind.downloading ? OverlaySlot.message : ""
        }
    }
    TextModal {
        objectName: "sessionDialog"
        anchors.centerIn: parent
        visible: root.kind === OverlaySlot.Kind.dialog
        type: Modal.ModalType.primaryOneButton
        title: "이용 안내"
        subtitle: "로그인 권한이 만료되었습니다.\n다시 로그인해주세요."
        confirmButtonTitle: "확인"
        closeOnTap: false
        onConfirmTapped: OverlaySlot.confirmDialog()
    }
}
