import QtQuick
import Tindral.Design

// The menu dialog: a card of rows, each an icon and a title, above a close button. A row click
// reports rowTapped and, with closeOnTap, finishes the dialog with the row's index; the close
// button finishes it with no result. Tab and Shift+Tab move over the rows and the close button.
FocusScope {
    id: root
    objectName: "listModal"

    // Each row: { icon: a Theme.assets field, iconSize, title }.
    property var items: []
    property bool closeOnTap: true
    signal rowTapped(int index)
    signal finished(var result)

    readonly property int cardWidth: 319
    readonly property color dividerColor: "#4DB0B3BC" // #B0B3BC at 30 %

    function tap(index) {
        root.rowTapped(index)
        if (root.closeOnTap)
            root.finished(index)
    }
    function targets() {
        const list = []
        for (let i = 0; i < rows.count; ++i)
            list.push(rows.itemAt(i))
        list.push(closeButton)
        return list
    }
    function moveFocus(step) {
        const list = targets()
        let at = list.findIndex(item => item.activeFocus)
        at = at < 0 ? (step > 0 ? 0 : list.length - 1) : (at + step + list.length) % list.length
        list[at].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    focus: true
    width: cardWidth
    implicitWidth: cardWidth
    implicitHeight: column.implicitHeight
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier)))
            root.moveFocus(-1)
        else if (event.key === Qt.Key_Tab)
            root.moveFocus(1)
        else
            return
        event.accepted = true
    }

    Rectangle {
        objectName: "listModalCard"
        anchors.fill: parent
        radius: 6
        color: Theme.colors.uiUp02

        // Clicks on the card stay on the card; only the barrier around it closes the dialog.
        MouseArea { anchors.fill: parent }
    }
    Column {
        id: column
        width: parent.width

        Item { width: 1; height: 34 }
        Repeater {
            id: rows
            model: root.items

            delegate: KeyTapTarget {
                id: row
                required property var modelData
                required property int index

                objectName: "listModalRow" + index
                width: column.width
                height: 48
                onActivated: root.tap(index)

                DesignIcon {
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    path: Theme.assets[row.modelData.icon] || ""
                    size: row.modelData.iconSize || 24
                }
                StyledText {
                    objectName: "listModalRowTitle"
                    x: 24 + (row.modelData.iconSize || 24) + 8
                    width: parent.width - x - 24 - 24
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: Theme.text.body2
                    color: Theme.colors.text02
                    elide: Text.ElideRight
                    text: row.modelData.title
                }
                DesignIcon {
                    x: parent.width - 24 - 24
                    anchors.verticalCenter: parent.verticalCenter
                    path: Theme.assets.arrowRight24
                    size: 24
                }
            }
        }
        Item { width: 1; height: 26 }
        Rectangle {
            objectName: "listModalDivider"
            width: parent.width
            height: 1
            color: root.dividerColor
        }
        KeyTapTarget {
            id: closeButton
            objectName: "listModalClose"
            width: parent.width
            height: 56
            onActivated: root.finished(undefined)

            StyledText {
                anchors.centerIn: parent
                textStyle: Theme.text.body2
                color: Theme.colors.text01
                text: "닫기"
            }
        }
    }
}
