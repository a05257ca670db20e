import QtQuick
import QtQuick.Window
import Tindral.Design
import Tindral.Shell

// The main window. Shown, sized and placed by the window controller once it is ready.
Window {
    id: window

    visible: false
    title: "파고라문고"
    color: Theme.colors.uiBackground
    minimumWidth: 500
    minimumHeight: 600

    // Dialogs and the overlay draw above the routed application.
    Loading {
        anchors.fill: parent

        RouterView {
            anchors.fill: parent
        }
    }
}
