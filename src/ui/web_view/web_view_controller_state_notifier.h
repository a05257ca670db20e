#pragma once

// `mainWebviewControllerProvider`'s implementation: owns the main window's one web view for the
// whole process, loads its pages, writes its cookies, runs the client's scripts in it, follows
// its navigation (tab highlight, library page, terms pages, images) and hands the script
// channel's messages to the attached web-message handler.

#include "service/container/container.h"
#include "service/neighbours/main_web_view_controller.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlWebChannel;
class QQuickWebEngineProfile;
class QQuickWindow;
class QWebEngineCookieStore;

namespace tindral::ui::webview {

class ChannelBridge;
class LoadingProviderNotifier;
class SaveFileChooser;
class UrlState;
class WebMessageHandler;
class WebViewEvents;

class WebViewControllerStateNotifier final
    : public QObject
    , public MainWebviewController
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString webUri READ webUri NOTIFY webUriChanged)
    Q_PROPERTY(bool firstPageFinished READ firstPageFinished NOTIFY firstPageFinishedChanged)
    Q_PROPERTY(bool inspectable READ inspectable CONSTANT)
public:
    static constexpr auto kViewSource = "qrc:/qt/qml/Tindral/Ui/MainWebView.qml";

    struct Options
    {
        using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
        // The waits between load tries; a timer when empty.
        Delay delay;
        // The window whose engine makes the view and whose content item holds it hidden; the
        // application's main window when empty.
        std::function<QQuickWindow *()> hostWindow;
        // The save dialog of data images; the platform dialog in the host engine when empty.
        std::shared_ptr<SaveFileChooser> saveChooser;
    };

    explicit WebViewControllerStateNotifier(Container &container, Options options = {});
    ~WebViewControllerStateNotifier() override;

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> openPage(QString url) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<void> runJavaScript(QString script) override;
    QCoro::Task<void> callPageFunction(QString name, QJsonArray arguments) override;
    QCoro::Task<void> setLoginCookie(QJsonObject values) override;
    QCoro::Task<void> setDomainCookie() override;

    [[nodiscard]] bool firstPageFinished() const override { return m_firstPageFinished; }
    [[nodiscard]] QString webUri() const override { return m_webUri; }
    void setWebUri(const QString &url) override;
    void resetWebUri() override;

    // The newest attached handler receives the channel's messages; when it goes, the one attached
    // before it receives again.
    void attachHandler(WebMessageHandler *handler);

    [[nodiscard]] QQuickItem *view() const;
    [[nodiscard]] QQuickWebEngineProfile *profile() const { return m_profile; }
    // Whether people may inspect the pages (the operator's internal network only).
    [[nodiscard]] bool inspectable() const;
    // The address the view shows now.
    [[nodiscard]] QUrl currentUrl() const;
    // Runs a script of the client's own in the page and gives its result; invalid when there is no
    // view or the page dropped the callback.
    QCoro::Task<QVariant> evaluate(QString script);
    // The screen that shows the view takes it into `area`, filling it; `release` hands it back to
    // the hidden holder, where the page goes on as it was.
    void showIn(QQuickItem *area);
    void release(QQuickItem *area);

    // Writes a data image's decoded payload where the member chooses; nothing when the dialog is
    // cancelled. The payload's first character decides the proposed file's extension.
    QCoro::Task<void> saveDataImage(QString payload, QString baseName);

Q_SIGNALS:
    void viewChanged();
    void webUriChanged();
    void firstPageFinishedChanged();

private:
    friend class WebViewEvents;
    friend class ChannelBridge;
    class PendingLoad;
    class PendingScript;
    enum class LoadOutcome { loaded, failed, superseded };

    [[nodiscard]] QString webHost() const;
    [[nodiscard]] bool isOnServicePage(const QUrl &url) const;
    void ensureProfile();
    void installScripts();
    void replacePageScript();
    // Loads `target`, trying again after a failure, until a later load takes its place.
    QCoro::Task<void> load(QUrl target);
    QCoro::Task<LoadOutcome> loadOnce(QUrl url, QString *error);
    QCoro::Task<QVariant> runScript(QString script);
    void setCookie(const QByteArray &name, const QByteArray &value);

    // From the view.
    void onLoadingChanged(const QUrl &url, int status, int errorDomain, int errorCode, const QString &errorString);
    void onPageFinished(const QUrl &url);
    void endPendingLoad(const QUrl &url, LoadOutcome outcome, const QString &error = {});
    void onUrlChanged(const QUrl &url);
    bool onNavigationRequested(const QUrl &url, bool isMainFrame);
    void onScriptFinished(int ticket, const QVariant &result);
    void onDownloadRequested(QObject *download);
    void onRenderProcessGone();
    void onChannelMessage(const QString &text, const QString &senderOrigin);

    Container &m_container;
    Options m_options;
    UrlState &m_urlState;
    LoadingProviderNotifier &m_loading;
    WebViewEvents *m_events = nullptr;
    ChannelBridge *m_bridge = nullptr;
    QQmlWebChannel *m_channel = nullptr;
    QQuickWebEngineProfile *m_profile = nullptr;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_host; // holds the view hidden while no screen shows it
    QPointer<QQuickItem> m_area; // where a screen shows the view; none while it is held hidden
    QMetaObject::Connection m_areaSize;
    QMetaObject::Connection m_areaHeight;
    QString m_webUri;
    bool m_firstPageFinished = false;
    quint64 m_openCalls = 0;
    QPointer<PendingLoad> m_pendingLoad;
    int m_scriptTickets = 0;
    QList<QPointer<PendingScript>> m_pendingScripts;
    QList<QPointer<WebMessageHandler>> m_handlers;
};

} // namespace tindral::ui::webview
