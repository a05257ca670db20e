import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Tindral.Design

// One row of the episode picker: the cached cover, then the free chip, the title line and the
// status line, centred vertically. Every text comes decided from the source's roles.
KeyTapTarget {
    id: row

    required property int index
    required property string title
    required property string suffix
    required property bool free
    required property string percentText
    required property string daysText
    required property string dayColor
    required property bool separator
    required property url thumbnail

    objectName: "episodeRow" + index

    // Whether the 4-pixel band at top (in row coordinates) lies inside the list's viewport.
    function showsLine(top) {
        const view = ListView.view
        if (!view)
            return true
        const at = row.y + top - view.contentY
        return at >= 0 && at + 4 <= view.height
    }

    Item {
        id: cover
        objectName: "episodeCover"
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 78

        Image {
            id: picture
            objectName: "episodeCoverImage"
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(56 * Screen.devicePixelRatio, 78 * Screen.devicePixelRatio)
            source: row.thumbnail
        }
        // The right-hand corners are rounded by 4: the card colour covers the picture outside
        // the arcs. A corner scrolled out of the list is not drawn, since shapes may ignore
        // the list's clip.
        Shape {
            anchors.fill: parent
            visible: picture.status === Image.Ready && row.showsLine(cover.y)

            ShapePath {
                fillColor: Theme.colors.uiUp02
                strokeWidth: -1
                startX: cover.width - 4; startY: 0
                PathLine { x: cover.width; y: 0 }
                PathLine { x: cover.width; y: 4 }
                PathArc { x: cover.width - 4; y: 0; radiusX: 4; radiusY: 4; direction: PathArc.Counterclockwise }
            }
        }
        Shape {
            anchors.fill: parent
            visible: picture.status === Image.Ready && row.showsLine(cover.y + cover.height - 4)

            ShapePath {
                fillColor: Theme.colors.uiUp02
                strokeWidth: -1
                startX: cover.width; startY: cover.height - 4
                PathLine { x: cover.width; y: cover.height }
                PathLine { x: cover.width - 4; y: cover.height }
                PathArc { x: cover.width; y: cover.height - 4; radiusX: 4; radiusY: 4; direction: PathArc.Counterclockwise }
            }
        }
    }
    Column {
        id: info
        x: cover.x + cover.width + 12
        width: row.width - x - 20
        anchors.verticalCenter: parent.verticalCenter

        Item {
            visible: row.free
            width: chip.width
            height: chip.height + 2

            Rectangle {
                id: chip
                objectName: "episodeFreeChip"
                width: chipText.implicitWidth + 10
                height: chipText.implicitHeight + 4
                radius: 16
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.placeholder

                StyledText {
                    id: chipText
                    anchors.centerIn: parent
                    textStyle: Theme.text.caption1
                    font.pixelSize: 8
                    font.letterSpacing: -0.3
                    lineHeight: 8 * 1.5
                    color: Theme.colors.placeholder
                    text: "무료"
                }
            }
        }
        Row {
            width: info.width

            StyledText {
                id: titleText
                objectName: "episodeTitle"
                width: Math.min(implicitWidth, Math.max(0, info.width - suffixText.implicitWidth))
                textStyle: Theme.text.subhead2
                color: Theme.colors.text01
                elide: Text.ElideRight
                maximumLineCount: 1
                text: row.title
            }
            StyledText {
                id: suffixText
                objectName: "episodeSuffix"
                textStyle: Theme.text.subhead2
                color: Theme.colors.text01
                text: row.suffix
            }
        }
        Item { width: 1; height: 2 }
        Item {
            id: status
            width: info.width
            height: Math.max(percent.visible ? percent.height : 0, days.visible ? days.height : 0, 14)

            AssetImage {
                id: downloaded
                objectName: "episodeDownloadedIcon"
                width: 14
                height: 14
                anchors.bottom: percent.visible ? percent.baseline : days.baseline
                anchors.bottomMargin: -1
                path: "assets/images/icon-downloaded_small-16_1.png"
                tint: Theme.colors.text04
            }
            StyledText {
                id: percent
                objectName: "episodePercent"
                visible: row.percentText.length > 0
                x: downloaded.width + 4
                textStyle: Theme.text.subhead1
                font.bold: true
                color: Theme.colors.text03
                text: row.percentText
            }
            Rectangle {
                id: divider
                objectName: "episodeSeparator"
                visible: row.separator
                x: percent.x + percent.width + 2
                anchors.bottom: percent.baseline
                width: 1
                height: 10
                color: Theme.colors.text04
            }
            StyledText {
                id: days
                objectName: "episodeDays"
                visible: row.daysText.length > 0
                x: row.separator ? divider.x + 1 + 2 : (percent.visible ? percent.x + percent.width : downloaded.width + 4)
                y: percent.visible ? percent.baselineOffset - baselineOffset : 0
                width: Math.min(implicitWidth, status.width - x)
                textStyle: Theme.text.caption1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                color: Theme.colors[row.dayColor] || Theme.colors.text03
                text: row.daysText
            }
        }
    }
}
