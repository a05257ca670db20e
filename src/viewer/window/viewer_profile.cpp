/*
 * Sets up the web profile on disk and the script that links a page to native code.
 * createViewerProfile prepares the data folder, points storage and cache into it and installs one
 * script: the web channel library followed by a shim. The shim offers pages two posting interfaces
 * and queues their posts until the channel connects; from then on posts go straight to the bridge
 * object. A library that cannot be read or a failed script insertion throws, so the caller gets a
 * finished profile or none.
 */
#include "viewer/window/viewer_profile.h"

#include "platform/app_paths.h"

#include <QFile>
#include <QVariant>
#include <QWebEngineScript>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kProfileName = "viewer";
constexpr auto kDataFolder = "webview";
constexpr auto kStorageFolder = "storage";
constexpr auto kCacheFolder = "cache";
constexpr auto kWebChannelLibrary = ":/qtwebchannel/qwebchannel.js";
constexpr auto kBridgeScriptName = "tindral-viewer-bridge";
// Posts made before the channel is up wait here; a page that floods it loses the excess.
constexpr int kMaxQueuedPosts = 500;

QString webChannelLibrary()
{
    QFile file(QString::fromLatin1(kWebChannelLibrary));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the web channel library is missing");
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString getWebviewDataPath() { return platform::appSupportDir() + u'/' + QLatin1String(kDataFolder); }

QString getWebKitVersion() { return QString::fromLatin1(qWebEngineChromiumVersion()); }

// Reading a string property of messageHandlers creates and keeps a handler for it, so names need
// no registration here; the native side sees the name with each post. A body of undefined is sent
// as null. The marker %1 takes the queue limit.
QString viewerBridgeScript(const QString &webChannelLibrary)
{
    const QString shim = QStringLiteral(R"JS(
;(function () {
  if (window.__tindralViewerBridge) return;
  var queue = [];
  var bridge = null;
  function send(post) {
    if (bridge) post(bridge);
    else if (queue.length < %1) queue.push(post);
  }
  var handlers = {};
  var messageHandlers = new Proxy(handlers, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      if (!Object.prototype.hasOwnProperty.call(target, name)) {
        target[name] = Object.freeze({
          postMessage: function (body) {
            var value = body === undefined ? null : body;
            send(function (b) { b.post(name, value); });
          }
        });
      }
      return target[name];
    }
  });
  var events = new EventTarget();
  var webview = Object.freeze({
    postMessage: function (text) {
      var value = typeof text === 'string' ? text : JSON.stringify(text);
      send(function (b) { b.postWebMessage(value); });
    },
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    __deliver: function (data) { events.dispatchEvent(new MessageEvent('message', { data: data })); }
  });
  Object.defineProperty(window, '__tindralViewerBridge', { value: true });
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = messageHandlers;
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.tindralViewer;
    queue.splice(0).forEach(function (post) { post(bridge); });
  });
})();)JS")
                             .arg(kMaxQueuedPosts);
    // The library must come first: the shim calls new QWebChannel as soon as it runs.
    return webChannelLibrary + shim;
}

QQuickWebEngineProfile *createViewerProfile()
{
    const QString folder = getWebviewDataPath();
    platform::ensureOwnerOnlyDir(folder);
    auto *profile = new QQuickWebEngineProfile();
    profile->setStorageName(QLatin1String(kProfileName));
    // Off the record, the engine would keep its data in memory and the storage path below would
    // have no use.
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(folder + u'/' + QLatin1String(kStorageFolder));
    profile->setCachePath(folder + u'/' + QLatin1String(kCacheFolder));
    profile->setHttpUserAgent(profile->httpUserAgent() + QLatin1String(kViewerUserAgentSuffix));

    QWebEngineScript script;
    script.setName(QLatin1String(kBridgeScriptName));
    script.setSourceCode(viewerBridgeScript(webChannelLibrary()));
    // At document creation the bridge is in place before the page's own scripts look for it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // In an isolated world the page's scripts would not see the objects the shim puts on window.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // The collection is reached by property and method name, so a mismatch shows at run time, as a
    // null object or a failed call, and not when building.
    QObject *scripts = profile->property("userScripts").value<QObject *>();
    if (!scripts || !QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, script))) {
        delete profile;
        throw std::runtime_error("the viewer profile's scripts cannot be set");
    }
    return profile;
}

} // namespace tindral::viewer
