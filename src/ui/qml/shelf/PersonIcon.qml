import QtQuick

// The plain person silhouette shown for a member without a profile picture.
Canvas {
    id: root

    property color color: "#8a8a8a"

    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = root.color
        const w = width, h = height
        ctx.beginPath()
        ctx.arc(w / 2, h * 0.33, w * 0.17, 0, 2 * Math.PI)
        ctx.fill()
        ctx.beginPath()
        ctx.moveTo(w * 0.17, h * 0.83)
        ctx.quadraticCurveTo(w * 0.17, h * 0.58, w / 2, h * 0.58)
        ctx.quadraticCurveTo(w * 0.83, h * 0.58, w * 0.83, h * 0.83)
        ctx.closePath()
        ctx.fill()
    }
}
