/*
 * Runs one QML window whose web view shows the reader page, and carries traffic between that page
 * and C++. Calls from QML arrive at an events object, which forwards prompts, navigation, load
 * results and the window's closing; page messages arrive over the web channel at a bridge object.
 * Both objects consult the same address check before letting page input through. Scripts going the
 * other way carry a ticket, and the waiting coroutine resumes when QML reports that ticket or when
 * the window ends. `m_closed` is the shared switch: once set, new loads and scripts do nothing and
 * waiting scripts end with an empty result.
 */
#include "viewer/window/viewer_window.h"

#include "service/json/literal.h"
#include "service/log/pagora_log.h"

#include <QColor>
#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlWebChannel>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QWebEngineScript>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

constexpr auto kWindowSource = "qrc:/qt/qml/Tindral/Viewer/ViewerWindow.qml";
constexpr auto kBridgeObjectName = "tindralViewer";
constexpr auto kLoopbackHost = "127.0.0.1";
// The view's loading statuses (WebEngineLoadingInfo.LoadStatus).
constexpr int kLoadSucceeded = 2;
constexpr int kLoadFailed = 3;
// The window's background before its page paints, light or dark.
constexpr QRgb kLightBackground = 0xFFFFFFFF;
// `QRgb` is laid out as 0xAARRGGBB, so the leading FF makes both backgrounds opaque.
constexpr QRgb kDarkBackground = 0xFF121212;

} // namespace

bool isReaderPage(const QUrl &url, const TrustedPorts &trusted)
{
    return url.scheme() == u"http"_s && url.host() == QLatin1String(kLoopbackHost) && url.port() > 0
        && trusted(url.port());
}

bool promptAllowed(const QUrl &mainFrameUrl, const QUrl &securityOrigin, const TrustedPorts &trusted)
{
    // The asking frame must share the main frame's scheme, host and port: with the page on port
    // 5000, a frame from port 5001 gets no answer even if that port is trusted as well.
    return isReaderPage(mainFrameUrl, trusted) && securityOrigin.scheme() == mainFrameUrl.scheme()
        && securityOrigin.host() == mainFrameUrl.host() && securityOrigin.port() == mainFrameUrl.port();
}

// What the QML window reports.
class ViewerWindowEvents final : public QObject
{
    Q_OBJECT
public:
    explicit ViewerWindowEvents(ViewerWindow &owner)
        : QObject(&owner)
        , m_owner(owner)
    {
    }

    Q_INVOKABLE QVariant prompt(const QString &text, const QUrl &securityOrigin, const QUrl &mainFrameUrl)
    {
        if (!promptAllowed(mainFrameUrl, securityOrigin, m_owner.m_trusted) || !m_owner.m_promptHandler) {
            PagoraLog::info(u"Viewer prompt left unanswered: it does not come from the reader page"_s);
            return {};
        }
        const std::optional<QString> answer = m_owner.m_promptHandler(text);
        // An empty text is still an answer; only a missing one becomes an invalid `QVariant`.
        return answer ? QVariant(*answer) : QVariant();
    }
    Q_INVOKABLE bool navigationAllowed(const QUrl &url, bool isMainFrame)
    {
        // Subframes load freely, since the address rule binds only the main frame.
        if (!isMainFrame || isReaderPage(url, m_owner.m_trusted))
            return true;
        // The log line drops the query and user info, but the signal carries the whole URL.
        PagoraLog::info(u"Viewer navigation refused: "_s + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        Q_EMIT m_owner.navigationRefused(url);
        return false;
    }
    Q_INVOKABLE void newWindowRefused(const QUrl &url)
    {
        PagoraLog::info(u"Viewer new window refused: "_s + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        Q_EMIT m_owner.navigationRefused(url);
    }
    Q_INVOKABLE void loadingChanged(const QUrl &url, int status)
    {
        // Other statuses emit nothing, so `loadFinished` reports only a load that succeeded or
        // failed.
        if (status == kLoadSucceeded || status == kLoadFailed)
            Q_EMIT m_owner.loadFinished(url, status == kLoadSucceeded);
    }
    Q_INVOKABLE void scriptFinished(int ticket, const QVariant &result) { m_owner.finishScript(ticket, result); }
    Q_INVOKABLE void closing() { m_owner.onClosing(); }
    Q_INVOKABLE void activeChanged(bool) { }
    Q_INVOKABLE void renderProcessGone() { PagoraLog::info(u"Viewer page process ended"_s); }

private:
    ViewerWindow &m_owner;
};

// The object the page's shim talks to over the web channel.
class ViewerPageBridge final : public QObject
{
    Q_OBJECT
public:
    explicit ViewerPageBridge(ViewerWindow &owner)
        : QObject(&owner)
        , m_owner(owner)
    {
    }

    Q_INVOKABLE void post(const QString &name, const QJsonValue &body)
    {
        if (m_owner.trustsPage())
            deliver(PageChannel::namedInterface, [&] { Q_EMIT m_owner.namedMessage(name, body); });
    }
    Q_INVOKABLE void postWebMessage(const QString &text)
    {
        if (m_owner.trustsPage())
            deliver(PageChannel::webMessage, [&] { Q_EMIT m_owner.webMessage(text); });
    }

private:
    // Marks the channel while the message's handlers run; the window may be gone afterwards.
    template<typename Send>
    void deliver(PageChannel channel, Send send)
    {
        const QPointer<ViewerWindow> owner(&m_owner);
        // The previous channel is kept because a handler may cause another delivery before it
        // returns; restoring it lets the outer message go on under its own channel. After `send`
        // only locals are read, as this bridge dies with its window.
        const std::optional<PageChannel> outer = std::exchange(m_owner.m_delivering, channel);
        send();
        if (owner)
            owner->m_delivering = outer;
    }

    ViewerWindow &m_owner;
};

// One script's wait. It has no parent, so it outlives the window and `runJavaScript` can still
// read its result after the window is deleted.
class ViewerWindow::PendingScript final : public QObject
{
    Q_OBJECT
public:
    explicit PendingScript(int ticket)
        : ticket(ticket)
    {
    }
    void end(const QVariant &value)
    {
        result = value;
        // Set before the signal, so a result that arrives before anyone awaits is still noticed.
        ended = true;
        Q_EMIT finished();
    }
    const int ticket;
    bool ended = false;
    QVariant result;
Q_SIGNALS:
    void finished();
};

ViewerWindow::ViewerWindow(QQmlEngine &engine, QQuickWebEngineProfile &profile, const ViewerWindowSpec &spec,
                           TrustedPorts trusted, QObject *parent)
    : QObject(parent)
    , m_trusted(std::move(trusted))
    , m_events(new ViewerWindowEvents(*this))
    , m_bridge(new ViewerPageBridge(*this))
    , m_channel(new QQmlWebChannel(this))
{
    // Registered before the QML window exists, so the object is on the channel by the time a page
    // can connect.
    m_channel->registerObject(QLatin1String(kBridgeObjectName), m_bridge);
    QQmlComponent component(&engine, QUrl(QLatin1String(kWindowSource)));
    // Throwing here leaks nothing of the helpers: they are children of this object, and its
    // `QObject` base deletes them as the constructor unwinds.
    if (!component.isReady())
        throw std::runtime_error("the viewer window did not load: " + component.errorString().toStdString());
    QObject *created = component.createWithInitialProperties({
        {u"events"_s, QVariant::fromValue<QObject *>(m_events)},
        {u"viewerProfile"_s, QVariant::fromValue<QObject *>(&profile)},
        {u"channel"_s, QVariant::fromValue<QObject *>(m_channel)},
        {u"channelWorld"_s, int(QWebEngineScript::MainWorld)},
        {u"x"_s, spec.geometry.x()},
        {u"y"_s, spec.geometry.y()},
        {u"width"_s, spec.geometry.width()},
        {u"height"_s, spec.geometry.height()},
        {u"title"_s, spec.title},
        {u"color"_s, QColor::fromRgba(spec.dark ? kDarkBackground : kLightBackground)},
    });
    m_window = qobject_cast<QQuickWindow *>(created);
    if (!m_window) {
        delete created;
        throw std::runtime_error("the viewer window did not load: " + component.errorString().toStdString());
    }
    // The QML engine must not garbage-collect the window, because this class deletes it itself.
    QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
    m_window->setProperty("tindralViewer", true);
}

ViewerWindow::~ViewerWindow()
{
    // Must come before the loop: ending a script can resume its caller at once, and a further
    // `runJavaScript` from there then returns early instead of appending to `m_pending` during the
    // iteration.
    m_closed = true;
    for (const QPointer<PendingScript> &pending : std::as_const(m_pending)) {
        if (pending && !pending->ended)
            pending->end({});
    }
    // The view goes before the channel and the objects it shows the page.
    delete m_window.data();
}

// The address is read from the view for each message, so a page is judged by where it is now and
// not by what was loaded first.
bool ViewerWindow::trustsPage() const { return !m_closed && isReaderPage(currentUrl(), m_trusted); }

void ViewerWindow::load(const QUrl &url)
{
    if (m_window && !m_closed)
        QMetaObject::invokeMethod(m_window.data(), "load", Q_ARG(QVariant, QVariant(url)));
}

QUrl ViewerWindow::currentUrl() const
{
    if (!m_window)
        return {};
    QVariant url;
    QMetaObject::invokeMethod(m_window.data(), "currentUrl", Q_RETURN_ARG(QVariant, url));
    return url.toUrl();
}

QCoro::Task<QVariant> ViewerWindow::runJavaScript(QString script)
{
    if (!m_window || m_closed)
        co_return QVariant();
    // Finished scripts leave null pointers behind once deleted; they are cleared here.
    m_pending.removeAll(nullptr);
    auto *pending = new PendingScript(++m_nextTicket);
    QPointer<PendingScript> guard(pending);
    m_pending.append(guard);
    QMetaObject::invokeMethod(m_window.data(), "runScript", Q_ARG(QVariant, pending->ticket), Q_ARG(QVariant, script));
    // QML may report the result inside the call above. Awaiting then would wait for a signal that
    // has already passed.
    if (!pending->ended)
        co_await qCoro(pending, &PendingScript::finished);
    // The window may be gone by now; the pending object is ours alone.
    const QVariant result = pending->result;
    // This code may be running inside the object's own `finished` signal, so deletion waits for
    // the event loop.
    pending->deleteLater();
    co_return result;
}

QCoro::Task<QVariant> ViewerWindow::callPageFunction(QString name, QJsonArray arguments)
{
    static const QRegularExpression identifier(u"^[A-Za-z_$][\\w$]*(\\.[A-Za-z_$][\\w$]*)*$"_s);
    // Only dotted identifiers are put into the script: `reader.open` passes, while an empty name
    // or `open()` yields an invalid result and runs nothing.
    if (!identifier.match(name).hasMatch())
        co_return QVariant();
    QStringList encoded;
    for (const QJsonValue &argument : std::as_const(arguments))
        encoded.append(json::literal(argument));
    const QString script = name + u'(' + encoded.join(u", "_s) + u");"_s;
    QCoro::Task<QVariant> running = runJavaScript(script);
    co_return co_await std::move(running);
}

void ViewerWindow::postWebMessage(const QString &text)
{
    if (!m_window || m_closed)
        return;
    const QString script = u"window.chrome && window.chrome.webview && window.chrome.webview.__deliver("_s
        + json::literal(text) + u");"_s;
    // No `PendingScript` is made for ticket 0, so nobody waits for this result. The `&&` chain
    // makes the script do nothing on a page without the shim.
    QMetaObject::invokeMethod(m_window.data(), "runScript", Q_ARG(QVariant, 0), Q_ARG(QVariant, script));
}

void ViewerWindow::finishScript(int ticket, const QVariant &result)
{
    for (const QPointer<PendingScript> &pending : std::as_const(m_pending)) {
        if (pending && pending->ticket == ticket && !pending->ended) {
            // Returns straight after `end`, since the resumed caller may start another script and
            // change the list, or delete the window.
            pending->end(result);
            return;
        }
    }
}

void ViewerWindow::setTitle(const QString &title)
{
    if (m_window)
        m_window->setTitle(title);
}

void ViewerWindow::focus()
{
    if (!m_window || m_closed)
        return;
    m_window->requestActivate();
    QMetaObject::invokeMethod(m_window.data(), "focusView");
}

// Still readable in `closed` handlers, as the hidden window is deleted only later; afterwards the
// rectangle is empty.
QRect ViewerWindow::geometry() const { return m_window ? m_window->geometry() : QRect(); }

void ViewerWindow::close()
{
    if (m_closed)
        return;
    if (m_window)
        m_window->close();
    // A window that ignored the request (or was never shown) is closed all the same.
    onClosing();
}

void ViewerWindow::onClosing()
{
    if (m_closed)
        return;
    // Makes a second call a no-op, so `closed` is emitted once even when `close` and the window's
    // own report both arrive here.
    m_closed = true;
    for (const QPointer<PendingScript> &pending : std::as_const(m_pending)) {
        if (pending && !pending->ended)
            pending->end({});
    }
    if (m_window) {
        m_window->hide();
        // Deferred because this can run inside the window's own closing handler.
        m_window->deleteLater();
    }
    // Last on purpose: a handler may delete this object, so no member is touched afterwards.
    Q_EMIT closed();
}

} // namespace tindral::viewer

#include "viewer_window.moc"
