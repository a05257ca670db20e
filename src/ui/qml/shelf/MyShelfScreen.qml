import QtQuick
import Tindral.Design
import Tindral.Shell
import Tindral.Ui

// The shelf page: a frame around the page of its route (the downloaded-books grid). The grid is
// the page's one scroller; it shows this page's header and offline notice above its rows, so that
// only the rows on screen exist. Connected without library info, the page stays blank.
Item {
    id: shelf
    objectName: "myShelfScreen"

    property string screen
    property string location
    readonly property alias shelfState: myShelfState
    // The header above the grid's rows, made by the grid.
    readonly property Component pageHeader: headerComponent

    MyShelfState { id: myShelfState }

    RoutedPage {
        objectName: "myShelfChild"
        anchors.fill: parent
        visible: myShelfState.pageVisible
        screen: shelf.screen
        location: shelf.location
        fades: false
    }

    Component {
        id: headerComponent
        ShelfPageHeader { shelfState: myShelfState }
    }

    ScreenLoadReport {
        screenName: "MyShelfScreen"
    }
}
