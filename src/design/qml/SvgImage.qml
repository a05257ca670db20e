import QtQuick
import Tindral.Design

// A vector design asset, drawn to fit inside its box and centred, clipped at its edges.
Image {
    property string path // "assets/images/…svg"

    fillMode: Image.PreserveAspectFit
    horizontalAlignment: Image.AlignHCenter
    verticalAlignment: Image.AlignVCenter
    clip: true
    sourceSize: Qt.size(Math.max(1, width) * 2, Math.max(1, height) * 2)
    source: path.length > 0 ? Theme.assetUrl(path) : ""
}
