import QtQuick
import Tindral.Design

// The design-system reference page ("/design"): icon sheets, type scale and colour tokens on
// one scrolling page, with its own LIGHT/DARK page switch.
Rectangle {
    id: root

    readonly property bool darkPage: ShowcaseState.selectedTab === 1
    readonly property color pageText: darkPage ? Theme.fixed.showcaseDarkText : Theme.fixed.showcaseLightText
    readonly property string v: darkPage ? "-white" : "" // page-switched file variant

    function icon(file, size, tint) {
        return { path: "assets/images/" + file, size: size, tint: tint }
    }

    color: darkPage ? Theme.fixed.showcaseDarkPage : Theme.fixed.white

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 0

            Row {
                spacing: 0
                Repeater {
                    model: ["LIGHT", "DARK"]
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        readonly property bool selected: ShowcaseState.selectedTab === index
                        objectName: "toggle" + modelData
                        width: Math.max(80, toggleText.implicitWidth + 32)
                        height: 40
                        radius: 8
                        color: selected ? Theme.fixed.showcaseToggle : "transparent"
                        StyledText {
                            id: toggleText
                            anchors.centerIn: parent
                            textStyle: Theme.text.subhead2
                            color: parent.selected ? Theme.fixed.white : Theme.fixed.showcaseToggle
                            text: parent.modelData
                        }
                        MouseCursorInkWell {
                            anchors.fill: parent
                            onTapped: ShowcaseState.selectedTab = parent.index
                        }
                    }
                }
            }
            Text {
                text: "Icons"
                font.family: "Pretendard"
                font.pixelSize: 24
                font.weight: Font.Bold
                color: root.darkPage ? Theme.fixed.white : Theme.fixed.black
            }
            Column {
                width: parent.width
                spacing: 16

                IconSheet {
                    width: parent.width
                    name: "32"
                    icons: [root.icon("icon-book-32-duotone.png", 32)]
                }
                IconSheet {
                    width: parent.width
                    name: "24"
                    icons: [
                        { path: Theme.assets.tabToday, size: 24 }, root.icon("icon-today-24_2-yellow.png", 24),
                        root.icon("icon-wandok-24_2.png", 24), root.icon("icon-wandok-24_2-yellow.png", 24),
                        { path: Theme.assets.tabFeed, size: 24 }, root.icon("icon-feed-24_2-yellow.png", 24),
                        { path: Theme.assets.tabShelf, size: 24 }, root.icon("icon-shelf-24_2-yellow.png", 24),
                        root.icon("icon-setting-24_2.png", 24), root.icon("icon-setting-24_2-yellow.png", 24),
                        root.icon("icon-search_v2-24_2.png", 24), root.icon("icon-search_v2-24_2-yellow.png", 24)]
                }
                IconSheet {
                    width: parent.width
                    name: "24_2"
                    iconPadding: 8
                    icons: [
                        root.icon("icon-add_post-24_2" + root.v + ".png", 24), root.icon("icon-menu-24_2.png", 24),
                        root.icon("icon-radio-24_2.png", 24), root.icon("icon-bookmark_empty-24_2.png", 24),
                        root.icon("icon-calendar-24_2" + root.v + ".png", 24), root.icon("icon-arrow_left-24_2.png", 24),
                        { path: Theme.assets.more, size: 24 },
                        root.icon(root.darkPage ? "icon-arrow_right-24_1-white.png" : "icon-arrow_right-24_2.png", 24),
                        root.darkPage ? root.icon("icon-search_glass-24_2-white.png", 24) : { path: Theme.assets.searchGlass, size: 24 },
                        root.darkPage ? root.icon("icon-plus-24_2-white.png", 24)
                                      : root.icon("icon-plus-24_2.png", 24, Theme.colors.text03),
                        root.icon("icon-unlock-24_2.png", 24)]
                }
                IconSheet {
                    width: parent.width
                    name: "24_1"
                    icons: [
                        { path: Theme.assets.info24, size: 24 }, { path: Theme.assets.download, size: 24 },
                        { path: Theme.assets.share24, size: 24 }, root.icon("icon-viewer_list-24_1" + root.v + ".png", 24),
                        root.icon("icon-add-shelf-24_1.png", 24, root.darkPage ? Theme.fixed.white : "transparent"),
                        root.icon("icon-picture-24_1.png", 24), root.icon("icon-star-24_1" + root.v + ".png", 24),
                        root.icon("icon-books-24_1.png", 24), root.icon("icon-heart-24_1" + root.v + ".png", 24),
                        root.icon("icon-arrow_right-24_1" + root.v + ".png", 24), root.icon("icon-book_open-24_1.png", 24),
                        { path: Theme.assets.statisticsBook, size: 24 }, root.icon("icon-crown-24_1.png", 24),
                        root.icon("icon-x-24_1_filled.png", 24)]
                }
                IconSheet {
                    width: parent.width
                    name: "20_1.5"
                    icons: [{ path: Theme.assets.likeBook, size: 20 }, { path: Theme.assets.likeWriter, size: 20 },
                        { path: Theme.assets.likeKeyword, size: 20 }]
                }
                IconSheet {
                    width: parent.width
                    name: "16"
                    icons: [root.icon("icon-heart-16_1_filled.png", 16)]
                }
                IconSheet {
                    width: parent.width
                    name: "16_1"
                    icons: [
                        { path: Theme.assets.post, size: 16 }, { path: Theme.assets.publish, size: 16 },
                        { path: Theme.assets.trash, size: 16 }, root.icon("icon-clap-16_1.png", 16),
                        { path: Theme.assets.profile, size: 16 }, { path: Theme.assets.lock, size: 16 },
                        { path: Theme.assets.review, size: 16 }, { path: Theme.assets.heart16, size: 16 },
                        root.icon("icon-arrow2_right_16.png", 16), { path: Theme.assets.info16, size: 16 },
                        { path: Theme.assets.share16, size: 16 }, root.icon("icon-download-16_1.png", 16),
                        root.icon("icon-arrow_bottom_16.png", 16), root.icon("icon-arrow_top_16.png", 16),
                        { path: Theme.assets.arrowRight16, size: 16 }, root.icon("icon-pen_16_1.png", 16),
                        { path: Theme.assets.questionMark, size: 16 }, root.icon("icon-book-16_1.png", 16),
                        root.icon("icon-check-16_1.png", 16), root.icon("icon-alert_filled-16.png", 16),
                        root.icon("icon-settings-24_2.png", 16)]
                }
            }
            Item { width: 1; height: 48 }
            FontView { textColor: root.pageText }
            ColorView { textColor: root.pageText }
        }
    }
}
