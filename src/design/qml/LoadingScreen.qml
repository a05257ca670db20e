import QtQuick
import Tindral.Design

// The white cover the main web view lays over its page while it loads.
Item {
    property bool loading: false

    Rectangle {
        anchors.fill: parent
        visible: parent.loading
        color: Theme.fixed.white
    }
}
