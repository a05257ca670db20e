import QtQuick
import Tindral.Design

// The frame filled with a title and a message: the dialog behind almost every notice.
BaseModal {
    id: root

    property string title
    property string subtitle
    property int subtitleAlign: Text.AlignHCenter

    Column {
        width: parent.width

        StyledText {
            objectName: "modalTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: root.title
        }
        Item { width: 1; height: 16 }
        Item {
            width: parent.width
            height: Math.max(60, message.implicitHeight)

            StyledText {
                id: message
                objectName: "modalMessage"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                horizontalAlignment: root.subtitleAlign
                wrapMode: Text.Wrap
                textStyle: Theme.text.body1
                color: Theme.colors.text03
                text: root.subtitle
            }
        }
    }
}
