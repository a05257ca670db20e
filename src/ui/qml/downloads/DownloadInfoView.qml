import QtQuick
import Tindral.Design
import Tindral.Ui

// The download panel: the queue as a summary line that opens a total line and a list of its
// items. The rail screen places and slides it; while the queue is empty it is an empty box.
Item {
    id: root

    readonly property alias panelState: panel
    readonly property real collapsedHeight: 44
    readonly property real expandedHeight: 460
    readonly property color separatorColor: "#80B0B3BC"
    readonly property color errorColor: "#F57046"

    implicitWidth: panel.empty ? 0 : 500
    implicitHeight: panel.empty ? 0 : box.height

    DownloadPanelState {
        id: panel
    }

    Rectangle {
        id: box
        objectName: "downloadPanelBox"
        visible: !panel.empty
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, 500)
        height: panel.expanded ? root.expandedHeight : root.collapsedHeight
        radius: 8
        color: Qt.rgba(Theme.colors.fixed02.r, Theme.colors.fixed02.g, Theme.colors.fixed02.b, 0.87)
        clip: true

        Behavior on height {
            NumberAnimation { duration: 250 }
        }

        MouseCursorInkWell {
            id: summary
            objectName: "downloadSummary"
            width: parent.width
            height: root.collapsedHeight
            onTapped: panel.toggleExpanded()

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Item {
                    width: panel.busy ? busyMark.width : percent.implicitWidth
                    height: percent.implicitHeight
                    StyledText {
                        id: percent
                        objectName: "summaryPercent"
                        visible: !panel.busy
                        textStyle: Theme.text.subhead2
                        color: "white"
                        text: panel.percentText
                    }
                    DownloadProgressRing {
                        id: busyMark
                        objectName: "summaryBusy"
                        visible: panel.busy
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        indeterminate: true
                        showStop: false
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    StyledText {
                        objectName: "summaryDone"
                        textStyle: Theme.text.caption2
                        color: "white"
                        text: panel.doneCount
                    }
                    StyledText {
                        objectName: "summaryCount"
                        textStyle: Theme.text.caption2
                        color: Qt.rgba(1, 1, 1, 0.6)
                        text: " / " + panel.itemCount + "권"
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter

                DesignIcon {
                    objectName: "summaryAlert"
                    visible: panel.alert
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    path: "assets/images/icon-alert_filled-16.png"
                    tint: root.errorColor
                }
                Item { width: 4; height: 1 }
                StyledText {
                    objectName: "summaryState"
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.body1
                    color: panel.alert ? root.errorColor : "white"
                    text: panel.stateLabel
                }
                Item { width: 2; height: 1 }
                DesignIcon {
                    objectName: "summaryArrow"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    path: panel.expanded ? "assets/images/icon-arrow_bottom_16.png"
                                         : "assets/images/icon-arrow_top_16.png"
                    tint: "white"
                }
            }
        }

        Column {
            id: body
            objectName: "downloadBody"
            visible: panel.expanded || box.height > root.collapsedHeight
            anchors.top: summary.bottom
            width: parent.width

            Rectangle {
                width: parent.width
                height: 1
                color: root.separatorColor
            }
            Item {
                id: totalLine
                width: parent.width
                height: 48
                StyledText {
                    objectName: "totalSize"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.subhead3
                    color: "white"
                    text: panel.totalText
                }
                DefaultButton {
                    objectName: "cancelAllButton"
                    visible: panel.cancelAllShown
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    title: "전체취소"
                    type: "quaternary"
                    buttonHeight: 24
                    radius: 4
                    onPressed: panel.cancelAll()
                }
            }
            ListView {
                id: list
                objectName: "downloadList"
                x: 16
                width: parent.width - 32
                height: root.expandedHeight - root.collapsedHeight - 1 - totalLine.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: panel.model

                delegate: Column {
                    id: entry

                    required property int index
                    required property string key
                    required property string kind
                    required property bool hasContent
                    required property string title
                    required property string author
                    required property string thumbnail
                    required property string badgeLabel
                    required property string badgeColor
                    required property bool adult
                    required property string itemState
                    required property real progress
                    required property bool indeterminate

                    width: ListView.view.width

                    Item {
                        width: parent.width
                        height: entry.index > 0 ? 25 : 0
                        Rectangle {
                            visible: entry.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: root.separatorColor
                        }
                    }
                    Loader {
                        objectName: "downloadRow_" + entry.key
                        width: parent.width
                        sourceComponent: entry.kind === "book" ? bookRow
                                       : entry.kind === "episode" ? episodeRow : otherRow
                    }

                    Component {
                        id: bookRow
                        DownloadInfoBookItemView {
                            hasContent: entry.hasContent
                            title: entry.title
                            author: entry.author
                            thumbnail: entry.thumbnail
                            badgeLabel: entry.badgeLabel
                            badgeColor: entry.badgeColor
                            adult: entry.adult
                            itemState: entry.itemState
                            progress: entry.progress
                            indeterminate: entry.indeterminate
                            onActionTapped: panel.tap(entry.key)
                        }
                    }
                    Component {
                        id: episodeRow
                        DownloadInfoEpisodeItemView {
                            hasContent: entry.hasContent
                            title: entry.title
                            author: entry.author
                            thumbnail: entry.thumbnail
                            badgeLabel: entry.badgeLabel
                            badgeColor: entry.badgeColor
                            adult: entry.adult
                            itemState: entry.itemState
                            progress: entry.progress
                            indeterminate: entry.indeterminate
                            onActionTapped: panel.tap(entry.key)
                        }
                    }
                    Component {
                        id: otherRow
                        Item { height: 0 }
                    }
                }
            }
        }
    }
}
