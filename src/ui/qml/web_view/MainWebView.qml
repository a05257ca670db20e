import QtQuick
import QtWebEngine

// The main window's one web view. Its controller makes it hidden and keeps it for the whole
// process; the main web view screen shows it while that screen is on. Everything it reports goes
// to `events`, which the controller answers.
WebEngineView {
    id: view

    required property QtObject events

    visible: false
    settings.javascriptEnabled: true
    settings.playbackRequiresUserGesture: false
    // A failed load keeps what was shown, and is never taken for a page of the service.
    settings.errorPageEnabled: false

    function runScript(ticket, script) {
        runJavaScript(script, function (result) { view.events.scriptFinished(ticket, result) })
    }

    onLoadingChanged: function (info) {
        events.loadingChanged(info.url, info.status, info.errorDomain, info.errorCode, info.errorString)
    }
    onUrlChanged: events.urlChanged(url)
    onNavigationRequested: function (request) {
        if (!events.navigationAllowed(request.url, request.isMainFrame))
            request.reject()
    }
    onJavaScriptConsoleMessage: function (level, message) {
        events.consoleMessage(message)
    }
    onRenderProcessTerminated: events.renderProcessGone()

    Connections {
        target: view.profile
        function onDownloadRequested(download) {
            view.events.downloadRequested(download)
        }
    }
}
