import QtQuick
import QtQuick.Window
import Tindral.Design

// The shelf tutorial: a picture of the shelf on a fixed 1800 × 1200 canvas, scaled as a whole
// into the dialog's box, with a highlight frame and speech bubbles that the sequence's counters
// show step by step. "다음에 보기" and "알겠어요" finish it with no result.
FocusScope {
    id: root
    objectName: "tutorialModal"

    property QtObject sequence // a TutorialSequence
    signal finished(var result)

    readonly property real canvasWidth: 1800
    readonly property real canvasHeight: 1200
    readonly property color bubbleFill: "#FF242424"
    readonly property color counterTotalColor: "#B0B3BC80"
    readonly property var tutorialEase: [0.42, 0, 1, 1, 1, 1] // the standard ease-in curve

    readonly property real windowWidth: Window.window ? Window.window.width : 1280
    readonly property real windowHeight: Window.window ? Window.window.height : 800
    // 60 free on the left and right, at most 1000 × 750, width to height 1.24.
    readonly property real boxWidth: Math.max(0, Math.min(windowWidth - 2 * 60, 1000, Math.min(windowHeight, 750) * 1.24))
    readonly property real boxHeight: boxWidth / 1.24
    readonly property real canvasScale: Math.max(0, Math.min(boxWidth / canvasWidth,
                                                              (boxHeight - 20 - later.height) / canvasHeight))
    readonly property int page: sequence ? sequence.page : 0
    readonly property int step: sequence ? sequence.step : 0
    readonly property int bubble: sequence ? sequence.bubble : 0

    function close() { root.finished(undefined) }
    function targets() {
        const list = []
        if (startTarget.visible)
            list.push(startTarget)
        for (const b of [bubble1, bubble2, bubble3]) {
            if (b.visible)
                list.push(b.button)
        }
        list.push(later)
        return list
    }
    function moveFocus(step) {
        const list = targets()
        let at = list.findIndex(item => item.activeFocus)
        at = at < 0 ? (step > 0 ? 0 : list.length - 1) : (at + step + list.length) % list.length
        list[at].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    focus: true
    width: boxWidth
    height: boxHeight
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier)))
            root.moveFocus(-1)
        else if (event.key === Qt.Key_Tab)
            root.moveFocus(1)
        else
            return
        event.accepted = true
    }

    component Bubble: BubblePainter {
        id: bubble

        property int number
        property var lines: []
        property real gapAfterLines: 24
        property bool last: false
        property alias extra: extraBox.data
        readonly property Item button: action

        fillColor: root.bubbleFill
        height: column.implicitHeight + 24 + 24

        Column {
            id: column
            x: 42
            y: 24
            width: bubble.width - 42 - 24

            Repeater {
                model: bubble.lines

                delegate: StyledText {
                    required property string modelData
                    textStyle: Theme.text.display3
                    color: Theme.colors.fixed05
                    text: modelData
                }
            }
            Item { width: 1; height: bubble.gapAfterLines }
            Item {
                id: extraBox
                width: parent.width
                height: childrenRect.height
            }
            Item {
                width: parent.width
                height: 64

                Row {
                    anchors.verticalCenter: parent.verticalCenter

                    StyledText {
                        objectName: "bubbleCounter"
                        textStyle: Theme.text.display1Regular
                        color: Theme.colors.fixed05
                        text: bubble.number
                    }
                    StyledText {
                        textStyle: Theme.text.display1Regular
                        color: root.counterTotalColor
                        text: "/"
                    }
                    StyledText {
                        textStyle: Theme.text.display1Regular
                        color: root.counterTotalColor
                        text: "3"
                    }
                }
                KeyTapTarget {
                    id: action
                    objectName: bubble.last ? "tutorialDone" : "tutorialNext"
                    x: parent.width - width
                    width: 144
                    height: 64
                    onActivated: bubble.last ? root.close() : root.sequence.next()

                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: bubble.last ? Theme.colors.primary : Theme.colors.fixed05

                        StyledText {
                            objectName: "bubbleButtonTitle"
                            anchors.centerIn: parent
                            textStyle: Theme.text.headlineRegular
                            color: Theme.fixed.black
                            text: bubble.last ? "알겠어요" : "다음"
                        }
                    }
                }
            }
        }
    }

    Item {
        id: canvasBox
        x: (root.width - width) / 2
        y: (root.height - (height + 20 + later.height)) / 2
        width: root.canvasWidth * root.canvasScale
        height: root.canvasHeight * root.canvasScale

        Rectangle {
            id: canvas
            objectName: "tutorialCanvas"
            width: root.canvasWidth
            height: root.canvasHeight
            scale: root.canvasScale
            transformOrigin: Item.TopLeft
            radius: 120
            color: Theme.fixed.white
            clip: true

            // Where the picture lies; the rounded picture below draws it there.
            AssetImage {
                id: picture
                visible: false
                path: root.page === 0 ? "assets/images/img_tutorial_0.png" : "assets/images/img_tutorial_1.png"
                x: (root.canvasWidth - width) / 2
                y: root.sequence ? root.sequence.imageTop : 0
                width: root.page === 0 ? implicitWidth : root.canvasWidth
                height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
                opacity: root.step === 2 ? 0.7 : 1
                Behavior on y {
                    NumberAnimation { duration: 500; easing.type: Easing.BezierSpline; easing.bezierCurve: root.tutorialEase }
                }
            }
            RoundedPicture {
                objectName: "tutorialPicture"
                anchors.fill: parent
                path: picture.path
                pictureX: picture.x
                pictureY: picture.y
                pictureWidth: picture.width
                pictureHeight: picture.height
                opacity: picture.opacity
            }
            KeyTapTarget {
                id: startTarget
                objectName: "tutorialStart"
                visible: root.page === 0
                x: (root.canvasWidth - width) / 2
                y: root.canvasHeight - 120 - height
                width: 425
                height: 100
                onActivated: root.sequence.start()

                BaseButton {
                    anchors.fill: parent
                    type: "primary"
                    title: "알아보기"
                    radius: 42
                    fontSize: 36
                    shadow: true
                    onTapped: startTarget.activated()
                }
            }
            Rectangle {
                objectName: "tutorialFrame"
                visible: root.sequence ? root.sequence.guideShown : false
                x: 25
                y: root.step === 0 ? 657 : 592
                width: 340
                height: root.step === 0 ? 70 : 135
                color: "transparent"
                border.width: 10
                border.color: Theme.colors.primary
                radius: 12
                Behavior on y { NumberAnimation { duration: 500 } }
                Behavior on height { NumberAnimation { duration: 500 } }
            }
            Bubble {
                id: bubble1
                objectName: "tutorialBubble1"
                visible: root.bubble === 1
                x: 390
                y: 335
                width: 500
                tailOffset: 50
                number: 1
                lines: ["내서재에 담긴 책이", "어떤 상태인지 알려드려요"]
                extra: Column {
                    width: parent ? parent.width : 0
                    SampleCard { width: Math.min(480, parent.width) }
                    Item { width: 1; height: 24 }
                }
            }
            Bubble {
                id: bubble2
                objectName: "tutorialBubble2"
                visible: root.bubble === 2
                x: 370
                y: 550
                width: 456
                tailOffset: 130
                number: 2
                lines: ["책 제목 영역을 클릭하면", "더보기 메뉴가 나옵니다."]
            }
            Rectangle {
                objectName: "tutorialCover"
                visible: root.step === 2
                anchors.fill: parent
                radius: 120
                color: "#66000000" // black at 40 %

                AssetImage {
                    objectName: "tutorialMenuPicture"
                    anchors.centerIn: parent
                    width: 632
                    height: 996
                    path: "assets/images/img_tutorial_2.png"
                }
            }
            Bubble {
                id: bubble3
                objectName: "tutorialBubble3"
                visible: root.bubble === 3
                x: root.canvasWidth - 200 - width
                y: (root.canvasHeight - height) / 2
                width: 456
                tailOffset: 200
                number: 3
                gapAfterLines: 64
                last: true
                lines: ["더보기 메뉴에서", "다양한 내서재 기능을", "사용하세요"]
            }
        }
    }
    KeyTapTarget {
        id: later
        objectName: "tutorialLater"
        x: (root.width - width) / 2
        y: canvasBox.y + canvasBox.height + 20
        width: laterText.implicitWidth
        height: laterText.implicitHeight
        onActivated: root.close()

        StyledText {
            id: laterText
            textStyle: Theme.text.body2
            color: Theme.fixed.white
            text: "다음에 보기"
        }
    }
}
