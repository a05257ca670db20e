import QtQuick
import QtQuick.Shapes
import Tindral.Design

// A row's progress: a full ring, the arc of the fraction inside the bounds and, for the row's
// action, the stop mark in the middle. A download of unknown length turns a quarter arc instead.
Item {
    id: root

    property real progress: 0 // 0…1
    property bool indeterminate: false
    property bool showStop: true
    property color color: "white"

    readonly property real fraction: Math.max(0, Math.min(1, isNaN(progress) ? 0 : progress))

    implicitWidth: 24
    implicitHeight: 24

    Shape {
        objectName: "progressTrack"
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: 1
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: (root.width - 1) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        objectName: "progressArc"
        anchors.fill: parent
        visible: root.indeterminate || root.fraction > 0
        ShapePath {
            strokeColor: root.color
            strokeWidth: 2
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2; centerY: root.height / 2
                radiusX: (root.width - 2) / 2; radiusY: radiusX
                startAngle: -90
                sweepAngle: root.indeterminate ? 90 : 360 * root.fraction
            }
        }
        RotationAnimator on rotation {
            running: root.indeterminate && root.visible
            from: 0; to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
    AssetImage {
        objectName: "progressStop"
        visible: root.showStop
        anchors.centerIn: parent
        width: 6
        height: 6
        path: "assets/images/icon_progress_stop.png"
    }
}
