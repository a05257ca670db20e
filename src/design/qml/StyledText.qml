import QtQuick
import Tindral.Design

// Text in one of the theme's text styles. Instances may change single font attributes; the
// line height follows the size as a multiple.
Text {
    property var textStyle: Theme.text.body1

    font.family: textStyle.family
    font.pixelSize: textStyle.size
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: font.pixelSize * textStyle.height
    color: Theme.colors.text01
}
