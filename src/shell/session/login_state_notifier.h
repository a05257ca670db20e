#pragma once

// `loginProvider`'s holder: the login and logout sequences that move the member between signed
// out and signed in, and the partner's app-session log.

#include "service/container/container.h"
#include "service/http/network_state.h"
#include "service/neighbours/neighbour_services.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::shell {

// The values the web pages read from the login cookie and from getUserData: the session id, the
// library and member numbers as text, the free-payment flag; null for each value not known.
[[nodiscard]] QJsonObject loginCookieValues(Container &container);

// The waits and ticks of the login holder. Empty members use real timers; tests hand in a
// manual clock.
struct LoginTiming
{
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    // Calls `tick` every `period` until the returned object goes.
    using Periodic
        = std::function<std::unique_ptr<QObject>(std::chrono::milliseconds period, std::function<void()> tick)>;

    Delay delay;
    Periodic periodic;
};

// How the session refresh ended.
enum class SessionRefresh {
    renewed, // a new session id is stored
    invalid, // the service answered without a session id: the stored one is no longer good
    expired, // the service said the login has expired; its notice carries the logout
    // No HTTP reply after the retries (refused, host not found, time-out): the service is out of
    // reach, so it counts as unavailable and the login is tried again once it is back.
    unreachable,
    failed, // no usable answer (server error, TLS, unreadable body): nothing changes
};

class LoginStateNotifier final
    : public QObject
    , public SessionLogout
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kSessionUpdateFailedShown{2};
    static constexpr std::chrono::seconds kAppSessionTick{1};
    // The close of the main window posts the count only within the first minute.
    static constexpr int kAppSessionFlushLimit = 60;
    static constexpr auto kSessionUpdateFailedMessage = "로그인 세션 업데이트에 실패했습니다.";
    static constexpr auto kStoryPagePath = "/v4/story/";
    static constexpr auto kClearLocalStorage = "localStorage.clear()";
    static constexpr auto kPartnerLoggingOn = "Y";

    // The timing is read from the container when one is registered there (see Provider below).
    explicit LoginStateNotifier(Container &container, LoginTiming timing = {});
    ~LoginStateNotifier() override;

    // Turns the stored session id into a signed-in member. Never throws; a login overtaken by a
    // newer login or by a logout stops at its next step and leaves the state as it is.
    QCoro::Task<void> login();
    // Takes the member's session down; the state ends false. With isExpiry the downloads stay
    // and the member number is kept as expiry_user_seq for the next login.
    QCoro::Task<void> logout(bool isExpiry) override;
    // The main window's close: posts the partner count once more within the first minute.
    QCoro::Task<void> flushAppSessionLog();
    // Asks the service about a session that is not the stored one (another member's login link),
    // with that session's own id and device: the id the refresh hands out when the service takes
    // it; none when it refuses or cannot be asked. Stores and changes nothing; never throws.
    QCoro::Task<std::optional<QString>> checkSession(QString sessionId, QString uuid);

    [[nodiscard]] bool isLoggedIn() const;
    [[nodiscard]] int appSessionSeconds() const { return m_appSessionSeconds; }
    [[nodiscard]] bool appSessionLogRunning() const { return m_appSessionTimer != nullptr; }

private:
    [[nodiscard]] storage::PrefHelper &prefs() const;
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // After every wait of a login: a newer login or a logout owns the session now.
    [[nodiscard]] static bool overtaken(const QPointer<LoginStateNotifier> &self, quint64 generation);

    // The login's steps. Each returns whether the login goes on.
    QCoro::Task<bool> renewSession(quint64 generation);
    QCoro::Task<void> logoutInvalidSession();
    QCoro::Task<bool> loadMemberInfo(quint64 generation);
    QCoro::Task<bool> loadMemberState(quint64 generation);
    QCoro::Task<bool> postDeviceAndSyncReading(quint64 generation);
    QCoro::Task<bool> prepareMainPage(quint64 generation);
    QCoro::Task<bool> openMainPage(quint64 generation);
    // The logout's steps. Each stops early when the holder goes.
    QCoro::Task<void> closeMemberViews();
    void keepExpiryUser(bool isExpiry);
    QCoro::Task<void> clearMember();
    QCoro::Task<void> clearWebStorage();
    QCoro::Task<void> clearDownloads(bool isExpiry);
    void removeLoginData();
    void resetLibraryAndPremium();

    QCoro::Task<SessionRefresh> updateSessionId(quint64 generation);
    void checkFileDelete();
    QCoro::Task<void> syncReadingBooks(quint64 generation);
    QCoro::Task<void> syncReadingEpisodes(quint64 generation);
    QCoro::Task<void> startAppSessionLog();
    QCoro::Task<void> postAppSessionLog();
    QCoro::Task<void> showSessionUpdateFailed();
    QCoro::Task<bool> callLogoutApi();
    QCoro::Task<void> setLoginCookie();
    void saveExpiryUser();
    void setCrashReporterUser();
    void selectLastReadTab();
    void checkTime();
    void retryWhenReachable();
    void onNetworkState(NetworkState state);

    Container &m_container;
    LoginTiming m_timing;
    // Bumped by every login and logout, and again when a logout removes the login data: a
    // login that finds another number after a wait has been overtaken.
    quint64 m_generation = 0;
    std::unique_ptr<QObject> m_appSessionTimer;
    int m_appSessionSeconds = 0;
    // The last login stopped because the service could not be reached: the next return to
    // connected starts it once more.
    bool m_retryWhenReachable = false;
    bool m_watchingNetwork = false;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::LoginStateNotifier>
{
    static std::unique_ptr<shell::LoginStateNotifier> create(Container &container)
    {
        const shell::LoginTiming *timing = container.find<shell::LoginTiming>();
        return std::make_unique<shell::LoginStateNotifier>(container, timing ? *timing : shell::LoginTiming{});
    }
};
} // namespace tindral
