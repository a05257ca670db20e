import QtQuick
import Tindral.Design
import Tindral.Devtools

// The crash-report id tool as an alert dialog: a member number in, the identifier crash reports
// carry out, and back. The mode buttons switch between the two (the current one is disabled);
// the raised button runs the current mode; "Close" closes the dialog.
Item {
    id: root
    objectName: "sentryDecryptDialog"

    readonly property alias tool: tool
    // The alert colours of the outcome boxes: green and red with their shade 50 and 700 tones.
    readonly property color resultFill: "#E8F5E9"
    readonly property color resultBorder: "#4CAF50"
    readonly property color errorFill: "#FFEBEE"
    readonly property color errorBorder: "#F44336"
    readonly property color errorText: "#D32F2F"
    // Dark text on the light boxes, in either theme.
    readonly property color boxText: "#DE000000"
    readonly property int fieldMaxLines: 6
    signal finished(var result)

    width: 420
    implicitWidth: width
    implicitHeight: body.implicitHeight + 48

    SentryIdTool {
        id: tool
    }

    Rectangle {
        objectName: "sentryCard"
        anchors.fill: parent
        radius: 6
        color: Theme.colors.uiUp03

        // A click on the card is no click on the barrier beneath.
        MouseArea { anchors.fill: parent }
    }

    Column {
        id: body
        x: 24
        y: 24
        width: parent.width - 48

        StyledText {
            objectName: "sentryTitle"
            textStyle: Theme.text.headline
            color: Theme.colors.text01
            text: tool.encryptMode ? "Sentry ID 암호화" : "Sentry ID 복호화"
        }
        Item { width: 1; height: 16 }
        Row {
            width: parent.width
            spacing: 8

            BaseButton {
                objectName: "encryptModeButton"
                width: (parent.width - parent.spacing) / 2
                height: 36
                fontSize: 14
                title: "암호화"
                isEnabled: !tool.encryptMode
                onTapped: tool.setEncryptMode(true)
            }
            BaseButton {
                objectName: "decryptModeButton"
                width: (parent.width - parent.spacing) / 2
                height: 36
                fontSize: 14
                title: "복호화"
                isEnabled: tool.encryptMode
                onTapped: tool.setEncryptMode(false)
            }
        }
        Item { width: 1; height: 16 }
        StyledText {
            objectName: "fieldLabel"
            textStyle: Theme.text.caption2
            color: Theme.colors.text03
            text: tool.encryptMode ? "MemberSeq (숫자)" : "암호화된 Sentry ID (Base64)"
        }
        Item { width: 1; height: 4 }
        Rectangle {
            objectName: "fieldBox"
            width: parent.width
            height: Math.min(field.contentHeight, field.lineHeightPx * root.fieldMaxLines) + 16
            radius: 4
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.colors.primary : Theme.colors.text03

            Flickable {
                id: fieldScroll
                x: 8
                y: 8
                width: parent.width - 16
                height: parent.height - 16
                contentWidth: width
                contentHeight: field.contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: field
                    objectName: "sentryField"

                    readonly property real lineHeightPx: fontMetrics.height

                    width: fieldScroll.width
                    wrapMode: TextEdit.WrapAnywhere
                    selectByMouse: true
                    font.family: Theme.text.body1.family
                    font.pixelSize: Theme.text.body1.size
                    color: Theme.colors.text01
                    selectionColor: Theme.colors.primary
                    inputMethodHints: tool.encryptMode ? Qt.ImhDigitsOnly : Qt.ImhNone
                    text: tool.text
                    onTextChanged: tool.text = text
                    onCursorRectangleChanged: {
                        if (cursorRectangle.y + cursorRectangle.height > fieldScroll.contentY + fieldScroll.height)
                            fieldScroll.contentY = cursorRectangle.y + cursorRectangle.height - fieldScroll.height
                        else if (cursorRectangle.y < fieldScroll.contentY)
                            fieldScroll.contentY = cursorRectangle.y
                    }

                    FontMetrics {
                        id: fontMetrics
                        font: field.font
                    }
                }
            }
            StyledText {
                objectName: "fieldHint"
                x: 8
                y: 8
                visible: field.text.length === 0
                textStyle: Theme.text.body1
                color: Theme.colors.text04
                text: tool.encryptMode ? "예: " + tool.exampleMemberSeq : "Enter base64 encoded sentry ID..."
            }
        }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "resultBox"
            visible: tool.result.length > 0
            width: parent.width
            height: resultColumn.implicitHeight + 16
            radius: 4
            color: root.resultFill
            border.color: root.resultBorder

            Column {
                id: resultColumn
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 4

                StyledText {
                    objectName: "resultCaption"
                    textStyle: Theme.text.body1
                    font.weight: Font.Bold
                    color: root.boxText
                    text: tool.encryptMode ? "암호화된 Sentry ID:" : "복호화된 MemberSeq:"
                }
                TextEdit {
                    objectName: "resultText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: Theme.text.body1.family
                    font.pixelSize: Theme.text.body1.size
                    color: root.boxText
                    text: tool.result
                }
            }
        }
        Rectangle {
            objectName: "errorBox"
            visible: tool.error.length > 0
            width: parent.width
            height: errorLine.implicitHeight + 16
            radius: 4
            color: root.errorFill
            border.color: root.errorBorder

            StyledText {
                id: errorLine
                objectName: "errorText"
                x: 8
                y: 8
                width: parent.width - 16
                wrapMode: Text.WrapAnywhere
                textStyle: Theme.text.body1
                color: root.errorText
                text: tool.error
            }
        }
        Item { width: 1; height: 24 }
        Row {
            anchors.right: parent.right
            spacing: 8

            MouseCursorInkWell {
                objectName: "closeButton"
                width: closeLabel.implicitWidth + 24
                height: 32
                onTapped: root.finished(undefined)

                StyledText {
                    id: closeLabel
                    anchors.centerIn: parent
                    textStyle: Theme.text.body1
                    color: Theme.colors.text01
                    text: "Close"
                }
            }
            DefaultButton {
                objectName: "runButton"
                buttonHeight: 32
                title: tool.encryptMode ? "암호화" : "복호화"
                onPressed: tool.run()
            }
        }
    }
}
