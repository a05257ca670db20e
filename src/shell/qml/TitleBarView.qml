import QtQuick
import QtQuick.Window
import Tindral.Design

// The title-bar view of a web-view window, in a process of its own.
Window {
    id: bar

    property int windowId: 0
    property int extra: 0

    visible: true
    width: 480
    height: 32
    flags: Qt.FramelessWindowHint
    color: Theme.colors.ui02
    title: "web_view_title_bar " + windowId

    StyledText {
        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 12 }
        text: "파고라문고"
        textStyle: Theme.text.body1
    }

    MouseArea {
        anchors.fill: parent
        property point pressedAt
        onPressed: (mouse) => pressedAt = Qt.point(mouse.x, mouse.y)
        onPositionChanged: (mouse) => {
            bar.x += mouse.x - pressedAt.x
            bar.y += mouse.y - pressedAt.y
        }
    }

    StyledText {
        anchors { verticalCenter: parent.verticalCenter; right: parent.right; rightMargin: 12 }
        text: "✕"
        textStyle: Theme.text.body1
        color: Theme.colors.text03
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: Qt.quit()
        }
    }
}
