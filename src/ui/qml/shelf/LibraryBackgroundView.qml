import QtQuick
import Tindral.Design

// The header's background, 400 high and cut by the header. Online with library info: the library
// picture (or the default one) at 30 % between two gradients of the background colour. Offline or
// without library info: the default picture fading to white at the bottom.
Item {
    id: root

    property QtObject shelfState // a MyShelfState
    readonly property bool withInfo: shelfState !== null && shelfState.online && shelfState.hasLibraryInfo
    readonly property string defaultPicture: "assets/images/img_shelf_appbar_background.png"
    readonly property color base: Theme.colors.uiBackground

    function faded(alpha) { return Qt.rgba(base.r, base.g, base.b, alpha) }

    clip: true

    // Online layers, bottom to top.
    Rectangle {
        anchors.fill: parent
        visible: root.withInfo
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.faded(1.0) }
            GradientStop { position: 1 / 3; color: root.faded(0.8) }
            GradientStop { position: 2 / 3; color: root.faded(0.6) }
            GradientStop { position: 1.0; color: root.faded(0.1) }
        }
    }
    Image {
        objectName: "libraryPicture"
        anchors.fill: parent
        visible: root.withInfo
        opacity: 0.3
        fillMode: Image.PreserveAspectCrop
        source: !root.withInfo ? ""
              : root.shelfState.backgroundUrl.toString().length > 0 ? root.shelfState.backgroundUrl
              : Theme.assetUrl(root.defaultPicture, "transparent")
    }
    Rectangle {
        anchors.fill: parent
        visible: root.withInfo
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.faded(0.1) }
            GradientStop { position: 1 / 3; color: root.faded(0.6) }
            GradientStop { position: 2 / 3; color: root.faded(0.8) }
            GradientStop { position: 1.0; color: root.faded(1.0) }
        }
    }

    // Offline layers.
    Image {
        objectName: "defaultPicture"
        anchors.fill: parent
        visible: !root.withInfo
        fillMode: Image.PreserveAspectCrop
        source: root.withInfo ? "" : Theme.assetUrl(root.defaultPicture, "transparent")
    }
    Rectangle {
        objectName: "whiteFade"
        anchors.fill: parent
        visible: !root.withInfo
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 1) }
        }
    }
}
