import QtQuick
import Tindral.Design

// The type scale of the showcase: one row per named style.
Column {
    id: root

    property color textColor: Theme.fixed.showcaseLightText
    readonly property var styles: ["display5", "display4", "display3", "display2", "display1", "headline",
        "subhead3", "subhead2", "subhead1", "bodyLong2", "body2", "bodyLong1", "body1", "caption2", "caption1"]
    readonly property var names: ["Display 5", "Display 4", "Display 3", "Display 2", "Display 1", "Headline",
        "Subhead 3", "Subhead 2", "Subhead 1", "Body-long 2", "Body 2", "Body-long 1", "Body 1", "Caption 2", "Caption 1"]

    Row {
        spacing: 16
        StyledText { textStyle: Theme.text.display1; color: root.textColor; text: "Typography" }
        Repeater {
            model: ["weight", "size", "height", "letterSpacing", "font"]
            delegate: StyledText {
                required property string modelData
                anchors.bottom: parent.bottom
                textStyle: Theme.text.body2
                color: root.textColor
                text: modelData
            }
        }
    }
    Item { width: 1; height: 24 }
    Repeater {
        model: root.styles.length
        delegate: Column {
            id: styleRow
            required property int index
            readonly property var textStyle: Theme.text.byName(root.styles[index])

            Row {
                StyledText { width: 200; textStyle: styleRow.textStyle; color: root.textColor; text: root.names[styleRow.index] }
                StyledText { width: 80; textStyle: Theme.text.body2; color: root.textColor; text: String(styleRow.textStyle.weight) }
                StyledText { width: 80; textStyle: Theme.text.body2; color: root.textColor; text: DesignRules.pixelText(styleRow.textStyle.size) }
                StyledText { width: 100; textStyle: Theme.text.body2; color: root.textColor; text: DesignRules.pixelText(styleRow.textStyle.lineHeight) }
                StyledText {
                    width: 150; textStyle: Theme.text.body2; color: root.textColor
                    text: DesignRules.letterSpacingText(styleRow.textStyle.letterSpacing, styleRow.textStyle.size)
                }
                StyledText {
                    width: 100; textStyle: Theme.text.body2; color: root.textColor
                    text: styleRow.textStyle.family.split("/").pop()
                }
            }
            Item { width: 1; height: 16 }
        }
    }
}
