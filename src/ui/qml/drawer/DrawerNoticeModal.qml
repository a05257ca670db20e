import QtQuick
import Tindral.Design

// The drawer's notice: what to do when an update fails. Its one button closes it.
BaseModal {
    id: root
    objectName: "drawerNoticeModal"

    width: 400
    type: Modal.ModalType.primaryOneButton
    confirmButtonTitle: "확인"

    component Line: StyledText {
        width: parent.width
        wrapMode: Text.Wrap
        textStyle: Theme.text.body1
        color: Theme.colors.text01
    }

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "안내"
        }
        Item { width: 1; height: 32 }
        Line { text: "업데이트 중 오류가 발생하는 경우 아래 순서로 이용해주세요!" }
        Item { width: 1; height: 16 }
        Line { text: "1. PC 재부팅" }
        Item { width: 1; height: 8 }
        Line { text: "2. 기존 PC뷰어 파일 삭제" }
        Item { width: 1; height: 8 }
        Line { text: "3. 다운로드 페이지에서 다시 설치" }
    }
}
