import QtQuick
import Tindral.Design
import Tindral.Shell

// The sign-in screen: the intro picture under the logo and the two ways into the service's web
// login, which opens in the browser. The terms dialog comes over it while the agreement is due.
Item {
    id: screen
    objectName: "authScreen"

    // The picture's own proportions (20:13); at or below this height-to-width ratio the window is
    // at least as wide as the picture, which then spans the width.
    readonly property real introAspect: 1.5384615384615385
    readonly property real widthFitRatio: 0.65
    readonly property bool introFitsWidth: width > 0 && height / width <= widthFitRatio
    readonly property bool internal: Auth.isInternalNetwork()

    Component.onCompleted: Qt.callLater(Auth.showAgreementIfDue)

    ScreenLoadReport {
        screenName: "AuthScreen"
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        clip: true

        AssetImage {
            objectName: "introImage"
            anchors.centerIn: parent
            width: screen.introFitsWidth ? screen.width : screen.height * screen.introAspect
            height: width / screen.introAspect
            fillMode: Image.Stretch
            path: "assets/images/img_intro.png"
        }
    }

    AssetImage {
        objectName: "introLogo"
        anchors.top: parent.top
        anchors.topMargin: 80
        anchors.horizontalCenter: parent.horizontalCenter
        width: 180
        height: 36
        path: "assets/images/intro_logo.png"
    }

    BaseButton {
        objectName: "subscribeButton"
        anchors.bottom: signIn.top
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240
        height: 48
        radius: height / 2
        title: "첫 달 무료로 구독 시작하기"
        onTapped: Auth.startBrowserLogin()
    }

    Item {
        id: signIn
        objectName: "signInLink"
        anchors.bottom: strip.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: signInRow.width
        height: signInRow.height

        Row {
            id: signInRow

            StyledText {
                textStyle: Theme.text.body1
                color: Theme.fixed.white
                opacity: 0.7
                text: "이미 파고라 회원이라면? "
            }
            StyledText {
                textStyle: Theme.text.body1
                font.weight: Font.Bold
                color: Theme.fixed.white
                text: "로그인"
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Auth.startBrowserLogin()
        }
    }

    Item {
        id: strip
        objectName: "authBottomStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 60

        Loader {
            objectName: "devApiToggleLoader"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            active: screen.internal && source.toString().length > 0
            source: screen.internal ? Shell.screenSource("DevApiToggle") : ""
        }
    }
}
