import QtQuick
import Tindral.Design

// The named colour tokens of the showcase, each with its light and dark value.
Column {
    id: root

    property color textColor: Theme.fixed.showcaseLightText
    // [showcase label, field]
    readonly property var tokens: [
        ["ui-background", "uiBackground"], ["ui-01", "ui01"], ["ui-02", "ui02"], ["ui-03", "ui03"],
        ["ui-04", "ui04"], ["ui-05", "ui05"], ["ui-06", "ui06"], ["ui-07", "ui07"], ["ui-08", "ui08"],
        ["ui-09", "ui09"], ["ui-10", "ui10"], ["ui-up", "uiUp"], ["ui-up-01", "uiUp01"], ["ui-up-02", "uiUp02"],
        ["ui-up-03", "uiUp03"], ["ui-up-04", "uiUp04"], ["primary", "primary"], ["primary-press", "primaryPress"],
        ["secondary", "secondary"], ["secondary-press", "secondaryPress"], ["tertiary", "tertiary"],
        ["tertiary-press", "tertiaryPress"], ["danger", "danger"], ["dangerPress", "dangerPress"],
        ["cancel", "cancel"], ["cancel-press", "cancelPress"], ["success", "success"], ["error", "error"],
        ["text-strong", "textStrong"], ["text-01", "text01"], ["text-02", "text02"], ["text-03", "text03"],
        ["text-04", "text04"], ["field-readonly", "fieldReadonly"], ["placeholder", "placeholder"],
        ["audio", "audio"], ["myaudio", "myaudio"], ["chatbook", "chatbook"], ["focus", "focus"]]

    StyledText { textStyle: Theme.text.display5; color: root.textColor; text: "Color Tokens" }
    Item { width: 1; height: 16 }
    Repeater {
        model: root.tokens.length
        delegate: Item {
            id: tokenRow
            required property int index
            readonly property string label: root.tokens[index][0]
            readonly property string field: root.tokens[index][1]
            readonly property bool last: index === root.tokens.length - 1

            width: 8 + 180 + 4 + 128 + 4 + 128 + 8
            height: 90

            Rectangle { x: 0; y: 0; width: parent.width; height: 1; color: Theme.fixed.showcaseRule }
            Rectangle { x: 0; y: 0; width: 1; height: parent.height; color: Theme.fixed.showcaseRule }
            Rectangle { x: parent.width - 1; y: 0; width: 1; height: parent.height; color: Theme.fixed.showcaseRule }
            Rectangle { visible: tokenRow.last; x: 0; y: parent.height - 1; width: parent.width; height: 1; color: Theme.fixed.showcaseRule }
            Row {
                x: 8
                height: parent.height
                spacing: 4
                Item {
                    width: 180
                    height: 90
                    StyledText {
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: Theme.text.subhead3
                        color: root.textColor
                        text: tokenRow.label
                    }
                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.fixed.showcaseRule }
                }
                Repeater {
                    model: [Theme.lightColor(tokenRow.field), Theme.darkColor(tokenRow.field)]
                    delegate: Column {
                        required property color modelData
                        anchors.verticalCenter: parent.verticalCenter
                        StyledText { textStyle: Theme.text.body1; color: root.textColor; text: DesignRules.colorHex(modelData) }
                        Rectangle { width: 128; height: 64; color: modelData }
                    }
                }
            }
        }
    }
}
