import QtQuick
import Tindral.Design
import Tindral.Devtools

// The speech test: one button that has the process's speech engine read a test sentence.
Row {
    id: root
    objectName: "ttsView"

    readonly property alias actions: actions

    TtsTestActions {
        id: actions
    }

    DefaultButton {
        objectName: "devButton_Play TTS"
        buttonHeight: 32
        title: "Play TTS"
        onPressed: actions.playTts()
    }
}
