import QtQuick
import Tindral.Design

// The tutorial's background picture, drawn inside the canvas's rounded corners: an item's clip
// is rectangular, so the picture is painted through a rounded clip path instead.
Canvas {
    id: root

    property string path // "assets/images/…"
    property real pictureX: 0
    property real pictureY: 0
    property real pictureWidth: 0
    property real pictureHeight: 0
    property real cornerRadius: 120
    readonly property url pictureUrl: path.length > 0 ? Theme.assetUrl(path) : ""

    onPictureUrlChanged: if (pictureUrl.toString().length > 0) loadImage(pictureUrl)
    onImageLoaded: requestPaint()
    onPictureXChanged: requestPaint()
    onPictureYChanged: requestPaint()
    onPictureWidthChanged: requestPaint()
    onPictureHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (!isImageLoaded(pictureUrl))
            return
        const r = cornerRadius
        ctx.beginPath()
        ctx.moveTo(r, 0)
        ctx.arcTo(width, 0, width, height, r)
        ctx.arcTo(width, height, 0, height, r)
        ctx.arcTo(0, height, 0, 0, r)
        ctx.arcTo(0, 0, width, 0, r)
        ctx.closePath()
        ctx.clip()
        ctx.drawImage(pictureUrl, pictureX, pictureY, pictureWidth, pictureHeight)
    }
}
