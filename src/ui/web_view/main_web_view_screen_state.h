#pragma once

// The state of the "/main_webview" screen: shows the main window's one web view while the screen
// lives, the back button's rule, the page's theme kept in step with the client's, the Escape key
// for videos played full screen, and the screen's own page-message handler.
//
// QML creates it as `MainWebviewScreenState { area: … }` and it takes the engine's container; C++
// makes it with the container and calls `appear` itself.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tindral::shell {
struct HotKey;
}

namespace tindral::ui::webview {

class PageMessageHandler;
class WebViewControllerStateNotifier;

// Whether the floating back button shows on `url`: never on an address that does not parse, a tab
// root (any tab's page, the web host's home with a query, the member's own library page) or while
// a video plays full screen.
[[nodiscard]] bool backButtonShown(const QString &url, const QString &webHost,
                                   const std::optional<qint64> &ownLibrarySeq, bool fullScreen);

// Not final: QML derives from the types it creates.
class MainWebviewScreenState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(bool backButtonShown READ isBackButtonShown NOTIFY backButtonChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)

public:
    // The scripts the screen runs in the page (the back step is the page messages' own); the
    // theme's value is added JSON-encoded.
    static constexpr auto kReadThemeScript = "localStorage.getItem(\"theme\")";
    static constexpr auto kEscapeScript
        = "(function () {"
          " var box = document.querySelector('.video-box .fullscreen-blk');"
          " if (box) box.classList.remove('isPlaying');"
          " var frame = document.querySelector('iframe');"
          " if (frame && frame.contentWindow)"
          " frame.contentWindow.postMessage(JSON.stringify({event: 'command', func: 'pauseVideo', args: ''}), '*');"
          "})()";
    // The Escape key's USB HID usage, as some keyboards report it.
    static constexpr quint32 kEscapeUsage = 458793;

    explicit MainWebviewScreenState(QObject *parent = nullptr);
    explicit MainWebviewScreenState(Container &container, QObject *parent = nullptr);
    ~MainWebviewScreenState() override;

    [[nodiscard]] QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    [[nodiscard]] bool isBackButtonShown() const { return m_backButtonShown; }
    [[nodiscard]] bool isLoading() const;

    // First appearance: the hot-key callback, the screen's own page-message handler, the view in
    // the area, the first theme check.
    void appear();
    // The back button's tap: one page back in the view's history.
    Q_INVOKABLE void back();
    // What the hot-key callback does with a key; true when it was Escape.
    bool onHotKey(int key, quint32 nativeScanCode = 0);

    // Pushes the effective theme into the page: reads the page's stored theme and, when it differs,
    // writes it and reloads. Before the first page has finished it only marks itself due, and runs
    // once when that page finishes.
    QCoro::Task<void> syncTheme();

    [[nodiscard]] PageMessageHandler *handler() const { return m_handler.get(); }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void areaChanged();
    void backButtonChanged();
    void loadingChanged();

private:
    void attach(Container &container);
    void rebuild();
    void updateBackButton();
    [[nodiscard]] QString appTheme() const;
    [[nodiscard]] bool systemDark() const;

    Container *m_container = nullptr;
    QPointer<WebViewControllerStateNotifier> m_controller;
    QPointer<QQuickItem> m_area;
    std::unique_ptr<PageMessageHandler> m_handler;
    bool m_appeared = false;
    bool m_backButtonShown = false;
    std::optional<int> m_lastThemeMode;
    std::optional<bool> m_lastSystemDark;
    bool m_syncDue = false; // a sync came before the first page finished
};

} // namespace tindral::ui::webview
