import QtQuick
import QtQuick.Shapes
import Tindral.Design

// The 30 × 30 circular progress indicator of the loading overlay.
Item {
    id: root

    property real strokeWidth: 4

    implicitWidth: 30
    implicitHeight: 30

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.fixed.spinnerTrack
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: (root.width - root.strokeWidth) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.fixed.spinnerIndicator
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: (root.width - root.strokeWidth) / 2; radiusY: radiusX
                startAngle: -90; sweepAngle: 100
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: root.visible
        }
    }
}
