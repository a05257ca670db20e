import QtQuick
import Tindral.Design
import Tindral.Shell
import Tindral.Ui

// The rail drawer: the client's name and version over a column of entries, the developer block
// and the environment switch on the internal network, the reset, and the logout at the bottom.
// The rail screen places it at the top left of its content while the drawer flag is set; every
// action is the controller's.
Rectangle {
    id: root
    objectName: "mainRailDrawer"

    readonly property alias controller: drawer
    readonly property color dividerColor: "#80B0B3BC"
    readonly property color farShadow: "#19000000"
    readonly property color nearShadow: "#33000000"
    readonly property string footerText: "© Pagora. All rights reserved."
    // The switch the developer tools register; nothing off the internal network or while none is.
    readonly property url toggleSource: drawer.internalNetwork ? Shell.screenSource("DevApiToggle") : ""

    width: 223
    color: Theme.colors.uiUp

    MainRailDrawerController {
        id: drawer
    }

    // An entry: its title, a gap of 8 and the arrow, the whole line one tap target.
    component Entry: MouseCursorInkWell {
        id: entry

        property string title
        property color textColor: Theme.colors.text03

        width: entryRow.implicitWidth
        height: entryRow.implicitHeight

        Row {
            id: entryRow
            spacing: 8

            StyledText {
                objectName: entry.objectName + "Title"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: Theme.text.body1
                font.family: "SpoqaHanSansNeo"
                color: entry.textColor
                text: entry.title
            }
            DesignIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                path: Theme.assets.arrowRight16
            }
        }
    }

    component Gap: Item {
        width: 1
    }

    // Below the box's own colour (negative z), so only what falls outside it shows.
    ShadowBox {
        anchors.fill: parent
        anchors.margins: -inset
        z: -1
        inset: 16
        shadowColor: root.farShadow
        offsetX: 2
        offsetY: 0
        blur: 6
    }
    ShadowBox {
        anchors.fill: parent
        anchors.margins: -inset
        z: -1
        inset: 8
        shadowColor: root.nearShadow
        offsetX: 0
        offsetY: 0
        blur: 2
    }
    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 24

        Column {
            id: top
            width: parent.width

            MouseCursorInkWell {
                objectName: "drawerClose"
                anchors.right: parent.right
                width: 24
                height: 24
                onTapped: drawer.hide()

                DesignIcon {
                    size: 24
                    path: Theme.assets.close24
                }
            }
            AssetImage {
                objectName: "drawerLogo"
                width: 72
                height: 72
                path: "assets/images/ic_pagora_logo.png"
            }
            Gap { height: 24 }
            StyledText {
                objectName: "drawerAppName"
                textStyle: Theme.text.subhead3
                color: Theme.colors.text01
                text: "파고라문고 (Pagora)"
            }
            Gap { height: 2 }
            Entry {
                objectName: "versionEntry"
                title: "버전 " + Shell.buildString
                textColor: Theme.colors.audio
                onTapped: drawer.tapVersion(Shell.buildString)
            }
            Gap { height: 24 }
            Entry {
                objectName: "updateHistoryEntry"
                title: "업데이트 내역"
                onTapped: drawer.tapUpdateHistory()
            }
            Gap { height: 12 }
            Entry {
                objectName: "noticeEntry"
                title: "공지사항"
                onTapped: drawer.tapNotice()
            }
            Gap { height: 12 }
            Entry {
                objectName: "feedbackEntry"
                title: "피드백 보내기"
                onTapped: drawer.tapFeedback()
            }
            Gap { height: 12 }
            Entry {
                objectName: "licenseEntry"
                title: "오픈소스 라이선스"
                onTapped: drawer.tapLicenses()
            }
            Gap { height: 12 }
            Entry {
                objectName: "darkModeEntry"
                title: "다크모드 설정"
                onTapped: drawer.tapDarkMode()
            }

            // The developer block: the internal network only.
            Loader {
                objectName: "developerBlockLoader"
                active: drawer.internalNetwork
                sourceComponent: Column {
                    objectName: "developerBlock"

                    Gap { height: 12 }
                    Entry {
                        objectName: "autoUpdateEntry"
                        title: "자동 업데이트"
                        onTapped: drawer.tapAutoUpdate()
                    }
                    Gap { height: 12 }
                    Entry {
                        objectName: "apiTestEntry"
                        title: "API 테스트"
                        onTapped: drawer.tapApiTest()
                    }
                    Gap { height: 12 }
                    Entry {
                        objectName: "designSystemEntry"
                        title: "디자인 시스템"
                        onTapped: drawer.tapDesignSystem()
                    }
                    Item {
                        objectName: "addressField"
                        width: content.width
                        height: 32

                        TextInput {
                            id: address
                            objectName: "addressInput"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true
                            selectByMouse: true
                            font.family: Theme.text.body2.family
                            font.pixelSize: Theme.text.body2.size
                            color: Theme.colors.text01
                            onAccepted: drawer.submitAddress(text)
                        }
                        StyledText {
                            objectName: "addressHint"
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: address.text.length === 0
                            elide: Text.ElideRight
                            textStyle: Theme.text.body2
                            color: Theme.colors.placeholder
                            text: drawer.addressHint
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: address.activeFocus ? Theme.colors.focus : Theme.colors.ui06
                        }
                    }
                }
            }

            Gap { height: 24 }
            Rectangle {
                objectName: "drawerDivider"
                width: parent.width
                height: 1
                color: root.dividerColor
            }
            Gap { height: 24 }
            MouseCursorInkWell {
                objectName: "resetEntry"
                width: resetRow.implicitWidth
                height: resetRow.implicitHeight
                onTapped: drawer.tapReset()

                Row {
                    id: resetRow
                    spacing: 8

                    DesignIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 16
                        path: Theme.assets.refresh16
                    }
                    StyledText {
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: Theme.text.body1
                        font.family: "SpoqaHanSansNeo"
                        color: Theme.colors.text03
                        text: "데이터 초기화"
                    }
                }
            }
        }

        // Pushed to the bottom: the switch, the logout and the footer.
        Column {
            id: bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Loader {
                id: toggle
                objectName: "drawerToggleLoader"
                active: root.toggleSource.toString().length > 0
                source: root.toggleSource
            }
            Gap { height: toggle.item ? 4 : 0 }
            MouseCursorInkWell {
                objectName: "logoutButton"
                width: parent.width
                height: 40
                onTapped: drawer.tapLogout()

                Rectangle {
                    width: parent.width
                    height: parent.height
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.colors.ui06

                    StyledText {
                        anchors.centerIn: parent
                        textStyle: Theme.text.body1
                        color: Theme.colors.text02
                        text: "로그아웃"
                    }
                }
            }
            Gap { height: 16 }
            StyledText {
                objectName: "drawerFooter"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: Theme.text.caption2
                font.pixelSize: 8
                color: Theme.colors.text03
                text: root.footerText
            }
        }
    }
}
