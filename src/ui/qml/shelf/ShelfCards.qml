import QtQuick
import Tindral.Design

// The header's cards, online, in a horizontal scroller 152 high: the reading-goal card (paid
// members only) and the favourite-book card. Each card opens its page.
Flickable {
    id: root

    property QtObject shelfState // a MyShelfState

    height: 152
    contentWidth: cards.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    component Card: MouseCursorInkWell {
        id: card
        property color fill
        default property alias body: inner.data
        width: 130
        height: 122
        y: 10
        // Two soft shadows below the card.
        Rectangle { x: 0; y: 8; width: card.width; height: card.height; radius: 12; color: "#0a000000" }
        Rectangle { x: 0; y: 2; width: card.width; height: card.height; radius: 12; color: "#19000000" }
        Rectangle {
            width: card.width
            height: card.height
            radius: 12
            color: card.fill
            Item {
                id: inner
                anchors.fill: parent
                anchors.margins: 12
            }
        }
    }

    Row {
        id: cards
        height: root.height

        Item { width: 12; height: 1; visible: goal.visible }
        Card {
            id: goal
            objectName: "goalCard"
            visible: root.shelfState && root.shelfState.paid
            fill: "#FFEB60"
            onTapped: root.shelfState.onTapGoal()

            Column {
                objectName: "goalWithCount"
                visible: root.shelfState && root.shelfState.hasGoal
                width: parent.width
                StyledText {
                    text: root.shelfState ? root.shelfState.goalCountText : ""
                    textStyle: Theme.text.caption2
                    color: "#6F6F6F"
                }
                Item { width: 1; height: 2 }
                StyledText {
                    text: root.shelfState ? root.shelfState.pagoraCountText : ""
                    textStyle: Theme.text.subhead2
                    color: "#242424"
                }
            }
            Item {
                visible: root.shelfState && root.shelfState.hasGoal
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: chip.height
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.shelfState ? root.shelfState.dayPassedText : ""
                    textStyle: Theme.text.subhead1
                    font.weight: 500
                    color: Theme.colors.palette14
                }
                Rectangle {
                    id: chip
                    objectName: "goalChip"
                    readonly property color tone: Theme.colors[root.shelfState ? root.shelfState.goalChipColor : "primary"]
                    anchors.right: parent.right
                    width: chipText.implicitWidth + 12
                    height: chipText.implicitHeight + 4
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: tone
                    StyledText {
                        id: chipText
                        objectName: "goalChipText"
                        anchors.centerIn: parent
                        text: root.shelfState ? root.shelfState.goalChipText : ""
                        textStyle: Theme.text.subhead1
                        font.weight: 400
                        color: chip.tone
                    }
                }
            }
            Column {
                objectName: "goalEmpty"
                visible: !(root.shelfState && root.shelfState.hasGoal)
                anchors.centerIn: parent
                DesignIcon { anchors.horizontalCenter: parent.horizontalCenter; path: Theme.assets.calendar; size: 24 }
                Item { width: 1; height: 2 }
                StyledText {
                    horizontalAlignment: Text.AlignHCenter
                    text: "나만의 1일 1파고라를\n설정해보세요."
                    textStyle: Theme.text.caption2
                    color: Theme.colors.text03
                }
            }
        }

        Item { width: 12; height: 1 }
        Card {
            id: favorite
            objectName: "favoriteCard"
            fill: Theme.colors.uiUp02
            onTapped: root.shelfState.onTapFavorite()

            Item {
                objectName: "favoriteBook"
                visible: root.shelfState && root.shelfState.hasFavorite
                anchors.fill: parent
                anchors.bottomMargin: -12
                Column {
                    width: parent.width
                    StyledText { text: "인생책"; textStyle: Theme.text.caption2; color: Theme.colors.text03 }
                    StyledText {
                        width: parent.width
                        text: root.shelfState ? root.shelfState.favoriteName : ""
                        textStyle: Theme.text.subhead2
                        color: Theme.colors.text01
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Image {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 40
                    height: 55
                    fillMode: Image.PreserveAspectCrop
                    source: root.shelfState ? root.shelfState.favoriteThumbUrl : ""
                }
            }
            Column {
                objectName: "favoriteEmpty"
                visible: !(root.shelfState && root.shelfState.hasFavorite)
                anchors.centerIn: parent
                AssetImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    path: "assets/images/icon-bookmark_empty-24_2.png"
                }
                Item { width: 1; height: 2 }
                StyledText {
                    horizontalAlignment: Text.AlignHCenter
                    text: "나만의 인생책을\n설정해보세요."
                    textStyle: Theme.text.caption2
                    color: Theme.colors.text04
                }
            }
        }
    }
}
