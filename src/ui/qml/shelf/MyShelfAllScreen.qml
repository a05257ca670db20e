import QtQuick
import QtQuick.Window
import Tindral.Design
import Tindral.Ui

// The downloaded-books grid: offline, every stored book as a shelf cell, newest first; connected,
// no rows at all. The shelf page's header scrolls with the rows as the grid's header.
Item {
    id: page
    objectName: "myShelfAllScreen"

    // The shelf page around this one, when there is one.
    readonly property Item shelf: {
        for (let p = page.parent; p; p = p.parent) {
            if (p.objectName === "myShelfScreen")
                return p
        }
        return null
    }
    readonly property bool showsBooks: !books.online

    onShelfChanged: grid.restoreScroll()

    ShelfBooksModel {
        id: books
        objectName: "shelfBooks"
        active: page.visible && page.Window.window !== null
    }

    RowBasedGridView {
        id: grid
        objectName: "shelfGrid"
        anchors.fill: parent
        reuseItems: true
        items: page.showsBooks ? books.items : []

        header: Loader {
            objectName: "shelfHeaderLoader"
            width: grid.width
            sourceComponent: page.shelf ? page.shelf.pageHeader : null
        }
        footer: Loader {
            width: grid.width
            active: page.showsBooks && books.count === 0
            sourceComponent: emptyView
        }
        cellDelegate: Component {
            ResponsiveBook {
                property var cellItem
                property int position
                // A reused cell gets its next book here; the grid sets it once the cell exists.
                onCellItemChanged: if (cellItem !== undefined) item = cellItem
            }
        }

        // The shelf keeps where it was scrolled to while the page comes and goes: the distance
        // from the top of the page, header included.
        property bool restored: false
        function restoreScroll() {
            const scroll = page.shelf ? page.shelf.shelfState.scroll : null
            if (restored || !scroll || grid.count === 0)
                return
            restored = true
            const offset = scroll.contentY
            // After the first layout of the rows, which places the view at the top.
            Qt.callLater(() => { grid.contentY = grid.originY + offset })
        }
        onCountChanged: restoreScroll()
        onContentYChanged: {
            const scroll = page.shelf ? page.shelf.shelfState.scroll : null
            if (restored && scroll)
                scroll.contentY = contentY - originY
        }
    }

    Component {
        id: emptyView
        Column {
            objectName: "shelfEmpty"
            Item { width: 1; height: 24 }
            AssetImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 172
                height: 172
                path: "assets/images/ic_book_empty.png"
            }
            Item { width: 1; height: 12 }
            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "다운로드 한 책이 없습니다."
                textStyle: Theme.text.body1
                color: Theme.colors.text04
            }
        }
    }
}
