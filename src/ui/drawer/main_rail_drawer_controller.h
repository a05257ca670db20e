#pragma once

// The rail drawer's actions: its dialogs, the pages and routes its entries lead to, the logout,
// the data reset with its exit notice, and the developer entries of the internal network.
//
// QML creates it as `MainRailDrawerController {}` and it takes the engine's container; C++ makes
// it with the container. Hiding the drawer removes its view, and this object with it: an action
// that hides the drawer goes on with the container alone, never with `this`.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace tindral {
class OwnedDelays;
}

namespace tindral::ui::drawer {

// The script that sends the main web view to `address`: the text enters it JSON-encoded, so no
// quote, backslash or line break in it can end the string.
[[nodiscard]] QString locationScript(const QString &address);

// Not final: QML derives from the types it creates.
class MainRailDrawerController
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool internalNetwork READ internalNetwork NOTIFY attached)
    Q_PROPERTY(QString addressHint READ addressHint CONSTANT)

public:
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr auto kFeedbackPath = "/v3/customer/qna?seq=89&nav_hidden=y";
    static constexpr auto kAppcastPath = "/tindral/appcast.xml";
    static constexpr std::chrono::seconds kUpdateCheckDelay{1};
    static constexpr auto kNoticeModal = "qrc:/qt/qml/Tindral/Ui/DrawerNoticeModal.qml";

    static constexpr auto kLogoutTitle = "이용 안내";
    static constexpr auto kLogoutMessage = "앱에서 로그아웃하시겠어요?\n로그아웃 시 다운로드한 도서가 모두 삭제됩니다.";
    static constexpr auto kLogoutCancel = "취소";
    static constexpr auto kLogoutConfirm = "로그아웃";
    static constexpr auto kExitTitle = "앱 종료 안내";
    static constexpr auto kExitMessage = "데이터 초기화를 위해 앱이 종료됩니다.\n잠시 후 다시 시작해주세요.";
    static constexpr auto kExitButton = "종료";

    // For QML: attaches to the engine's container once the component is complete.
    explicit MainRailDrawerController(QObject *parent = nullptr);
    // An empty delay waits on a timer that ends with this object.
    explicit MainRailDrawerController(Container &container, Delay delay = {}, QObject *parent = nullptr);
    ~MainRailDrawerController() override;

    // Read once: the flag is set at start-up and does not change while the process runs.
    [[nodiscard]] bool internalNetwork() const { return m_internalNetwork; }
    [[nodiscard]] QString addressHint() const;

    // The entries, as the view taps them. Each starts its action and returns at once.
    Q_INVOKABLE void hide();
    // `buildString`: the version text shown, empty while it loads or after it failed.
    Q_INVOKABLE void tapVersion(const QString &buildString);
    Q_INVOKABLE void tapUpdateHistory();
    Q_INVOKABLE void tapNotice();
    Q_INVOKABLE void tapFeedback();
    Q_INVOKABLE void tapLicenses();
    Q_INVOKABLE void tapDarkMode();
    Q_INVOKABLE void tapReset();
    Q_INVOKABLE void tapLogout();
    Q_INVOKABLE void tapAutoUpdate();
    Q_INVOKABLE void tapApiTest();
    Q_INVOKABLE void tapDesignSystem();
    Q_INVOKABLE void submitAddress(const QString &address);

    // The actions themselves; each returns when it is done (a dialog closed, a page asked for).
    QCoro::Task<void> showLogoutModal();
    QCoro::Task<void> onTapFeedback();
    QCoro::Task<void> showNotice();
    // The reset dialog, then the chosen reset, the exit notice and the close path.
    QCoro::Task<void> resetData();
    // Points the updater at the install host's feed and, a second later, checks in the foreground.
    QCoro::Task<void> startAutoUpdate();
    QCoro::Task<void> openAddress(QString address);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void attached();

private:
    void attach(Container &container);
    [[nodiscard]] Container *container() const;

    Container *m_container = nullptr;
    Delay m_delay;
    OwnedDelays *m_delays = nullptr;
    bool m_internalNetwork = false;
};

} // namespace tindral::ui::drawer
