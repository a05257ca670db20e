import QtQuick
import Tindral.Design

// The last-read book's cover on the rail, 50 by 72, cropped to cover, its right corners rounded:
// the no-thumbnail picture for an empty address or a cover that fails, darkened under the
// download icon while the book is not downloaded.
MouseCursorInkWell {
    id: root

    property string source
    property bool downloaded: false
    // The rail's colour, painted outside the rounded corners.
    property color backdrop
    readonly property real cornerRadius: 4
    readonly property string noThumbnail: "assets/images/no_thumbnail.png"

    width: 50
    height: 72

    Image {
        id: cover
        objectName: "lastReadCover"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        clip: true
        asynchronous: true
        source: root.source.length > 0 ? root.source : Theme.assetUrl(root.noThumbnail)
    }
    Image {
        objectName: "lastReadNoThumbnail"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        clip: true
        visible: cover.status === Image.Error
        source: visible ? Theme.assetUrl(root.noThumbnail) : ""
    }
    Rectangle {
        objectName: "lastReadShade"
        anchors.fill: parent
        visible: !root.downloaded
        color: "black"
        opacity: 0.7
    }
    DesignIcon {
        objectName: "lastReadDownloadIcon"
        anchors.centerIn: parent
        visible: !root.downloaded
        size: 20
        path: "assets/images/icon-download-24_1.png"
        tint: "white"
    }
    // An item clips only to rectangles: the corners are covered in the rail's colour instead.
    Canvas {
        id: corners
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: root
            function onBackdropChanged() { corners.requestPaint() }
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = root.cornerRadius
            ctx.fillStyle = root.backdrop
            ctx.beginPath()
            ctx.moveTo(width - r, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width, r)
            ctx.arcTo(width, 0, width - r, 0, r)
            ctx.closePath()
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(width, height - r)
            ctx.lineTo(width, height)
            ctx.lineTo(width - r, height)
            ctx.arcTo(width, height, width, height - r, r)
            ctx.closePath()
            ctx.fill()
        }
    }
}
