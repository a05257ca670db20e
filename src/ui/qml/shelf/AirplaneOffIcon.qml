import QtQuick

// The offline mark of the shelf's notice: an aeroplane struck through.
Canvas {
    id: root

    property color color: "black"

    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        ctx.fillStyle = root.color
        ctx.strokeStyle = root.color
        ctx.beginPath()
        ctx.moveTo(w * 0.46, h * 0.08)
        ctx.lineTo(w * 0.54, h * 0.08)
        ctx.lineTo(w * 0.56, h * 0.42)
        ctx.lineTo(w * 0.92, h * 0.62)
        ctx.lineTo(w * 0.92, h * 0.7)
        ctx.lineTo(w * 0.56, h * 0.6)
        ctx.lineTo(w * 0.56, h * 0.8)
        ctx.lineTo(w * 0.66, h * 0.88)
        ctx.lineTo(w * 0.66, h * 0.94)
        ctx.lineTo(w * 0.34, h * 0.94)
        ctx.lineTo(w * 0.34, h * 0.88)
        ctx.lineTo(w * 0.44, h * 0.8)
        ctx.lineTo(w * 0.44, h * 0.6)
        ctx.lineTo(w * 0.08, h * 0.7)
        ctx.lineTo(w * 0.08, h * 0.62)
        ctx.lineTo(w * 0.44, h * 0.42)
        ctx.closePath()
        ctx.fill()
        ctx.lineWidth = Math.max(1, w / 10)
        ctx.beginPath()
        ctx.moveTo(w * 0.1, h * 0.1)
        ctx.lineTo(w * 0.9, h * 0.9)
        ctx.stroke()
    }
}
