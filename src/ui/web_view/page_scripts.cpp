/*
 * Builds the JavaScript texts and the login cookie value that the client hands to pages; nothing
 * is run here. Values pass through JSON encoding before they enter a script, so quotes in them
 * cannot break the code around them. Two of the scripts form one path: the page-side channel turns
 * a post into a DOM event, and the bridge script hears that event and forwards it over the web
 * channel. Both must therefore use the same event name.
 */
#include "ui/web_view/page_scripts.h"

#include "service/json/literal.h"
#include "ui/web_view/web_view_settings.h"

#include <QRegularExpression>

#include <array>

namespace tindral::ui::webview::scripts {
namespace {

// The DOM event that carries a post from the page's world to the isolated one.
constexpr auto kPostEvent = "__tindral_channel_post";
// Posts made before the channel is up wait here; a page that floods it loses the excess.
constexpr int kMaxQueuedPosts = 200;

// The order here is the order of the members in the cookie's JSON.
constexpr std::array kCookieKeys{"session_id", "library_seq", "mem_seq", "free_payment_target_yn"};

// A missing key and a value that is not a string, such as the number 7, both become the word null
// as text, not a JSON null.
QString textOrNullWord(const QJsonValue &value) { return value.isString() ? value.toString() : QStringLiteral("null"); }

} // namespace

// The name goes into the script as code, so it must be a dotted identifier, while arguments are
// encoded. The name window.book.display with the argument a gives window.book.display("a"); and a
// name such as f() or 1a gives no script.
std::optional<QString> pageCall(const QString &name, const QJsonArray &arguments)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][\\w$]*(\\.[A-Za-z_$][\\w$]*)*$"));
    if (!identifier.match(name).hasMatch())
        return std::nullopt;
    QStringList encoded;
    for (const QJsonValue &argument : arguments)
        encoded.append(json::literal(argument));
    return name + QLatin1Char('(') + encoded.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// The origin is compared inside the page when the script runs, so a view that has moved to another
// site meanwhile does nothing. The comparison is exact: the origin needs scheme and host, with no
// trailing slash. Both placeholders are filled in one call, so a %1 inside the inserted script
// stays as it is.
QString onlyOnOrigin(const QString &script, const QString &origin)
{
    // A page still loading defines its functions by the time its document is parsed.
    return QStringLiteral(R"JS((function () {
  var expected = %1;
  function run() { if (window.location.origin === expected) { %2 } }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });
  else run();
})();)JS")
        .arg(json::literal(origin), script);
}

// Every key is written even when the input lacks it, so the reader finds the same four members
// each time.
QByteArray loginCookieValue(const QJsonObject &values)
{
    QStringList members;
    for (const char *key : kCookieKeys) {
        const QString name = QLatin1String(key);
        members.append(json::literal(name) + QLatin1Char(':') + json::literal(textOrNullWord(values.value(name))));
    }
    const QString json = QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    QByteArray value;
    for (const QChar c : json) {
        // Inside JSON strings a \u escape reads back as the same character; ';' would end the
        // cookie and a cookie value carries printable ASCII only.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char(';'))
            value += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toLatin1();
        else
            value += char(c.unicode());
    }
    return value;
}

// The flag on the window keeps a second run in the same document from adding the styles again.
// Paths are appended straight to the host, so it should come without a trailing slash. If there is
// no element to hold the style yet, each ready-state change tries again until one succeeds, and
// then the listener removes itself.
QString fontScript(const QString &fontHost)
{
    return QStringLiteral(R"JS((function () {
  if (window.__pretendard_web_injected__) return;
  window.__pretendard_web_injected__ = true;
  var host = %1;
  var woff2 = host + '/common/css_v3/fonts/';
  var woff = host + '/common/mds/fonts/';
  function face(weight, sources) {
    return '@font-face { font-family: "Pretendard-Web"; font-style: normal; font-display: swap; font-weight: '
      + weight + '; src: ' + sources + '; }';
  }
  function url(path, format) { return 'url(' + JSON.stringify(path) + ') format("' + format + '")'; }
  var css = [
    face(300, url(woff2 + 'Pretendard-Light.subset.woff2', 'woff2')),
    face(400, url(woff2 + 'Pretendard-Regular.subset.woff2', 'woff2') + ', '
      + url(woff + 'Pretendard-Regular.subset.woff', 'woff')),
    face(500, url(woff2 + 'Pretendard-Medium.subset.woff2', 'woff2')),
    face(600, url(woff2 + 'Pretendard-SemiBold.subset.woff2', 'woff2')),
    face(700, url(woff2 + 'Pretendard-Bold.subset.woff2', 'woff2')),
    ':root, body, * { font-family: "Pretendard-Web", "Noto Sans KR", "Apple SD Gothic Neo", "Malgun Gothic", sans-serif !important; }'
  ].join('\n');
  function inject() {
    var target = document.head || document.documentElement;
    if (!target) return false;
    var style = document.createElement('style');
    style.textContent = css;
    target.appendChild(style);
    console.log('script executed');
    return true;
  }
  // At document creation the root element may not exist yet.
  if (!inject()) document.addEventListener('readystatechange', function once() {
    if (inject()) document.removeEventListener('readystatechange', once);
  });
})();)JS")
        .arg(json::literal(fontHost));
}

// The proxy is set before the check for an existing channel, so a later run can still update it;
// without a proxy the page's setting is untouched. The check matters because defining the locked
// property a second time would throw. The channel name is also used bare after the dot, so it must
// be a valid identifier.
QString pageChannelScript(const std::optional<QString> &proxy)
{
    return QStringLiteral(R"JS((function () {
  var proxy = %1;
  if (proxy !== null) window.proxySettings = { server: proxy };
  if (window.%2) return;
  var channel = Object.freeze({
    postMessage: function (text) {
      document.dispatchEvent(new CustomEvent(%3, { detail: String(text) }));
    }
  });
  Object.defineProperty(window, %4, { value: channel, writable: false, configurable: false });
})();)JS")
        .arg(proxy ? json::literal(*proxy) : QStringLiteral("null"), QLatin1String(kChannelName),
             json::literal(QLatin1String(kPostEvent)), json::literal(QLatin1String(kChannelName)));
}

// The listener is added before the channel connects, so early posts are queued with their origin
// and sent in order once the bridge object arrives. With 200 already waiting, the next one is
// dropped.
QString bridgeScript(const QString &webChannelLibrary)
{
    // The library goes in after the placeholders are filled: its text is not ours to scan.
    const QString forwarder = QStringLiteral(R"JS(
;(function () {
  var queue = [];
  var bridge = null;
  document.addEventListener(%1, function (event) {
    if (typeof event.detail !== 'string') return;
    // Read as the page posts: by the time the text reaches the client, the view may already
    // name the next page while this one still runs.
    var origin = String(location.origin);
    if (bridge) bridge.postMessage(event.detail, origin);
    else if (queue.length < %2) queue.push([event.detail, origin]);
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects[%3];
    queue.splice(0).forEach(function (post) { bridge.postMessage(post[0], post[1]); });
  });
})();)JS")
                                  .arg(json::literal(QLatin1String(kPostEvent)), QString::number(kMaxQueuedPosts),
                                       json::literal(QLatin1String(kBridgeObjectName)));
    // The library comes first because the forwarder uses QWebChannel at once. The forwarder's
    // leading line break and semicolon end whatever the library text leaves open, such as a last
    // line without a semicolon.
    return webChannelLibrary + forwarder;
}

} // namespace tindral::ui::webview::scripts
