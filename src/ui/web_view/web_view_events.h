#pragma once

// The objects the main web view talks to: its QML view reports its events to WebViewEvents, and
// the page's isolated world posts channel texts to ChannelBridge over the web channel. Both only
// forward to the controller.

#include <QObject>
#include <QString>
#include <QUrl>

namespace tindral::ui::webview {

class WebViewControllerStateNotifier;

class WebViewEvents final : public QObject
{
    Q_OBJECT
public:
    explicit WebViewEvents(WebViewControllerStateNotifier &controller, QObject *parent = nullptr)
        : QObject(parent)
        , m_controller(controller)
    {
    }

    // `status` and `errorDomain` are QWebEngineLoadingInfo's values.
    Q_INVOKABLE void loadingChanged(const QUrl &url, int status, int errorDomain, int errorCode,
                                    const QString &errorString);
    Q_INVOKABLE void urlChanged(const QUrl &url);
    // False: the view drops the navigation.
    Q_INVOKABLE bool navigationAllowed(const QUrl &url, bool isMainFrame);
    Q_INVOKABLE void consoleMessage(const QString &message);
    Q_INVOKABLE void scriptFinished(int ticket, const QVariant &result);
    Q_INVOKABLE void downloadRequested(QObject *download);
    Q_INVOKABLE void renderProcessGone();

private:
    WebViewControllerStateNotifier &m_controller;
};

class ChannelBridge final : public QObject
{
    Q_OBJECT
public:
    explicit ChannelBridge(WebViewControllerStateNotifier &controller, QObject *parent = nullptr)
        : QObject(parent)
        , m_controller(controller)
    {
    }

    // `origin`: the posting document's, as the isolated world read it at the post.
    Q_INVOKABLE void postMessage(const QString &text, const QString &origin);

private:
    WebViewControllerStateNotifier &m_controller;
};

} // namespace tindral::ui::webview
