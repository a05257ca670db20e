pragma Singleton
import QtQuick

// The window's colours until the design system's theme object takes over. Every colour follows
// `dark` through a 200 ms linear switch.
QtObject {
    id: theme

    property bool dark: false
    readonly property int switchMillis: 200

    property color background: dark ? "#121212" : "#FFFFFF"
    property color surface: dark ? "#1E1E1E" : "#F5F5F7"
    property color rail: dark ? "#1A1A1A" : "#FAFAFA"
    property color divider: dark ? "#2C2C2E" : "#E5E5EA"
    property color textPrimary: dark ? "#F2F2F7" : "#1C1C1E"
    property color textSecondary: dark ? "#A1A1A6" : "#6C6C70"
    property color accent: dark ? "#5E9EFF" : "#2F6BFF"

    Behavior on background { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on surface { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on rail { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on divider { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on textPrimary { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on textSecondary { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
    Behavior on accent { ColorAnimation { duration: theme.switchMillis; easing.type: Easing.Linear } }
}
