import QtQuick
import Tindral.Design

// The log section: its one button is a placeholder and does nothing.
Flow {
    id: root
    objectName: "logView"

    spacing: 4

    DefaultButton {
        objectName: "devButton_viewerLog"
        buttonHeight: 32
        title: "viewerLog"
    }
}
