import QtQuick
import Tindral.Design
import Tindral.Shell

// The business member's e-mail: the id before "@", the company domain, the consent, and the
// request for a code. The state lives in C++; this view only shows it.
Item {
    id: screen
    objectName: "b2bEmailScreen"

    // The screen-load trace hears of the first frame.
    ScreenLoadReport {
        screenName: "B2BEmailScreen"
    }

    readonly property var state: B2B.emailState(screen)

    // A tap on the background takes the keyboard focus away.
    MouseArea { anchors.fill: parent; onClicked: screen.forceActiveFocus() }
    Rectangle { anchors.fill: parent; color: Theme.colors.uiBackground; z: -1 }

    Column {
        width: Math.min(parent.width - 48, 480)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        spacing: 0

        StyledText {
            width: parent.width
            textStyle: Theme.text.display1
            color: Theme.colors.text01
            text: "파고라문고 기업회원 인증"
        }
        Item { width: 1; height: 8 }
        StyledText {
            width: parent.width
            wrapMode: Text.Wrap
            textStyle: Theme.text.body2
            color: Theme.colors.text03
            text: "회원 인증이 필요해요.\n인증번호를 받을 이메일 주소를 입력해 주세요."
        }
        Item { width: 1; height: 32 }

        Row {
            width: parent.width
            spacing: 10

            Rectangle {
                objectName: "idBox"
                width: (parent.width - 10) / 2
                height: 56
                radius: 4
                color: "transparent"
                border.width: 1
                border.color: idField.activeFocus || idField.text.length > 0 ? Theme.colors.text01 : Theme.colors.ui06

                StyledText {
                    x: 12; y: 6
                    textStyle: Theme.text.caption2
                    color: Theme.colors.text03
                    text: "기업회원 이메일"
                }
                TextInput {
                    id: idField
                    objectName: "idField"
                    x: 12; y: 26
                    width: parent.width - 24
                    clip: true
                    color: Theme.colors.text01
                    font.pixelSize: 15
                    text: screen.state.idText
                    onTextEdited: screen.state.idText = text
                    Keys.onTabPressed: domainBox.forceActiveFocus()
                }
                StyledText {
                    x: 12; y: 26
                    visible: idField.text.length === 0
                    textStyle: Theme.text.body2
                    color: Theme.colors.text04
                    text: "아이디 입력"
                }
            }

            Rectangle {
                id: domainBox
                objectName: "domainBox"
                width: (parent.width - 10) / 2
                height: 56
                radius: 4
                color: "white"
                border.width: 1
                border.color: Theme.colors.text01

                StyledText {
                    x: 12
                    width: parent.width - 40
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    textStyle: Theme.text.body2
                    color: "black"
                    text: screen.state.selectedDomain
                }
                StyledText {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    textStyle: Theme.text.body2
                    color: "black"
                    text: "▾"
                }
                MouseArea { anchors.fill: parent; onClicked: menu.visible = !menu.visible }

                Rectangle {
                    id: menu
                    objectName: "domainMenu"
                    visible: false
                    z: 10
                    y: parent.height
                    width: Math.min(200, parent.width)
                    height: Math.min(200, menuColumn.implicitHeight)
                    color: "white"
                    border.color: Theme.colors.ui06
                    clip: true
                    Column {
                        id: menuColumn
                        width: parent.width
                        Repeater {
                            model: screen.state.domains
                            StyledText {
                                width: menuColumn.width
                                height: 36
                                leftPadding: 12
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textStyle: Theme.text.body2
                                color: "black"
                                text: modelData
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: { screen.state.selectedDomain = modelData; menu.visible = false }
                                }
                            }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 32 }

        StyledText { textStyle: Theme.text.headline; color: Theme.colors.text01; text: "약관 동의" }
        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: 24

            Row {
                id: consentRow
                objectName: "consent"
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                AssetImage {
                    width: 18; height: 18
                    path: screen.state.agreed ? "assets/images/ic_check_box_on.png" : "assets/images/ic_check_box_off.png"
                }
                StyledText {
                    textStyle: Theme.text.body2
                    color: Theme.colors.text01
                    text: "[필수] 개인정보 수집 및 이용 동의"
                }
            }
            MouseArea { anchors.fill: consentRow; onClicked: screen.state.agreed = !screen.state.agreed }
            StyledText {
                objectName: "termsLink"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                textStyle: Theme.text.body2
                color: Theme.colors.text03
                font.underline: true
                text: "보기"
                MouseArea { anchors.fill: parent; onClicked: screen.state.openTerms() }
            }
        }
        Item { width: 1; height: 32 }

        BaseButton {
            objectName: "sendButton"
            width: parent.width
            height: 48
            type: "primary"
            title: "인증번호 보내기"
            isEnabled: screen.state.canSend
            onTapped: screen.state.onConfirm()
        }
    }
}
