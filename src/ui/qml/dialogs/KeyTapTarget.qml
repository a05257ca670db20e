import QtQuick
import Tindral.Design

// A tap target of the dialogs that the keyboard reaches too: Enter, Return or Space activate it
// while it has the focus, and a 1-pixel frame in the focus colour shows only then. A click
// activates it without taking the focus, so that no frame, hover or press colour shows.
MouseCursorInkWell {
    id: root

    signal activated()

    onTapped: root.activated()
    Keys.onReturnPressed: root.activated()
    Keys.onEnterPressed: root.activated()
    Keys.onSpacePressed: root.activated()

    Rectangle {
        objectName: "focusFrame"
        z: 1
        anchors.fill: parent
        visible: root.activeFocus
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.focus
    }
}
