import QtQuick
import Tindral.Design
import Tindral.Ui

// The text block below a shelf cover: chips, title, author, then either the reading progress
// and days left or the number of downloaded episodes. Every text comes decided from the state.
// The block takes clicks under the click cursor, but a click changes nothing: the texts already
// follow the state.
MouseArea {
    id: root

    property QtObject bookState // a ResponsiveBookState

    cursorShape: Qt.PointingHandCursor

    Column {
        width: root.width
        spacing: 0

        Row {
            visible: root.bookState.contentChipText.length > 0
            height: visible ? implicitHeight : 0
            Keywords {
                objectName: "contentChip"
                size: "XXS"
                text: root.bookState.contentChipText
                colorName: root.bookState.contentChipColor
            }
        }
        Item { width: 1; height: root.bookState.contentChipText.length > 0 ? 4 : 0 }
        Row {
            width: root.width
            spacing: 4
            visible: root.bookState.audioChipText.length > 0
            height: visible ? implicitHeight : 0
            Keywords {
                id: audioChip
                objectName: "audioChip"
                size: "S"
                colorName: "audio"
                text: root.bookState.audioChipText
            }
            StyledText {
                objectName: "narrator"
                visible: text.length > 0
                width: Math.max(0, root.width - audioChip.width - 4)
                textStyle: Theme.text.subhead1
                color: Theme.colors.audio
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: root.bookState.narrator
            }
        }
        Item { width: 1; height: root.bookState.audioChipText.length > 0 ? 4 : 0 }
        StyledText {
            objectName: "bookTitle"
            width: root.width
            textStyle: Theme.text.subhead2
            color: Theme.colors.text01
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: root.bookState.title
        }
        Item { width: 1; height: 2 }
        StyledText {
            objectName: "bookAuthor"
            width: root.width
            textStyle: Theme.text.caption2
            color: Theme.colors.text03
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.bookState.author
        }
        Item { width: 1; height: 10 }
        StyledText {
            objectName: "episodeCount"
            visible: text.length > 0
            width: root.width
            textStyle: Theme.text.caption1
            color: Theme.colors.text04
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.bookState.episodeCountText
        }
        Row {
            objectName: "progressRow"
            visible: root.bookState.episodeCountText.length === 0
            width: root.width

            AssetImage {
                objectName: "downloadedIcon"
                visible: root.bookState.stored
                width: 14; height: 14
                anchors.bottom: percent.baseline
                path: "assets/images/icon-downloaded_small-16_1.png"
                tint: Theme.colors.text04
            }
            Item { visible: root.bookState.stored; width: 4; height: 1 }
            StyledText {
                id: percent
                objectName: "readPercent"
                visible: text.length > 0
                textStyle: Theme.text.caption1
                font.weight: Font.Bold
                color: Theme.colors.text03
                text: root.bookState.percentText
            }
            Item {
                visible: root.bookState.separator
                width: 5; height: 10
                anchors.bottom: percent.baseline
                Rectangle {
                    objectName: "progressSeparator"
                    x: 2; width: 1; height: 10
                    color: Theme.colors.text04
                }
            }
            StyledText {
                objectName: "daysLeft"
                visible: text.length > 0
                textStyle: Theme.text.caption1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                color: Theme.colors[root.bookState.daysColor] || Theme.colors.error
                text: root.bookState.daysText
            }
        }
    }
}
