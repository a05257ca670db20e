import QtQuick
import Tindral.Design

// The icon factories: one design asset at a fixed square size, optionally tinted. Themed icons
// pass a path from Theme.assets, so they follow the theme.
Image {
    property string path // "assets/images/…"
    property real size: 24
    property color tint: "transparent"

    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    source: path.length > 0 ? Theme.assetUrl(path, tint) : ""
}
