import QtQuick
import Tindral.Design
import Tindral.Ui

// The subscription prompt. "구독하기" closes the dialog first, then asks for a signed-in address
// of the product page and opens it in the browser.
BaseModal {
    id: root
    objectName: "payModal"

    type: Modal.ModalType.primaryTwoButton
    cancelButtonTitle: "닫기"
    confirmButtonTitle: "구독하기"
    closeOnTap: false
    onCancelTapped: root.finished(undefined)
    onConfirmTapped: {
        root.finished(undefined)
        PromptDialogActions.subscribe()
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
            text: "구독하고 무제한으로 즐겨요"
        }
        Item { width: 1; height: 16 }
        StyledText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.text.body1
            color: Theme.colors.text03
            text: "회원님이 지금 관심있는 도서를 포함하여\n다양한 독서 콘텐츠와 독서 습관 챌린지까지\n무제한으로 즐겨보세요."
        }
        Item { width: 1; height: 16 }
        AssetImage {
            objectName: "payPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280
            height: 160
            path: "assets/images/img_bookandgirl_280.png"
        }
    }
}
