import QtQuick
import Tindral.Shell

// Ends the route's screen-load measurement: once, after the window has drawn its first frame
// since this screen was made. Later frames and rebuilds of the screen report nothing.
Item {
    id: report

    property string screenName
    property bool reported: false

    visible: false

    Connections {
        target: report.Window.window
        enabled: !report.reported && report.screenName.length > 0
        function onFrameSwapped() {
            report.reported = true
            Shell.routes.finishScreenLoad(report.screenName)
        }
    }
}
