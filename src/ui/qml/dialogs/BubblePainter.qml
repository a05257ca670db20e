import QtQuick
import QtQuick.Shapes

// A speech bubble behind its content: a rounded body from x = 18 to the right edge and a tail
// 32 high sticking out of its left edge, its rounded tip at x = 0 and its lower end tailOffset
// above the bottom edge.
Item {
    id: root

    property color fillColor: "#FF242424"
    property real tailOffset: 50
    readonly property real tailWidth: 18
    readonly property real tailHalfHeight: 16
    readonly property real radius: 12
    readonly property real tipInset: 6
    default property alias content: box.data

    readonly property real tailBottom: height - tailOffset

    Shape {
        objectName: "bubbleShape"
        anchors.fill: parent

        ShapePath {
            fillColor: root.fillColor
            strokeWidth: -1
            startX: 0; startY: 0
            PathLine { x: root.width - root.radius; y: 0 }
            PathArc { x: root.width; y: root.radius; radiusX: root.radius; radiusY: root.radius }
            PathLine { x: root.width; y: root.height - root.radius }
            PathArc { x: root.width - root.radius; y: root.height; radiusX: root.radius; radiusY: root.radius }
            PathLine { x: root.tailWidth + root.radius; y: root.height }
            PathArc { x: root.tailWidth; y: root.height - root.radius; radiusX: root.radius; radiusY: root.radius }
            PathLine { x: root.tailWidth; y: root.tailBottom }
            PathLine { x: root.tipInset; y: root.tailBottom - 10 }
            PathQuad { controlX: 0; controlY: root.tailBottom - root.tailHalfHeight; x: root.tipInset; y: root.tailBottom - 22 }
            PathLine { x: root.tailWidth; y: root.tailBottom - 2 * root.tailHalfHeight }
            PathLine { x: root.tailWidth; y: root.radius }
            PathArc { x: root.tailWidth + root.radius; y: 0; radiusX: root.radius; radiusY: root.radius }
            PathLine { x: 0; y: 0 }
        }
    }
    Item {
        id: box
        anchors.fill: parent
    }
}
