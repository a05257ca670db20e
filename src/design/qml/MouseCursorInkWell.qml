import QtQuick

// The standard tap target: a click cursor and no visible hover or press feedback.
Item {
    id: root

    default property alias content: box.data
    signal tapped()

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
    Item {
        id: box
        anchors.fill: parent
    }
}
