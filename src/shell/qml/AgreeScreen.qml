import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Tindral.Design
import Tindral.Shell

// The terms of use of the PC viewer, in the dialog over the sign-in screen. "동의" records the
// agreement; "동의 안함" closes the client without recording anything.
Item {
    id: root
    objectName: "agreeScreen"

    signal finished(var result)

    // The terms as articles: a bold heading, then its paragraphs.
    readonly property var articles: [
        { heading: "제1조 [목적]", paragraphs: [
            "이 약관은 회사가 제공하는 파고라 PC 뷰어 프로그램(이하 \"PC 뷰어\")의 설치와 이용에 관하여 회사와 회원 사이의 권리, 의무 및 책임 사항을 정하는 것을 목적으로 합니다."] },
        { heading: "제2조 [용어 정의]", paragraphs: [
            "① \"회원\"이란 회사의 서비스에 가입하여 이 약관에 따라 PC 뷰어를 이용하는 자를 말합니다. ② \"소프트웨어\"란 회사가 제공하는 프로그램과 그 부속 자료를 말합니다.",
            "③ \"서비스\"란 회사가 회원에게 제공하는 전자책 구독 서비스를 말합니다. ④ \"PC 뷰어 프로그램\"이란 회원이 개인용 컴퓨터에서 전자책을 내려받아 읽을 수 있도록 회사가 제공하는 소프트웨어를 말합니다."] },
        { heading: "제3조 [이용약관의 효력 및 개정]", paragraphs: [
            "이 약관은 회원이 PC 뷰어를 설치하는 과정에서 동의함으로써 효력이 발생합니다. 회사는 관련 법령을 위배하지 않는 범위에서 약관을 개정할 수 있으며, 개정 내용은 적용일 전에 PC 뷰어 또는 서비스 화면에 공지합니다."] },
        { heading: "제4조 [이용계약의 성립]", paragraphs: [
            "이용계약은 PC 뷰어를 내려받기 전 또는 설치하는 과정에서 이 약관을 표시하고 회원이 동의함으로써 성립합니다. 회원이 타인의 정보를 도용하는 등 부정한 방법으로 신청한 경우 회사는 승낙을 철회할 수 있습니다."] },
        { heading: "제5조 [약관의 해석]", paragraphs: [
            "이 약관에서 정하지 않은 사항과 이 약관의 해석은 관련 법령과 회사가 정한 서비스 이용약관에 따릅니다."] },
        { heading: "제6조 [회사의 의무]", paragraphs: [
            "회사는 회원이 PC 뷰어를 설치하고 이용할 수 있도록 무상의 사용권을 부여하며, 소프트웨어에 장애가 생긴 경우 지체 없이 수리하도록 노력합니다. 다만 천재지변, 비상사태 등 부득이한 경우에는 서비스를 제한하거나 중단할 수 있습니다."] },
        { heading: "제7조 [회원의 의무]", paragraphs: [
            "회원은 이 약관과 서비스 이용약관을 준수하여야 하며, PC 뷰어를 수정, 변경, 대여, 판매하거나 권리 표시를 제거하는 행위, 회사 또는 제3자의 권리를 침해하는 행위를 하여서는 안 됩니다."] },
        { heading: "제8조 [소프트웨어의 저작권]", paragraphs: [
            "PC 뷰어에 관한 저작권과 지식재산권은 회사에 귀속되며, 회원은 이 약관에 따라 PC 뷰어를 이용할 수 있는 사용권만을 가집니다."] },
        { heading: "제9조 [개인정보보호]", paragraphs: [
            "회사는 서비스 제공에 필요한 최소한의 개인정보만을 회원의 동의를 받아 수집하며, 수집한 정보를 동의 받은 목적 외로 이용하거나 회원의 동의 없이 제3자에게 제공하지 않습니다."] },
        { heading: "제10조 [데이터 및 기타 자료의 수집 및 사용]", paragraphs: [
            "회사는 PC 뷰어의 품질 개선을 위하여 회원의 PC 환경 정보를 수집할 수 있으며, PC 뷰어의 기능에 필요한 추가 구성 요소는 회원의 동의를 받아 설치합니다."] },
        { heading: "제11조 [회사의 계약해제·해지]", paragraphs: [
            "회원이 이 약관을 위반한 경우 회사는 이용계약을 해제하거나 해지할 수 있으며, 회원은 이에 대하여 회사가 정한 절차에 따라 이의를 제기할 수 있습니다."] },
        { heading: "제12조 [회원의 계약해제·해지]", paragraphs: [
            "회원은 언제든지 PC 뷰어를 삭제함으로써 이용계약을 해지할 수 있습니다."] },
        { heading: "제13조 [회원의 손해배상책임]", paragraphs: [
            "회원이 이 약관을 위반하여 회사에 손해를 입힌 경우 회원은 회사에 그 손해를 배상하여야 합니다."] },
        { heading: "제14조 [면책조항]", paragraphs: [
            "회사는 천재지변 또는 이에 준하는 불가항력, 회원의 귀책 사유로 인한 장애, 회원의 PC 환경에서 생긴 영향에 대하여 책임을 지지 않습니다."] },
        { heading: "제15조 [관할법원]", paragraphs: [
            "이 약관과 관련하여 분쟁이 생긴 경우 회사와 회원은 먼저 성실히 협의하며, 협의가 이루어지지 않으면 관할 법원에 소를 제기할 수 있습니다."] },
        { heading: "부칙", paragraphs: ["이 약관은 2020년 10월 27일부터 적용됩니다."] },
        { heading: "부칙", paragraphs: ["이 약관은 2025년 04월 01일부터 적용됩니다."] }
    ]

    width: Window.width * 0.9
    height: Window.height * 0.9

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.topMargin: 60
        anchors.bottomMargin: 24
        radius: 12
        color: Theme.colors.uiBackground

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 48
            spacing: 16

            StyledText {
                objectName: "agreeTitle"
                textStyle: Theme.text.headline
                font.pixelSize: 36
                font.weight: Font.Bold
                text: "파고라 문고"
            }
            StyledText {
                textStyle: Theme.text.subhead2
                font.weight: Font.Bold
                text: "PC 뷰어 소프트웨어 이용 약관"
            }
            StyledText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textStyle: Theme.text.body1
                text: "파고라 PC 뷰어를 사용하기 위해서는 아래 약관의 동의가 필요합니다."
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.ui04

                Flickable {
                    objectName: "termsScroll"
                    anchors.fill: parent
                    anchors.margins: 24
                    clip: true
                    contentWidth: width
                    contentHeight: terms.height
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: terms
                        width: parent.width

                        Repeater {
                            model: root.articles
                            delegate: Column {
                                id: article
                                required property var modelData
                                width: terms.width

                                StyledText {
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    textStyle: Theme.text.body1
                                    font.weight: Font.Bold
                                    text: article.modelData.heading
                                }
                                Repeater {
                                    model: article.modelData.paragraphs
                                    delegate: Column {
                                        required property string modelData
                                        required property int index
                                        width: article.width
                                        Item { width: 1; height: 24 }
                                        StyledText {
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                            textStyle: Theme.text.body1
                                            text: parent.modelData
                                        }
                                    }
                                }
                                Item { width: 1; height: 48 }
                            }
                        }
                    }
                }
            }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: 24

                BaseButton {
                    objectName: "disagreeButton"
                    width: 100
                    height: 48
                    radius: 4
                    fontSize: 16
                    type: "cancel"
                    title: "동의 안함"
                    onTapped: {
                        root.finished(false)
                        Auth.disagree()
                    }
                }
                BaseButton {
                    objectName: "agreeButton"
                    width: 100
                    height: 48
                    radius: 4
                    fontSize: 16
                    type: "primary"
                    title: "동의"
                    onTapped: {
                        Auth.agree()
                        root.finished(true)
                    }
                }
            }
        }
    }
}
