import QtQuick
import Tindral.Design
import Tindral.Shell
import Tindral.Ui

// The page of "/main_webview": the main window's one web view, a floating back button on pages
// that are not tab roots, and the white cover while a page loads. The view itself belongs to its
// controller and outlives the screen, so leaving and coming back keeps the page.
Item {
    id: screen

    MainWebviewScreenState {
        id: state
        area: viewArea
    }

    Item {
        id: viewArea
        objectName: "viewArea"
        anchors.fill: parent
    }

    Item {
        id: backButton
        objectName: "backButton"
        visible: state.backButtonShown
        x: 8
        y: 36
        width: 30
        height: 30

        ShadowBox {
            anchors.fill: parent
            anchors.margins: -inset
            inset: 16
            radius: 20
            shadowColor: Theme.fixed.buttonShadowNear
            offsetY: 2
            blur: 8
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.colors.uiBackground
        }
        AssetImage {
            anchors.centerIn: parent
            height: 18
            width: 18
            path: "assets/images/header_ar_back.png"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: state.back()
        }
    }

    LoadingScreen {
        anchors.fill: parent
        loading: state.loading
    }

    ScreenLoadReport {
        screenName: "MainWebviewScreen"
    }
}
