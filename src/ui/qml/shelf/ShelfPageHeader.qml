import QtQuick
import Tindral.Design
import Tindral.Ui

// What the shelf page shows above the grid: the header with the library background, the
// member's name and (online) avatar, follow line, buttons and cards; the offline notice while
// not connected; then a gap of 20.
Column {
    id: root

    property QtObject shelfState // a MyShelfState
    readonly property bool online: shelfState ? shelfState.online : true

    width: parent ? parent.width : 0

    Rectangle {
        id: header
        objectName: "shelfHeader"
        width: root.width
        height: root.shelfState ? root.shelfState.headerHeight : 0
        color: Theme.colors.uiBackground
        clip: true

        LibraryBackgroundView {
            width: parent.width
            height: 400
            shelfState: root.shelfState
        }

        MaxWidthContainer {
            anchors.fill: parent
            implicitHeight: header.height // its content is placed against its edges
            maxWidth: 1550
            horizontalPadding: 8

            Row {
                objectName: "profileLine"
                y: 48

                Item { width: 12; height: 1; visible: root.online }
                Item {
                    objectName: "avatar"
                    visible: root.online
                    width: 56
                    height: 56
                    // The picture drawn as a circle; the person icon when there is none.
                    Canvas {
                        id: avatarPicture
                        objectName: "avatarPicture"
                        anchors.fill: parent
                        visible: root.shelfState && root.shelfState.avatarUrl.toString().length > 0
                        readonly property url source: root.shelfState ? root.shelfState.avatarUrl : ""
                        onSourceChanged: if (source.toString().length > 0) loadImage(source)
                        onImageLoaded: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            if (!isImageLoaded(source))
                                return
                            ctx.beginPath()
                            ctx.arc(28, 28, 28, 0, 2 * Math.PI)
                            ctx.clip()
                            ctx.drawImage(source, 0, 0, 56, 56)
                        }
                    }
                    PersonIcon {
                        objectName: "avatarPersonIcon"
                        visible: !avatarPicture.visible
                        anchors.fill: parent
                        color: Theme.colors.text04
                    }
                }
                Item { width: 16; height: 1; visible: root.online }

                Column {
                    Row {
                        StyledText {
                            objectName: "shelfNickname"
                            text: root.shelfState ? root.shelfState.nickname : ""
                            textStyle: Theme.text.display1
                            color: "#242424"
                        }
                        StyledText {
                            text: "의 서재"
                            textStyle: Theme.text.display1
                            color: "#242424"
                        }
                    }
                    Item { width: 1; height: 2; visible: root.online }
                    FollowLine {
                        objectName: "followLine"
                        visible: root.online
                        shelfState: root.shelfState
                    }
                }
            }

            Row {
                objectName: "headerButtons"
                visible: root.online
                y: 48
                anchors.right: parent.right
                spacing: 16

                MouseCursorInkWell {
                    objectName: "writeButton"
                    width: 24
                    height: 24
                    onTapped: root.shelfState.onTapWriteBtn()
                    DesignIcon { path: Theme.assets.addPost; size: 24 }
                }
                MouseCursorInkWell {
                    objectName: "menuButton"
                    width: 24
                    height: 24
                    onTapped: root.shelfState.onTapMenuBtn()
                    DesignIcon { path: Theme.assets.menu; size: 24 }
                }
            }

            ShelfCards {
                objectName: "shelfCards"
                visible: root.online
                width: parent.width
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root.shelfState && root.shelfState.paid ? 15 : 59
                shelfState: root.shelfState
            }
        }
    }

    Rectangle {
        objectName: "offlineNotice"
        visible: !root.online
        width: root.width
        height: visible ? notice.implicitHeight + 16 : 0
        color: Theme.colors.ui03

        Column {
            id: notice
            x: 10
            y: 8
            width: parent.width - 20 - 24 - 8
            Row {
                spacing: 0
                AirplaneOffIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    color: Theme.colors.text01
                }
                StyledText {
                    text: "오프라인 상태"
                    textStyle: Theme.text.subhead3
                    font.pixelSize: 14
                    color: Theme.colors.text01
                }
            }
            StyledText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "다운로드 받은 책만 볼 수 있습니다. 서버 장애를 비롯한 오류 발생 시 오프라인 상태로 전환될 수 있습니다."
                textStyle: Theme.text.caption2
                color: Theme.colors.text02
            }
        }
        MouseCursorInkWell {
            objectName: "refreshButton"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            onTapped: root.shelfState.onTapRefresh()
            AssetImage { width: 24; height: 24; path: "assets/images/icon-refresh-24_2.png" }
        }
    }

    Item { width: 1; height: 20 }
}
