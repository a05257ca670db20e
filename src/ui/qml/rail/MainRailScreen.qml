import QtQuick
import Tindral.Design
import Tindral.Shell
import Tindral.Ui

// The frame of the main window after sign-in: the navigation rail on the left (hidden in full
// screen), and over the routed page the drawer, the sliding download panel and the story bubble.
// Everything it does is the rail state's.
Rectangle {
    id: root
    objectName: "mainRailScreen"

    // The routed location, as the router view hands it over.
    property string screen
    property string location
    property bool fades: true
    property bool inShelf: false

    readonly property alias railState: rail
    readonly property real railWidth: 70
    readonly property color selectedLabelColor: "#FFFFB904"
    readonly property real panelShownBottom: 16
    readonly property real panelHiddenBottom: -460

    color: Theme.colors.uiBackground

    MainRailScreenState {
        id: rail
    }

    ScreenLoadReport {
        screenName: "MainRailScreen"
    }

    Rectangle {
        id: railBar
        objectName: "rail"
        visible: !rail.fullScreen
        width: visible ? root.railWidth : 0
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: Theme.colors.uiUp

        Rectangle {
            width: 1
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            color: Theme.colors.ui04
        }

        Column {
            anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
            topPadding: 16
            spacing: 16

            // A tab: its icon over its label, highlighted while selected or under the pointer.
            Repeater {
                model: rail.tabs
                Item {
                    id: tabItem
                    objectName: "railTab_" + modelData.tab
                    readonly property int tab: modelData.tab
                    readonly property bool highlighted: rail.selectedTab === tab || rail.hoveredTab === tab

                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 42
                    height: 48

                    Column {
                        anchors.centerIn: parent
                        DesignIcon {
                            objectName: "railTabIcon_" + tabItem.tab
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 24
                            path: tabItem.highlighted ? modelData.selectedIcon : Theme.assets[modelData.iconKey]
                        }
                        StyledText {
                            objectName: "railTabLabel_" + tabItem.tab
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: 18
                            verticalAlignment: Text.AlignVCenter
                            textStyle: Theme.text.caption2
                            font.family: "SpoqaHanSansNeo"
                            font.letterSpacing: -0.6
                            lineHeight: font.pixelSize
                            color: tabItem.highlighted ? root.selectedLabelColor : Theme.colors.text03
                            text: modelData.label
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: rail.hoverTab(tabItem.tab)
                        onExited: if (rail.hoveredTab === tabItem.tab) rail.leaveTab()
                        onClicked: rail.tapTab(tabItem.tab)
                    }
                }
            }

            MouseCursorInkWell {
                objectName: "drawerToggle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: toggleColumn.implicitHeight
                onTapped: rail.toggleDrawer()

                Column {
                    id: toggleColumn
                    Rectangle { width: 24; height: 1; color: Theme.colors.text04 }
                    Item { width: 1; height: 24 }
                    DesignIcon {
                        objectName: "drawerToggleIcon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 16
                        path: "assets/images/icon-setting-16_1.png"
                        tint: rail.drawerOpen ? Theme.colors.audio : Theme.colors.text04
                    }
                }
            }
        }

        // Only while connected: the last-read book and the refresh.
        Column {
            objectName: "railBottomGroup"
            visible: rail.connected
            anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }

            LastReadThumbnail {
                objectName: "lastReadThumbnail"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: rail.hasLastRead
                source: rail.lastReadThumbnail
                downloaded: rail.lastReadDownloaded
                backdrop: railBar.color
                onTapped: rail.tapLastRead()
            }
            Item { width: 1; height: 26 }
            MouseCursorInkWell {
                objectName: "railRefresh"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 24
                height: 24
                onTapped: rail.refresh()
                DesignIcon {
                    size: 24
                    path: "assets/images/icon-refresh-24_2.png"
                }
            }
            Item { width: 1; height: 32 }
        }
    }

    Item {
        id: content
        objectName: "railContent"
        anchors { top: parent.top; bottom: parent.bottom; left: railBar.right; right: parent.right }

        RoutedPage {
            anchors.fill: parent
            visible: !root.inShelf
            screen: root.inShelf ? "" : root.screen
            location: root.location
            fades: root.fades
        }
        Loader {
            anchors.fill: parent
            active: root.inShelf
            sourceComponent: MyShelfShell {
                screen: root.screen
                location: root.location
            }
        }

        // While the drawer is open, a tap on the page closes it.
        MouseArea {
            anchors.fill: parent
            enabled: rail.drawerOpen
            visible: rail.drawerOpen
            onClicked: rail.closeDrawer()
        }

        Loader {
            id: drawer
            objectName: "railDrawer"
            x: 0
            y: 0
            height: content.height
            active: rail.drawerOpen && rail.drawerSource.toString().length > 0
            source: rail.drawerSource
        }

        DownloadInfoView {
            id: panel
            objectName: "railDownloadPanel"
            property real bottomDistance: rail.downloadQueueEmpty ? root.panelHiddenBottom : root.panelShownBottom
            x: 16
            width: content.width - 32
            height: implicitHeight
            y: content.height - bottomDistance - height

            Behavior on bottomDistance {
                NumberAnimation { duration: 250 }
            }
        }

        SpeechBubble {
            objectName: "storyBubble"
            x: 1
            y: 78
            visible: rail.storyBubbleShown
            StyledText {
                textStyle: Theme.text.caption2
                color: "white"
                text: "웹툰도 무제한"
            }
        }
    }
}
