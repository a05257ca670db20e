import QtQuick
import Tindral.Design

// The dark-mode setting ("/dark_mode_setting"): light, dark or following the system.
Item {
    id: root

    // The router's: whether a back step exists, and the request to take it.
    property bool canGoBack: false
    signal backRequested()

    // A tap that no control takes removes the keyboard focus.
    MouseArea {
        anchors.fill: parent
        onClicked: root.forceActiveFocus()
    }

    component Divider: Item {
        width: parent ? parent.width : 0
        height: 17
        Rectangle { y: 8; width: parent.width; height: 1; color: Theme.colors.fixed06 }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right

        Item { width: 1; height: 16 }
        Item {
            width: parent.width
            height: Math.max(24, heading.implicitHeight)

            MouseCursorInkWell {
                objectName: "backButton"
                visible: root.canGoBack
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                onTapped: root.backRequested()
                DesignIcon { path: "assets/images/icon-arrow_left-24_2.png"; size: 24 }
            }
            StyledText {
                id: heading
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -18 + (root.canGoBack ? 12 : 0)
                textStyle: Theme.text.headline
                color: Theme.colors.text01
                text: "다크모드 설정"
            }
        }
        Divider {}
        MaxWidthContainer {
            width: parent.width
            maxWidth: 640
            height: implicitHeight

            Column {
                width: parent.width

                Repeater {
                    model: [DarkMode.DarkModeType.light, DarkMode.DarkModeType.dark, DarkMode.DarkModeType.system]
                    delegate: Column {
                        id: option
                        required property int index
                        required property int modelData
                        readonly property bool selected: Theme.mode === modelData
                        width: parent.width

                        MouseCursorInkWell {
                            objectName: "themeOption" + option.index
                            width: parent.width
                            height: optionRow.implicitHeight
                            onTapped: Theme.selectMode(option.modelData)

                            Row {
                                id: optionRow
                                spacing: 8
                                AssetImage {
                                    y: 4
                                    width: 18
                                    height: 18
                                    path: option.selected ? "assets/images/icon-check_box-24.png"
                                                          : "assets/images/icon-check_box_empty-24.png"
                                }
                                Column {
                                    StyledText {
                                        textStyle: Theme.text.body2
                                        color: option.selected ? Theme.colors.text01 : Theme.colors.text04
                                        text: Theme.modeTitle(option.modelData)
                                    }
                                    StyledText {
                                        textStyle: Theme.text.caption2
                                        color: Theme.colors.text04
                                        text: Theme.modeDescription(option.modelData)
                                    }
                                }
                            }
                        }
                        Divider { width: parent.width }
                    }
                }
                Item { width: 1; height: 24 }
            }
        }
    }
}
