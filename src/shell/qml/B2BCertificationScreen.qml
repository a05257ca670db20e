import QtQuick
import Tindral.Design
import Tindral.Shell

// The code the service mailed, entered within 30 minutes. The countdown and the calls live in
// the C++ state; this view only shows them.
Item {
    id: screen
    objectName: "b2bCertificationScreen"

    // The screen-load trace hears of the first frame.
    ScreenLoadReport {
        screenName: "B2BCertificationScreen"
    }

    readonly property var state: B2B.certificationState(screen)

    Connections {
        target: screen.state
        function onFocusCodeField() { codeField.forceActiveFocus() }
    }

    MouseArea { anchors.fill: parent; onClicked: screen.forceActiveFocus() }
    Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground; z: -1 }

    Column {
        width: Math.min(parent.width - 48, 480)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60

        StyledText { textStyle: Theme.text.display1; color: Theme.colors.text01; text: "인증번호 확인" }
        Item { width: 1; height: 8 }
        StyledText {
            textStyle: Theme.text.body2
            color: Theme.colors.text03
            text: "입력하신 이메일로 발송한 인증번호를 입력해주세요"
        }
        StyledText {
            textStyle: Theme.text.body2
            color: Theme.colors.danger
            text: "30분 이내에 인증번호를 입력해 주세요"
        }
        Item { width: 1; height: 32 }

        Rectangle {
            objectName: "codeBox"
            width: parent.width
            height: 56
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: codeField.activeFocus || codeField.text.length > 0 ? Theme.colors.text01 : Theme.colors.ui06

            StyledText {
                x: 12; y: 6
                textStyle: Theme.text.caption2
                color: Theme.colors.text03
                text: "인증번호"
            }
            TextInput {
                id: codeField
                objectName: "codeField"
                x: 12; y: 26
                width: parent.width - 120
                clip: true
                color: Theme.colors.text01
                font.pixelSize: 15
                inputMethodHints: Qt.ImhDigitsOnly
                text: screen.state.code
                onTextEdited: {
                    screen.state.code = text
                    if (text !== screen.state.code)
                        text = screen.state.code
                }
            }
            StyledText {
                x: 12; y: 26
                visible: codeField.text.length === 0
                textStyle: Theme.text.body2
                color: Theme.colors.text04
                text: "인증번호 6자리 입력"
            }
            Row {
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 8
                AssetImage {
                    objectName: "clearCode"
                    width: 16; height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    path: "assets/images/ic_delete_white.png"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: { screen.state.code = ""; codeField.forceActiveFocus() }
                    }
                }
                StyledText {
                    objectName: "remainingTime"
                    horizontalAlignment: Text.AlignRight
                    textStyle: Theme.text.body2
                    color: Theme.colors.danger
                    text: screen.state.remainingText
                }
            }
        }
        Item { width: 1; height: 12 }
        Row {
            StyledText { textStyle: Theme.text.body2; color: Theme.colors.text03; text: "인증번호가 오지 않는다면? " }
            StyledText {
                objectName: "resendLink"
                textStyle: Theme.text.body2
                color: Theme.colors.text01
                font.underline: true
                text: "재발송"
                MouseArea { anchors.fill: parent; onClicked: screen.state.resend() }
            }
        }
        Item { width: 1; height: 32 }
        BaseButton {
            objectName: "confirmButton"
            width: parent.width
            height: 48
            type: "primary"
            title: "인증하기"
            isEnabled: screen.state.canConfirm
            onTapped: screen.state.onConfirm()
        }
        Item { width: 1; height: 32 }
        StyledText { textStyle: Theme.text.subhead2; color: Theme.colors.text01; text: "유의사항" }
        Item { width: 1; height: 8 }
        StyledText {
            textStyle: Theme.text.caption2
            color: Theme.colors.text03
            text: " • 메일이 도착하지 않은 경우, 스팸메일함을 확인해 주세요."
        }
    }
}
