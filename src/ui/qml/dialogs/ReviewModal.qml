import QtQuick
import Tindral.Design
import Tindral.Ui

// The occasional review prompt: one button, "다음에 하기", which puts the prompt off from today.
// The inquiry link opens the customer-inquiry page in the browser and leaves the dialog open.
BaseModal {
    id: root
    objectName: "reviewModal"

    type: Modal.ModalType.cancelOneButton
    cancelButtonTitle: "다음에 하기"
    closeOnTap: false
    onCancelTapped: {
        PromptDialogActions.postponeReview()
        root.finished(undefined)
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
            text: "파고라문고, 이런 점이 좋아요!"
        }
        Item { width: 1; height: 16 }
        StyledText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.text.body1
            color: Theme.colors.text03
            text: "회원님의 소중한 의견은\n서비스 개선에 참고하고 있습니다."
        }
        Item { width: 1; height: 16 }
        AssetImage {
            objectName: "reviewPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 194
            path: "assets/images/img_review_popup.png"
        }
        Item { width: 1; height: 16 }
        StyledText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.text.body1
            color: Theme.colors.text03
            text: "※ 궁금한 사항은 고객센터에 남겨주세요."
        }
        Item { width: 1; height: 6 }
        KeyTapTarget {
            objectName: "reviewInquiryLink"
            anchors.horizontalCenter: parent.horizontalCenter
            width: link.implicitWidth
            height: link.implicitHeight
            onActivated: PromptDialogActions.openInquiryPage()

            StyledText {
                id: link
                textStyle: Theme.text.subhead2
                color: Theme.fixed.primaryButtonText
                font.underline: true
                text: "1:1 문의 바로가기"
            }
        }
    }
}
