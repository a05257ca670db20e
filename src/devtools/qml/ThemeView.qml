import QtQuick
import Tindral.Design
import Tindral.Devtools

// The theme read-out: the member's appearance choice and the desktop's brightness, 8 apart, as
// they were when the view was built.
Row {
    id: root
    objectName: "themeView"

    spacing: 8

    ThemeReadout {
        id: readout
    }

    StyledText {
        objectName: "appThemeText"
        textStyle: Theme.text.body2
        color: Theme.colors.text01
        text: readout.appTheme
    }
    StyledText {
        objectName: "systemThemeText"
        textStyle: Theme.text.body2
        color: Theme.colors.text01
        text: readout.systemTheme
    }
}
