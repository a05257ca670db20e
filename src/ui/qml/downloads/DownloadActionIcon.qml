import QtQuick
import Tindral.Design

// The action at the end of a row, by the item's state: the progress ring with its stop mark
// while waiting or downloading, the stored mark when done, the download mark when paused,
// nothing after an error.
MouseCursorInkWell {
    id: root

    property string itemState // "waiting", "downloading", "pause", "error", "done"
    property real progress: 0
    property bool indeterminate: false

    readonly property bool running: itemState === "waiting" || itemState === "downloading"

    width: 24
    height: 24
    visible: itemState !== "error"

    DownloadProgressRing {
        objectName: "actionRing"
        visible: root.running
        anchors.fill: parent
        progress: root.progress
        indeterminate: root.indeterminate
    }
    DesignIcon {
        objectName: "actionDone"
        visible: root.itemState === "done"
        size: 24
        path: "assets/images/icon-downloaded_inDesktop-24_1.png"
        tint: "white"
    }
    DesignIcon {
        objectName: "actionResume"
        visible: root.itemState === "pause"
        size: 24
        path: "assets/images/icon-download-24_1.png"
        tint: "white"
    }
}
