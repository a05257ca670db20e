import QtQuick
import Tindral.Design

// A row's cover from the network, its two right corners rounded; the no-thumbnail picture while
// it loads and when it fails. An item clips only to rectangles, so the cover is painted through
// a rounded clip path.
Item {
    id: root

    property string source
    readonly property real cornerRadius: 3.08
    property bool loaded: false

    width: 40
    height: 58

    onSourceChanged: {
        loaded = false
        if (source.length > 0)
            picture.loadImage(source)
        picture.requestPaint()
    }

    Canvas {
        id: picture
        objectName: "thumbnailPicture"
        anchors.fill: parent
        onImageLoaded: {
            root.loaded = isImageLoaded(root.source)
            requestPaint()
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!root.loaded)
                return
            const r = root.cornerRadius
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.arcTo(width, 0, width, height, r)
            ctx.arcTo(width, height, 0, height, r)
            ctx.lineTo(0, height)
            ctx.closePath()
            ctx.clip()
            ctx.drawImage(root.source, 0, 0, width, height)
        }
    }
    AssetImage {
        objectName: "thumbnailFallback"
        anchors.fill: parent
        visible: !root.loaded
        fillMode: Image.PreserveAspectCrop
        path: "assets/images/no_thumbnail.png"
    }
}
