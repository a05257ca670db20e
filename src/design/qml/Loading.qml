import QtQuick
import Tindral.Design

// The root wrapper around the routed application: dialogs above it, the overlay slot on top.
Item {
    id: root

    default property alias content: app.data

    Item {
        id: app
        anchors.fill: parent
    }
    ModalLayer {
        anchors.fill: parent
    }
    OverlayLayer {
        anchors.fill: parent
    }
}
