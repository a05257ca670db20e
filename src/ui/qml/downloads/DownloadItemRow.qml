import QtQuick
import Tindral.Design

// What the book and episode rows share: the content on the left, aligned to the top (cover,
// badge label, title, author, the adult line), and the action icon on the right.
Item {
    id: root

    property bool hasContent: true
    property string title
    property string author
    property string thumbnail
    property string badgeLabel
    property string badgeColor // a colour token's field name
    property bool adult: false
    property string itemState
    property real progress: 0
    property bool indeterminate: false
    // 0: no limit.
    property int maxLines: 0
    property real maxColumnWidth: 0
    signal actionTapped()

    readonly property color secondaryColor: "#F2F2F2"
    readonly property color errorColor: "#F57046"
    readonly property real columnWidth: {
        const room = width - action.width - 12 - (cover.visible ? cover.width + 12 : 0)
        return maxColumnWidth > 0 ? Math.min(maxColumnWidth, room) : room
    }

    implicitHeight: Math.max(content.visible ? content.implicitHeight : 0, action.height)

    Row {
        id: content
        objectName: "rowContent"
        visible: root.hasContent
        anchors.left: parent.left
        anchors.top: parent.top
        spacing: 12

        DownloadThumbnail {
            id: cover
            objectName: "rowThumbnail"
            visible: root.thumbnail.length > 0
            source: root.thumbnail
        }
        Column {
            width: root.columnWidth

            DefaultLabel {
                objectName: "rowBadge"
                visible: root.badgeLabel.length > 0
                text: root.badgeLabel
                color: root.badgeColor.length > 0 ? Theme.colors[root.badgeColor] : "white"
            }
            Item { width: 1; height: 2; visible: root.badgeLabel.length > 0 }
            StyledText {
                objectName: "rowTitle"
                width: parent.width
                textStyle: Theme.text.subhead1
                color: "white"
                text: root.title
                wrapMode: Text.Wrap
                maximumLineCount: root.maxLines > 0 ? root.maxLines : 100000
                elide: root.maxLines > 0 ? Text.ElideRight : Text.ElideNone
            }
            Item { width: 1; height: 2 }
            StyledText {
                objectName: "rowAuthor"
                width: parent.width
                textStyle: Theme.text.caption2
                color: root.secondaryColor
                text: root.author
                wrapMode: Text.Wrap
                maximumLineCount: root.maxLines > 0 ? root.maxLines : 100000
                elide: root.maxLines > 0 ? Text.ElideRight : Text.ElideNone
            }
            Item { width: 1; height: 4 }
            Row {
                objectName: "rowAdult"
                visible: root.adult
                spacing: 4
                DesignIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    path: "assets/images/icon-alert_filled-16.png"
                    tint: root.errorColor
                }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.caption2
                    color: root.errorColor
                    text: "19세 이상 열람할 수 있는 책입니다"
                }
            }
        }
    }
    DownloadActionIcon {
        id: action
        objectName: "rowAction"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        itemState: root.itemState
        progress: root.progress
        indeterminate: root.indeterminate
        onTapped: root.actionTapped()
    }
}
