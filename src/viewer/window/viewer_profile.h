#pragma once

// The one web profile every viewer window uses: its storage and cache in the viewers' data
// folder, the client's user agent, and the page bridge installed once as a user script.

#include <QString>

class QQuickWebEngineProfile;

namespace tindral::viewer {

inline constexpr auto kViewerUserAgentSuffix = " pc_tindral;pc_tindral_macos;";

// The web views' data folder: a fixed sub-folder of the application-support folder.
[[nodiscard]] QString getWebviewDataPath();
// The web engine's Chromium version.
[[nodiscard]] QString getWebKitVersion();

// The page side of the bridge: window.webkit.messageHandlers.<name>.postMessage(body) and
// window.chrome.webview (postMessage, "message" events). Posts made before the channel is up
// wait, in order.
[[nodiscard]] QString viewerBridgeScript(const QString &webChannelLibrary);

// Creates the profile with its scripts; the caller owns it and deletes it after its windows.
[[nodiscard]] QQuickWebEngineProfile *createViewerProfile();

} // namespace tindral::viewer
