import QtQuick
import QtQuick.Window
import Tindral.Design

// The episode picker: a header that stays, then one row per stored episode, scrolling inside
// the card once the card reaches the window's height less its margins. A row click hands the
// episode to the source and leaves the dialog open. Until the source has rows, a spinner.
FocusScope {
    id: root
    objectName: "episodeListModal"

    property QtObject source // an EpisodeListSource
    signal finished(var result)

    readonly property real windowWidth: Window.window ? Window.window.width : 800
    readonly property real windowHeight: Window.window ? Window.window.height : 600
    readonly property int headerHeight: 48
    readonly property int rowHeight: 94
    readonly property bool loading: !source || !source.hasResult
    // The episodes' own data never shows while loading, so the card keeps one row's height.
    readonly property real bodyHeight: loading ? rowHeight : list.contentHeight
    property int focusIndex: -1 // 0: the close icon, 1…: the rows

    function close() { root.finished(undefined) }
    function moveFocus(step) {
        const count = 1 + (root.loading ? 0 : list.count)
        let at = root.focusIndex
        if (at >= count || !(at === 0 ? closeButton.activeFocus : (list.currentItem && list.currentItem.activeFocus)))
            at = -1
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count
        root.focusIndex = at
        const reason = step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason
        if (at === 0) {
            closeButton.forceActiveFocus(reason)
            return
        }
        list.currentIndex = at - 1
        list.positionViewAtIndex(at - 1, ListView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus(reason)
    }

    focus: true
    width: Math.min(724, windowWidth - 2 * 55)
    height: Math.min(10 + headerHeight + bodyHeight, windowHeight - 2 * 40)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier)))
            root.moveFocus(-1)
        else if (event.key === Qt.Key_Tab)
            root.moveFocus(1)
        else
            return
        event.accepted = true
    }

    Rectangle {
        objectName: "episodeListCard"
        anchors.fill: parent
        radius: 6
        color: Theme.colors.uiUp02

        // Clicks on the card stay on the card; only the barrier around it closes the dialog.
        MouseArea { anchors.fill: parent }
    }
    Item {
        id: header
        objectName: "episodeListHeader"
        y: 10
        width: parent.width
        height: root.headerHeight

        StyledText {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: "열람할 회차 선택"
        }
        KeyTapTarget {
            id: closeButton
            objectName: "episodeListClose"
            x: parent.width - 20 - 24
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            onActivated: root.close()

            DesignIcon {
                path: Theme.dark ? "assets/images/icon-x-24_2px-white.png" : "assets/images/icon-x-24_2px-black.png"
                size: 24
            }
        }
    }
    LoadingSpinner {
        objectName: "episodeListSpinner"
        visible: root.loading
        x: (root.width - width) / 2
        y: header.y + header.height + (root.height - header.y - header.height - height) / 2
    }
    ListView {
        id: list
        objectName: "episodeList"
        y: header.y + header.height
        width: parent.width
        height: parent.height - y
        visible: !root.loading
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        model: root.source

        delegate: EpisodeRow {
            width: ListView.view.width
            height: root.rowHeight
            onActivated: root.source.tap(index)
        }
    }
}
