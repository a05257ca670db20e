import QtQuick
import QtQuick.Window
import Tindral.Design
import Tindral.Devtools

// The read-only database browser, over the whole window: the tables on the left, the chosen
// table's rows on the right, 200 a page. "Close" takes it away.
Rectangle {
    id: root
    objectName: "databaseBrowser"

    signal finished(var result)

    readonly property alias model: browser
    readonly property real cellWidth: 160
    readonly property real rowHeight: 24

    width: Window.width > 0 ? Window.width : 960
    height: Window.height > 0 ? Window.height : 640
    color: Theme.colors.uiBackground

    DatabaseBrowserModel {
        id: browser
    }

    // A click inside is no click on the barrier beneath.
    MouseArea { anchors.fill: parent }

    Row {
        id: bar
        x: 8
        y: 8
        spacing: 8

        DefaultButton {
            objectName: "browserClose"
            buttonHeight: 32
            title: "Close"
            onPressed: root.finished(undefined)
        }
        DefaultButton {
            objectName: "browserPrevious"
            buttonHeight: 32
            title: "<"
            onPressed: browser.showPage(browser.page - 1)
        }
        StyledText {
            objectName: "browserPage"
            anchors.verticalCenter: parent.verticalCenter
            textStyle: Theme.text.body2
            color: Theme.colors.text01
            text: browser.table + "  " + (browser.page + 1) + " / " + browser.pageCount + "  (" + browser.rowCount + ")"
        }
        DefaultButton {
            objectName: "browserNext"
            buttonHeight: 32
            title: ">"
            onPressed: browser.showPage(browser.page + 1)
        }
        StyledText {
            objectName: "browserError"
            anchors.verticalCenter: parent.verticalCenter
            textStyle: Theme.text.body2
            color: Theme.colors.text01
            text: browser.error
            visible: text.length > 0
        }
    }

    ListView {
        id: tableList
        objectName: "browserTables"
        x: 8
        y: bar.y + bar.height + 8
        width: 200
        height: root.height - y - 8
        clip: true
        model: browser.tables

        delegate: StyledText {
            required property string modelData

            objectName: "browserTable_" + modelData
            width: tableList.width
            height: root.rowHeight
            textStyle: Theme.text.body2
            color: modelData === browser.table ? Theme.colors.text01 : Theme.colors.text02
            text: modelData

            TapHandler {
                onTapped: browser.selectTable(parent.modelData)
            }
        }
    }

    Flickable {
        id: grid
        objectName: "browserRows"
        x: tableList.x + tableList.width + 8
        y: tableList.y
        width: root.width - x - 8
        height: tableList.height
        clip: true
        contentWidth: browser.columns.length * root.cellWidth
        contentHeight: (rows.count + 1) * root.rowHeight

        Row {
            id: header
            Repeater {
                model: browser.columns
                StyledText {
                    required property string modelData
                    width: root.cellWidth
                    height: root.rowHeight
                    elide: Text.ElideRight
                    textStyle: Theme.text.body2
                    color: Theme.colors.text01
                    text: modelData
                }
            }
        }
        Column {
            y: root.rowHeight
            Repeater {
                id: rows
                model: browser.rows
                Row {
                    required property var modelData
                    Repeater {
                        model: parent.modelData
                        StyledText {
                            required property string modelData
                            width: root.cellWidth
                            height: root.rowHeight
                            elide: Text.ElideRight
                            textStyle: Theme.text.body2
                            color: Theme.colors.text02
                            text: modelData
                        }
                    }
                }
            }
        }
    }
}
