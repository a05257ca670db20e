import QtQuick
import Tindral.Design
import Tindral.Ui

// One cell of the downloaded-books grid: the cover with its badges and, while the pointer is over
// a book that can be opened, the panel that opens it or its detail page; below it the text block.
// A book the desktop viewer cannot show is dimmed and marked, and a click says why.
Item {
    id: cell

    property alias item: bookState.item // a ShelfBookItem
    readonly property alias bookState: bookState

    implicitHeight: column.implicitHeight

    ResponsiveBookState { id: bookState }

    Column {
        id: column
        x: 4
        width: cell.width - 8
        anchors.bottom: parent.bottom
        spacing: 0

        Item {
            id: coverArea
            objectName: "coverArea"
            width: column.width
            height: cover.height

            MouseArea {
                id: hoverArea
                objectName: "coverHover"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: bookState.setHover(true)
                onExited: bookState.setHover(false)
                onClicked: bookState.onTapUnSupport()

                BookBadge {
                    id: cover
                    objectName: "bookCover"
                    width: parent.width
                    height: implicitHeight
                    bookState: bookState
                    opacity: bookState.openable ? 1.0 : 0.3
                }
                Item {
                    objectName: "hoverPanel"
                    visible: bookState.isHover
                    width: cover.width
                    height: cover.height

                    MouseArea {
                        objectName: "lockPanel"
                        visible: bookState.locked
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bookState.moveToBookDetail()

                        DesignIcon {
                            objectName: "lockIcon"
                            anchors.centerIn: parent
                            size: 16
                            path: Theme.assets.lock
                        }
                    }
                    Rectangle {
                        objectName: "openPanel"
                        visible: !bookState.locked
                        anchors.fill: parent
                        color: Qt.rgba(0, 0, 0, 0.6)

                        Column {
                            anchors.centerIn: parent
                            spacing: 16

                            Rectangle {
                                objectName: "readNowButton"
                                width: 83; height: 32; radius: 4
                                color: Theme.fixed.white
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 2
                                    AssetImage {
                                        width: 20; height: 20
                                        anchors.verticalCenter: parent.verticalCenter
                                        path: "assets/images/icon-book_open-24_1.png"
                                    }
                                    StyledText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textStyle: Theme.text.caption2
                                        color: "#242424" // on the white button in both themes
                                        text: "바로 읽기"
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: bookState.onTapHoverView()
                                }
                            }
                            Item {
                                objectName: "bookInfoButton"
                                visible: bookState.online
                                width: 83; height: 32
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4
                                    AssetImage {
                                        width: 16; height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        path: "assets/images/icon-info-16_1-book.png"
                                        tint: Theme.fixed.white
                                    }
                                    StyledText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textStyle: Theme.text.caption2
                                        color: Theme.fixed.white
                                        text: "책 정보"
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: bookState.moveToBookDetail()
                                }
                            }
                        }
                    }
                }
            }
            AssetImage {
                objectName: "unsupportedMark"
                visible: !bookState.openable
                anchors.centerIn: coverArea
                width: 60; height: 60
                path: "assets/images/ic_unsupport.png"
                MouseArea {
                    anchors.fill: parent
                    onClicked: bookState.onTapUnSupport()
                }
            }
        }
        Item { width: 1; height: 8 }
        BookContent {
            objectName: "bookContent"
            width: column.width
            height: 120
            bookState: bookState
        }
    }
}
