import QtQuick
import Tindral.Design
import Tindral.Shell

// The developer screen of "/develop": the test views in one scrolling column, padded 8, each
// under its plain heading and followed by its gap. The sections are data, so that views slot in
// by name; a section whose view is not there yet shows its heading only. Each build makes the
// views afresh, and leaving the route discards them.
Rectangle {
    id: root
    objectName: "developScreen"

    readonly property real padding: 8
    // heading, view (a file of this module; "" while there is none) and the gap after the view.
    readonly property var sections: [
        { heading: "Theme", view: "ThemeView.qml", gap: 0 },
        { heading: "Member", view: "MemberView.qml", gap: 8 },
        { heading: "Viewer", view: "ViewerView.qml", gap: 8 },
        { heading: "Story", view: "StoryView.qml", gap: 8 },
        { heading: "StoryAudio", view: "StoryAudioView.qml", gap: 8 },
        { heading: "StoryBookView", view: "StoryBookView.qml", gap: 8 },
        { heading: "DB", view: "DatabaseView.qml", gap: 8 },
        { heading: "MemberInfo", view: "MemberInfoView.qml", gap: 8 },
        { heading: "Local Server", view: "LocalServerView.qml", gap: 8 },
        { heading: "TTS", view: "TTSView.qml", gap: 24 },
        { heading: "LOG", view: "LogView.qml", gap: 24 }
    ]

    color: Theme.colors.uiBackground

    Flickable {
        id: scroll
        objectName: "developScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * root.padding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            objectName: "developColumn"
            x: root.padding
            y: root.padding
            width: scroll.width - 2 * root.padding

            Repeater {
                model: root.sections

                delegate: Column {
                    id: section

                    required property var modelData

                    objectName: "developSection_" + modelData.heading
                    width: column.width

                    StyledText {
                        objectName: "sectionHeading"
                        textStyle: Theme.text.body2
                        color: Theme.colors.text01
                        text: section.modelData.heading
                    }
                    Loader {
                        objectName: "sectionView"
                        width: section.width
                        active: section.modelData.view.length > 0
                        source: active ? section.modelData.view : ""
                    }
                    Item {
                        objectName: "sectionGap"
                        width: 1
                        height: section.modelData.gap
                    }
                }
            }
        }
    }

    ScreenLoadReport {
        objectName: "developScreenLoadReport"
        screenName: "DevelopScreen"
    }
}
