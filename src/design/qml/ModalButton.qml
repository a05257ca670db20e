import QtQuick
import Tindral.Design

// One button of the modal frame's bottom row; its outer bottom corners follow the card's.
Item {
    id: root

    property string title
    property color fill
    property color textColor
    property bool roundLeft: false
    property bool roundRight: false
    signal tapped()

    implicitHeight: 56

    Rectangle {
        objectName: "modalButtonFill"
        anchors.fill: parent
        radius: 6
        color: root.fill
    }
    // Square off every corner that is not a bottom corner of the card.
    Rectangle { x: 0; y: 0; width: parent.width; height: 6; color: root.fill }
    Rectangle { visible: !root.roundLeft; x: 0; y: parent.height - 6; width: 6; height: 6; color: root.fill }
    Rectangle { visible: !root.roundRight; x: parent.width - 6; y: parent.height - 6; width: 6; height: 6; color: root.fill }

    StyledText {
        anchors.centerIn: parent
        textStyle: Theme.text.body2
        color: root.textColor
        text: root.title
    }
    MouseCursorInkWell {
        anchors.fill: parent
        onTapped: root.tapped()
    }
}
