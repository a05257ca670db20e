#pragma once

// Every script the client runs in the main web view is built here. Values from outside (cookie
// values, library numbers, reply data, the proxy) enter a script only JSON-encoded.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral::ui::webview::scripts {

// "name(<arg>, …);" with every argument JSON-encoded. None when the name is not a dotted
// identifier (a name is never a place for data).
[[nodiscard]] std::optional<QString> pageCall(const QString &name, const QJsonArray &arguments);

// Runs `script` only while the document is still on `origin` ("scheme://host[:port]"): the page
// may navigate between the client's check and the script's turn. A document still loading runs it once
// parsed, when its own functions exist.
[[nodiscard]] QString onlyOnOrigin(const QString &script, const QString &origin);

// The login cookie's value: a JSON object of the four texts in the order the pages expect;
// a missing or non-text value is written as the text "null". Characters a cookie cannot carry
// (";", controls, anything outside ASCII) are \u-escaped, which leaves the JSON the same.
[[nodiscard]] QByteArray loginCookieValue(const QJsonObject &values);

// Document-start script of the main frame: the web fonts from `fontHost`.
[[nodiscard]] QString fontScript(const QString &fontHost);

// Document-start script of the page's own world: `tindralChannel.postMessage(text)` hands the
// text to the isolated world as a DOM event; with a proxy, `window.proxySettings`.
[[nodiscard]] QString pageChannelScript(const std::optional<QString> &proxy);

// Document-start script of the isolated world: the web channel library and the forwarder that
// queues posts until the channel is up. Each post goes with the origin of the document that made
// it, read when it was made.
[[nodiscard]] QString bridgeScript(const QString &webChannelLibrary);

// The name of the object the isolated world reaches over the web channel.
inline constexpr auto kBridgeObjectName = "tindralBridge";

} // namespace tindral::ui::webview::scripts
