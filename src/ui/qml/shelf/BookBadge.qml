import QtQuick
import QtQuick.Window
import Tindral.Design
import Tindral.Ui

// A shelf cover: the picture the state chooses (network, adult cover or the stored file) in a box
// capped in height by the laid-out width, its shadow, and the badge column at the top-right
// corner. Pictures decode off the UI thread at the cell's own size, never at their file's size.
Item {
    id: root

    property QtObject bookState // a ResponsiveBookState

    // Network pictures that fail show the no-thumbnail picture; a stored file that fails, nothing.
    property bool networkFailed: false
    readonly property int kind: bookState ? bookState.coverKind : 2
    readonly property url pictureSource: {
        if (!bookState || width <= 0)
            return ""
        if (kind === 1)
            return Theme.assetUrl("assets/images/img_adult_cover.png")
        if (kind === 0 && networkFailed)
            return Theme.assetUrl("assets/images/no_thumbnail.png")
        return bookState.coverUrl
    }

    function measure() {
        if (bookState && width > 0)
            bookState.measure(width)
    }

    implicitHeight: box.height
    onWidthChanged: Qt.callLater(measure)
    onBookStateChanged: Qt.callLater(measure)
    Component.onCompleted: Qt.callLater(measure)
    Connections {
        target: root.bookState
        function onCoverChanged() { root.networkFailed = false }
        function onItemChanged() { Qt.callLater(root.measure) }
    }

    ShadowBox {
        x: -8; y: -8
        width: box.width + 16; height: box.height + 16
        inset: 8; radius: 4
        shadowColor: "#19000000"; offsetX: 2; offsetY: 2; blur: 6
        visible: picture.status === Image.Ready
    }
    ShadowBox {
        x: -8; y: -8
        width: box.width + 16; height: box.height + 16
        inset: 8; radius: 4
        shadowColor: "#33000000"; offsetX: 0; offsetY: 0; blur: 2
        visible: picture.status === Image.Ready
    }
    Item {
        id: box
        objectName: "coverBox"
        width: root.width
        // A transparent 300 × 300 stand-in while the picture loads.
        height: Math.min(root.bookState ? root.bookState.coverMaxHeight : 230,
                         picture.status === Image.Ready ? picture.paintedHeight
                                                        : (root.pictureSource.toString().length > 0 ? 300 : 0))
        clip: true

        Image {
            id: picture
            objectName: "coverPicture"
            width: parent.width
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectFit
            verticalAlignment: Image.AlignTop
            sourceSize: Qt.size(Math.max(1, Math.ceil(root.width * Screen.devicePixelRatio)), 0)
            source: root.pictureSource
            onStatusChanged: {
                if (status === Image.Error && root.kind === 0)
                    root.networkFailed = true
            }
        }
    }
    Column {
        id: badgeColumn
        objectName: "badgeColumn"
        anchors.right: parent.right
        anchors.rightMargin: root.bookState ? -root.bookState.badgeOffset.x : 0
        y: root.bookState ? root.bookState.badgeOffset.y : 0

        Repeater {
            model: root.bookState ? root.bookState.badges : []

            Item {
                required property var modelData
                required property int index
                objectName: "badge" + index
                anchors.right: parent.right
                width: badgePicture.implicitWidth
                height: badgePicture.implicitHeight
                transform: Translate { x: modelData.offset.x; y: modelData.offset.y }

                Image {
                    id: badgePicture
                    objectName: "badgePicture"
                    source: Theme.assetUrl(modelData.asset)
                }
                StyledText {
                    objectName: "badgeLabel"
                    visible: modelData.label.length > 0
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1.5
                    anchors.verticalCenterOffset: 2.5
                    textStyle: Theme.text.caption2
                    font.pixelSize: modelData.labelSize > 0 ? modelData.labelSize : 10
                    lineHeight: font.pixelSize
                    color: "#9E9E9E" // the toolkit's grey, the same in both themes
                    text: modelData.label
                }
            }
        }
    }
}
