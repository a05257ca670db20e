#pragma once

// One viewer window: a native window with a web view on the viewers' profile, the page's bridge
// (named messages and web messages over a web channel), its synchronous prompts and its scripts.
// The page is trusted only while the main frame shows a reader of the local server: the bridge
// and the prompts answer nothing otherwise, and the main frame cannot navigate anywhere else.

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class QQmlEngine;
class QQmlWebChannel;
class QQuickWebEngineProfile;

namespace tindral::viewer {

class ViewerWindowEvents;
class ViewerPageBridge;

// The channel a page message came in on: the page's named interfaces or its web messages.
enum class PageChannel { namedInterface, webMessage };

// The page origins the window trusts: http on 127.0.0.1 at one of these ports.
using TrustedPorts = std::function<bool(int port)>;

// Whether the main frame's address is a reader page of the local server.
[[nodiscard]] bool isReaderPage(const QUrl &url, const TrustedPorts &trusted);
// Whether a prompt may be answered: the main frame shows a reader page and the prompt comes from
// that page's own origin.
[[nodiscard]] bool promptAllowed(const QUrl &mainFrameUrl, const QUrl &securityOrigin, const TrustedPorts &trusted);

struct ViewerWindowSpec
{
    QRect geometry;
    QString title;
    // A dark background until the page paints, so a dark reader does not flash white.
    bool dark = false;
};

class ViewerWindow final : public QObject
{
    Q_OBJECT
public:
    // The answer of a prompt; none leaves it unanswered (the page gets null).
    using PromptHandler = std::function<std::optional<QString>(const QString &text)>;

    // Throws when the window cannot be created.
    ViewerWindow(QQmlEngine &engine, QQuickWebEngineProfile &profile, const ViewerWindowSpec &spec,
                 TrustedPorts trusted, QObject *parent = nullptr);
    ~ViewerWindow() override;

    void setPromptHandler(PromptHandler handler) { m_promptHandler = std::move(handler); }

    void load(const QUrl &url);
    [[nodiscard]] QUrl currentUrl() const;
    // The script's result, or an invalid value when the window is gone or the page refused it.
    QCoro::Task<QVariant> runJavaScript(QString script);
    // Calls a page function by name with JSON-encoded arguments; nothing for a name that is not a
    // plain (dotted) identifier.
    QCoro::Task<QVariant> callPageFunction(QString name, QJsonArray arguments);
    // A web reply: a "message" event on window.chrome.webview with `text` as its data.
    void postWebMessage(const QString &text);
    void setTitle(const QString &title);
    void focus();
    // Asks the window to close; `closed` follows (at once when it is already closing).
    void close();

    [[nodiscard]] bool isClosed() const { return m_closed; }
    // The channel of the message being delivered by `namedMessage` or `webMessage`; none outside
    // a delivery. Lets a handler whose two forms differ tell them apart.
    [[nodiscard]] std::optional<PageChannel> deliveringChannel() const { return m_delivering; }
    [[nodiscard]] QRect geometry() const;
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

Q_SIGNALS:
    // A named interface's post: window.webkit.messageHandlers.<name>.postMessage(body).
    void namedMessage(const QString &name, const QJsonValue &body);
    // window.chrome.webview.postMessage(text).
    void webMessage(const QString &text);
    // A main-frame load ended: succeeded or not.
    void loadFinished(const QUrl &url, bool succeeded);
    void navigationRefused(const QUrl &url);
    // Once, when the window closes for whatever reason; the native window is deleted right after.
    void closed();

private:
    friend class ViewerWindowEvents;
    friend class ViewerPageBridge;
    class PendingScript;

    [[nodiscard]] bool trustsPage() const;
    void onClosing();
    void finishScript(int ticket, const QVariant &result);

    TrustedPorts m_trusted;
    PromptHandler m_promptHandler;
    QPointer<QQuickWindow> m_window;
    ViewerWindowEvents *m_events = nullptr;
    ViewerPageBridge *m_bridge = nullptr;
    QQmlWebChannel *m_channel = nullptr;
    bool m_closed = false;
    std::optional<PageChannel> m_delivering;
    int m_nextTicket = 0;
    QList<QPointer<PendingScript>> m_pending;
};

} // namespace tindral::viewer
