import QtQuick
import QtQuick.Window
import Tindral.Design

// Items as a grid of equal-width cells, built row by row as rows scroll into view. The column
// count follows the window width. The cell delegate gets `cellItem` (the item) and `position`
// (its index among the row's children with the gaps counted: 0, 2, 4 …).
ListView {
    id: grid

    property var items: []
    property Component cellDelegate
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property int columns: DesignRules.gridColumns(windowWidth)

    model: DesignRules.gridRows(items.length, columns)
    spacing: 16
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: MaxWidthContainer {
        id: rowBox

        required property int index
        readonly property int firstItem: index * grid.columns

        width: ListView.view ? ListView.view.width : 0
        height: cells.rowHeight
        maxWidth: 1550
        horizontalPadding: 0

        Row {
            id: cells

            readonly property real cellWidth: (width - (grid.columns - 1) * spacing) / grid.columns
            property real rowHeight: 0

            function measure() {
                let tallest = 0
                for (let i = 0; i < repeater.count; ++i) {
                    const loader = repeater.itemAt(i)
                    if (loader && loader.item)
                        tallest = Math.max(tallest, loader.item.implicitHeight)
                }
                rowHeight = tallest
            }

            x: 24
            width: rowBox.boxWidth - 48
            spacing: 8

            Repeater {
                id: repeater
                model: grid.columns
                // Cells past the last item are empty spacers of the same width.
                delegate: Loader {
                    id: cell
                    required property int index
                    readonly property int itemIndex: rowBox.firstItem + index
                    width: cells.cellWidth
                    height: cells.rowHeight
                    sourceComponent: itemIndex < grid.items.length ? grid.cellDelegate : null
                    onLoaded: cells.measure()
                    Binding { target: cell.item; property: "cellItem"; value: grid.items[cell.itemIndex]; when: cell.item !== null }
                    Binding { target: cell.item; property: "position"; value: cell.index * 2; when: cell.item !== null }
                    Connections {
                        target: cell.item
                        ignoreUnknownSignals: true
                        function onImplicitHeightChanged() { cells.measure() }
                    }
                }
            }
        }
    }
}
