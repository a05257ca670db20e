import QtQuick
import Tindral.Design

// The sample of a shelf book's marks inside the tutorial's first bubble: the downloaded mark
// with the read percentage, and the days left before the book must be downloaded again, each
// with its pointer labels.
Rectangle {
    id: root

    height: content.height
    radius: 8
    color: "#21FFFFFF" // white at 13 %
    border.width: 1
    border.color: Theme.fixed.white

    component Pointer: Item {
        property real lineHeight
        property string label
        width: line.width + 8 + labelText.implicitWidth
        height: lineHeight

        Rectangle { id: line; width: 1; height: parent.height; color: Theme.fixed.white }
        StyledText {
            id: labelText
            x: 1 + 8
            anchors.bottom: parent.bottom
            textStyle: Theme.text.headlineRegular
            color: Theme.fixed.white
            text: parent.label
        }
    }

    Row {
        id: content
        x: 12
        width: root.width - 24

        Item { width: 12; height: 1 }
        Column {
            Item { width: 1; height: 24 }
            Row {
                spacing: 16
                AssetImage { width: 38; height: 38; path: "assets/images/icon-downloaded_small-16_1.png" }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.display2
                    font.weight: Font.Normal
                    color: Theme.fixed.white
                    text: "17%"
                }
            }
            Item {
                width: Math.max(readPointer.x + readPointer.width, downloadedPointer.width)
                height: 94
                Pointer { id: readPointer; x: 52; anchors.bottom: parent.bottom; lineHeight: 46; label: "독서 진행률" }
                Pointer { id: downloadedPointer; anchors.bottom: parent.bottom; lineHeight: 94; label: "다운로드 됨" }
            }
            Item { width: 1; height: 24 }
        }
        Item { width: 48; height: 1 }
        Column {
            Item { width: 1; height: 24 }
            StyledText {
                textStyle: Theme.text.display2
                font.weight: Font.Normal
                color: Theme.fixed.white
                text: "24일 남음"
            }
            Row {
                spacing: 8
                Rectangle { width: 1; height: 74; color: Theme.fixed.white }
                Column {
                    StyledText { textStyle: Theme.text.headlineRegular; color: Theme.fixed.white; text: "재다운로드까지" }
                    StyledText { textStyle: Theme.text.headlineRegular; color: Theme.fixed.white; text: "남은 날짜" }
                }
            }
            Item { width: 1; height: 24 }
        }
    }
}
