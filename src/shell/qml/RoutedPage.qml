import QtQuick
import Tindral.Shell

// One navigator's current page: the registered view of the screen, else a placeholder naming the
// route. A new page fades in unless its route has no transition.
Item {
    id: page
    objectName: "routedPage"

    property string screen
    property string location
    property bool fades: true
    // False while the page is still fading in.
    readonly property bool settled: !fadeIn.running && content.opacity === 1

    readonly property url registered: screen.length > 0 ? Shell.screenSource(screen) : ""

    onScreenChanged: {
        if (screen.length === 0)
            return
        content.opacity = fades ? 0 : 1
        if (fades)
            fadeIn.restart()
    }

    Item {
        id: content
        anchors.fill: parent

        // Two loaders: on one, setting sourceComponent (even to undefined) drops a source set before it.
        Loader {
            objectName: "registeredScreen"
            anchors.fill: parent
            active: page.screen.length > 0 && page.registered.toString().length > 0
            source: page.registered
        }
        Loader {
            anchors.fill: parent
            active: page.screen.length > 0 && page.registered.toString().length === 0
            sourceComponent: page.screen === "SplashScreen" ? splash : placeholder
        }
    }

    NumberAnimation {
        id: fadeIn
        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.InOutQuad
    }

    Component {
        id: splash
        SplashScreen {}
    }

    Component {
        id: placeholder
        RoutePlaceholder {
            screen: page.screen
            location: page.location
        }
    }
}
