import QtQuick
import Tindral.Design
import Tindral.Ui

// Confirms the data reset and asks whether it takes the application cache along. "확인"
// finishes with the choice (true or false), "취소" with no result. Only the checkbox toggles.
BaseModal {
    id: root
    objectName: "resetModal"

    property bool fullReset: false

    width: 555
    type: Modal.ModalType.primaryTwoButton
    cancelButtonTitle: "취소"
    confirmButtonTitle: "확인"
    closeOnTap: false
    onCancelTapped: root.finished(undefined)
    onConfirmTapped: root.finished(root.fullReset)

    component BodyLine: StyledText {
        anchors.horizontalCenter: parent.horizontalCenter
        textStyle: Theme.text.body2
        color: Theme.colors.text02
    }

    Column {
        width: parent.width

        Item { width: 1; height: 16 }
        StyledText {
            objectName: "modalTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "데이터 초기화 안내"
        }
        Item { width: 1; height: 32 }
        BodyLine { text: "PC 뷰어의 원활한 사용을 위해 PC에 저장된 데이터를 초기화 합니다." }
        Item { width: 1; height: 16 }
        BodyLine { text: "다운로드 된 책은 다시 다운로드 해야하나," }
        BodyLine { text: "회원님의 읽고 있는 책 목록, 독서 노트 등 기록은 유지됩니다." }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "resetDivider"
            width: parent.width
            height: 1
            color: Theme.colors.ui06
        }
        Item { width: 1; height: 16 }
        BodyLine {
            textStyle: Theme.text.body1
            text: "앱 캐시를 포함한 전체 데이터 초기화를 원하신다면 아래 항목을 선택해주세요."
        }
        BodyLine { textStyle: Theme.text.body1; text: "초기화 후에는 다시 로그인해야 합니다." }
        Item { width: 1; height: 4 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            KeyTapTarget {
                objectName: "resetCheckbox"
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                onActivated: root.fullReset = !root.fullReset

                AssetImage {
                    anchors.fill: parent
                    path: root.fullReset ? "assets/images/ic_check_box_on.png" : "assets/images/ic_check_box_off.png"
                }
            }
            StyledText {
                objectName: "resetCheckboxLabel"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: Theme.text.body2
                color: Theme.colors.text02
                text: "캐시를 포함한 전체 데이터 초기화"
            }
        }
    }
}
