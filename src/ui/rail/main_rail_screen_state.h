#pragma once

// The navigation rail screen's state: the tabs in their rail order with the selected and the
// hovered one, the drawer flag, the last-read book with its downloaded mark, the story bubble, the
// download panel's slide, and what the screen does on its own: the tab and last-read taps, the
// refresh, the offline and maintenance notices, and on first appearance the hot keys, the launch
// link and the update notes of a newly installed version.
//
// QML creates it as `MainRailScreenState {}`; it takes the engine's container and appears once the
// component is complete. C++ makes it with the container and calls appear() itself.

#include "service/container/container.h"
#include "service/enums/gnb_tab.h"
#include "service/http/network_state.h"
#include "service/models/book/last_read_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tindral {
class OpenBookHost;
}

namespace tindral::ui::rail {

// The rail's tabs from top to bottom; not the tabs' declared order.
inline constexpr GnbTab kRailOrder[] = {GnbTab::home, GnbTab::story, GnbTab::search, GnbTab::feed, GnbTab::shelf};

// Not final: QML derives from the types it creates.
class MainRailScreenState
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(int hoveredTab READ hoveredTab NOTIFY hoveredTabChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY drawerOpenChanged)
    Q_PROPERTY(QUrl drawerSource READ drawerSource CONSTANT)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY networkChanged)
    Q_PROPERTY(bool storyBubbleShown READ storyBubbleShown NOTIFY storyBubbleShownChanged)
    Q_PROPERTY(bool downloadQueueEmpty READ downloadQueueEmpty NOTIFY downloadQueueChanged)
    Q_PROPERTY(bool hasLastRead READ hasLastRead NOTIFY lastReadChanged)
    Q_PROPERTY(QString lastReadThumbnail READ lastReadThumbnail NOTIFY lastReadChanged)
    Q_PROPERTY(bool lastReadDownloaded READ lastReadDownloaded NOTIFY lastReadChanged)
    Q_PROPERTY(bool lastReadTapEnabled READ isLastReadTapEnabled NOTIFY lastReadTapEnabledChanged)

public:
    static constexpr auto kScreenName = "MainRailScreen";
    static constexpr auto kScreenSource = "qrc:/qt/qml/Tindral/Ui/MainRailScreen.qml";
    // The drawer's view, made by its own module file; an empty source while it is not there.
    static constexpr auto kDrawerSource = "qrc:/qt/qml/Tindral/Ui/MainRailDrawerView.qml";
    static constexpr auto kNoThumbnailAsset = "assets/images/no_thumbnail.png";

    static constexpr auto kOfflineTitle = "오프라인 모드";
    static constexpr auto kOfflineTapMessage = "오프라인 모드에서는 사용할 수 없습니다.";
    static constexpr auto kOfflineNoticeMessage
        = "인터넷 연결이 없어 오프라인 모드로 전환됩니다.\n[다운로드]한 도서는 읽을 수 있습니다.";
    static constexpr auto kMaintenanceTitle = "서비스 점검 중입니다.";
    static constexpr auto kMaintenanceMessage
        = "안정적인 서비스를 위해\n서비스를 점검하는 중입니다.\n잠시 후 다시 이용해주세요.";
    static constexpr auto kConfirm = "확인";
    // The offline notice carries this tag, so that it alone is closed when the connection returns.
    static constexpr auto kOfflineNoticeTag = "mainRail.offlineNotice";

    struct Options
    {
        // Makes the flow that opens the last-read book, hosted by the screen; the open-book flow
        // when empty.
        std::function<std::shared_ptr<OpenBookHost>(Container &, QObject *host)> makeOpener;
        // The installed version; the package's when empty.
        QString appVersion;
        // The update history shipped with the application; the bundled one when empty.
        QString updateListPath;
    };

    // For QML: attaches to the engine's container and appears once the component is complete.
    explicit MainRailScreenState(QObject *parent = nullptr);
    MainRailScreenState(Container &container, Options options, QObject *parent = nullptr);
    ~MainRailScreenState() override;

    // Each entry: tab (its index in declared order), label, iconKey (the theme's asset name),
    // selectedIcon (the yellow asset path).
    [[nodiscard]] QVariantList tabs() const;
    [[nodiscard]] int selectedTab() const;
    // -1 while the pointer is over no tab.
    [[nodiscard]] int hoveredTab() const { return m_hoveredTab; }
    [[nodiscard]] bool drawerOpen() const;
    [[nodiscard]] QUrl drawerSource() const;
    [[nodiscard]] bool fullScreen() const;
    [[nodiscard]] bool connected() const;
    [[nodiscard]] bool storyBubbleShown() const;
    [[nodiscard]] bool downloadQueueEmpty() const;
    [[nodiscard]] bool hasLastRead() const { return m_lastRead.has_value(); }
    [[nodiscard]] QString lastReadThumbnail() const { return m_lastReadThumbnail; }
    [[nodiscard]] bool lastReadDownloaded() const { return m_lastReadDownloaded; }
    [[nodiscard]] bool isLastReadTapEnabled() const { return m_lastReadTapEnabled; }
    [[nodiscard]] bool isOfflineNoticeShown() const { return m_offlineNoticeShown; }

    // The first appearance: hot keys, the launch link, the update notes (not waited for).
    // Runs once; QML calls it through componentComplete.
    void appear();

    // The view's inputs.
    Q_INVOKABLE void tapTab(int tab);
    Q_INVOKABLE void tapLastRead();
    Q_INVOKABLE void toggleDrawer();
    Q_INVOKABLE void closeDrawer();
    Q_INVOKABLE void hoverTab(int tab);
    // Leaving a tab empties the hovered tab.
    Q_INVOKABLE void leaveTab();
    Q_INVOKABLE void refresh();

    // The actions themselves, awaitable for tests.
    QCoro::Task<void> onTapMainRailGnb(GnbTab tab);
    QCoro::Task<void> onTapLastReadBook(LastReadModel book);
    QCoro::Task<void> showUpdateNotes();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void selectedTabChanged();
    void hoveredTabChanged();
    void drawerOpenChanged();
    void fullScreenChanged();
    void networkChanged();
    void storyBubbleShownChanged();
    void downloadQueueChanged();
    void lastReadChanged();
    void lastReadTapEnabledChanged();

private:
    void attach(Container &container);
    void onNetworkState(NetworkState state);
    void updateLastRead();
    [[nodiscard]] bool isDownloaded(const LastReadModel &book) const;
    void setLastReadTapEnabled(bool enabled);
    [[nodiscard]] QString webHost() const;
    [[nodiscard]] std::shared_ptr<OpenBookHost> opener();

    Container *m_container = nullptr;
    Options m_options;
    std::shared_ptr<OpenBookHost> m_opener;
    bool m_appeared = false;
    bool m_keysRegistered = false;
    bool m_lastReadTapEnabled = true;
    bool m_offlineNoticeShown = false;
    quint64 m_offlineNoticeSerial = 0; // which offline notice is the current one
    int m_hoveredTab = -1;
    std::optional<LastReadModel> m_lastRead;
    QString m_lastReadThumbnail;
    bool m_lastReadDownloaded = false;
};

} // namespace tindral::ui::rail
