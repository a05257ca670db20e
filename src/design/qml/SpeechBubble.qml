import QtQuick
import QtQuick.Shapes
import Tindral.Design

// A label with a small pointer on its left side.
Item {
    id: root

    default property alias content: textBox.data

    implicitWidth: textBox.childrenRect.width + 14 + 8
    implicitHeight: textBox.childrenRect.height + 6 + 6

    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: Theme.fixed.speechBubble
            strokeWidth: -1
            // Rounded rectangle from x = 6 to the right edge.
            startX: 10; startY: 0
            PathLine { x: root.width - 4; y: 0 }
            PathArc { x: root.width; y: 4; radiusX: 4; radiusY: 4 }
            PathLine { x: root.width; y: root.height - 4 }
            PathArc { x: root.width - 4; y: root.height; radiusX: 4; radiusY: 4 }
            PathLine { x: 10; y: root.height }
            PathArc { x: 6; y: root.height - 4; radiusX: 4; radiusY: 4 }
            PathLine { x: 6; y: 4 }
            PathArc { x: 10; y: 0; radiusX: 4; radiusY: 4 }
        }
        ShapePath {
            fillColor: Theme.fixed.speechBubble
            strokeWidth: -1
            startX: 6; startY: root.height / 2 + 5
            PathQuad { controlX: 1.8; controlY: root.height / 2 + 2; x: 0; y: root.height / 2 }
            PathQuad { controlX: 1.8; controlY: root.height / 2 - 2; x: 6; y: root.height / 2 - 5 }
            PathLine { x: 6; y: root.height / 2 + 5 }
        }
    }
    Item {
        id: textBox
        x: 14
        y: 6
        width: childrenRect.width
        height: childrenRect.height
    }
}
