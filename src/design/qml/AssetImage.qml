import QtQuick
import Tindral.Design

// A raster design asset at a size of the caller's choice (natural size when none is given).
Image {
    property string path // "assets/images/…"
    property color tint: "transparent"

    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    source: path.length > 0 ? Theme.assetUrl(path, tint) : ""
}
