import QtQuick
import QtQuick.Dialogs

// The save-file dialog of an image the main web view hands over. `chosenPath` stays empty when
// the member cancels.
FileDialog {
    id: dialog

    // The proposed file, a local file URL.
    property url proposedFile
    property string chosenPath: ""

    signal finished

    fileMode: FileDialog.SaveFile
    selectedFile: proposedFile
    onAccepted: {
        chosenPath = decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))
        finished()
    }
    onRejected: finished()
}
