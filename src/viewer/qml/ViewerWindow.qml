import QtQuick
import QtQuick.Window
import QtWebEngine

// One viewer window: a web view over the whole window, on the viewers' one profile. Everything the
// page asks of the client goes to `events`; the window is deleted by its owner once it closed.
Window {
    id: window

    required property QtObject events
    required property QtObject viewerProfile
    required property QtObject channel
    required property int channelWorld

    function runScript(ticket, script) {
        view.runJavaScript(script, function (result) { window.events.scriptFinished(ticket, result) })
    }
    function load(address) { view.url = address }
    function currentUrl() { return view.url }
    // Keys go to the page, not only to the window.
    function focusView() { view.forceActiveFocus() }

    visible: true
    color: "white"

    onClosing: events.closing()
    onActiveChanged: events.activeChanged(active)

    WebEngineView {
        id: view

        anchors.fill: parent
        focus: true
        profile: window.viewerProfile
        webChannel: window.channel
        webChannelWorld: window.channelWorld
        settings.javascriptEnabled: true
        settings.playbackRequiresUserGesture: false
        settings.errorPageEnabled: false

        onJavaScriptDialogRequested: function (request) {
            if (request.type !== JavaScriptDialogRequest.DialogTypePrompt)
                return
            request.accepted = true
            const answer = window.events.prompt(request.message, request.securityOrigin, view.url)
            if (answer === null || answer === undefined)
                request.dialogReject()
            else
                request.dialogAccept(answer)
        }
        onNavigationRequested: function (request) {
            if (!window.events.navigationAllowed(request.url, request.isMainFrame))
                request.reject()
        }
        onNewWindowRequested: function (request) {
            // Never opened: the request is left unanswered, which drops it.
            window.events.newWindowRefused(request.requestedUrl)
        }
        onLoadingChanged: function (info) {
            window.events.loadingChanged(info.url, info.status)
        }
        onRenderProcessTerminated: window.events.renderProcessGone()
    }
}
