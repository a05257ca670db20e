import QtQuick
import QtQuick.Window
import Tindral.Shell

// The main window. Shown, sized and placed by the window controller once it is ready.
Window {
    id: window

    visible: false
    title: "파고라문고"
    color: ShellTheme.background
    minimumWidth: 500
    minimumHeight: 600

    Binding {
        target: ShellTheme
        property: "dark"
        value: Shell.darkTheme
    }

    RouterView {
        anchors.fill: parent
    }
}
