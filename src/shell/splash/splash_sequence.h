#pragma once

// The splash screen's initialisation: version migration, log clean-up, network state, proxy and
// update check when connected, the main web view, reader packages, voices, reader scripts and
// the automatic login, then the initialised flag that lets the router leave the splash screen.
// Runs once per process, as its own task; it also follows the self-updater's events.

#include "service/container/container.h"
#include "shell/splash/splash_environment.h"
#include "shell/state/app_update_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tindral::platform {
struct UpdaterEvent;
}

namespace tindral::shell {

class SplashSequence final : public QObject
{
    Q_OBJECT
public:
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr std::chrono::seconds kUpdateCheckDelay{1};
    static constexpr auto kAppcastPath = "/tindral/appcast.xml";
    static constexpr auto kStoryBubbleVersion = "2.8.0";

    // An empty delay waits on a real timer.
    SplashSequence(Container &container, std::unique_ptr<SplashEnvironment> environment, Delay delay = {},
                   QObject *parent = nullptr);
    ~SplashSequence() override;

    // Follows the updater's events and schedules `initialize` after the caller has returned.
    // Only the first call does anything.
    void start();

    // Never throws; nothing awaits it in the client.
    QCoro::Task<void> initialize();
    // True: the sequence goes on; false: a newer version is required and the updater runs.
    QCoro::Task<bool> checkUpdate();
    QCoro::Task<bool> startMacUpdate();
    void runVersionMigration(const QString &version);
    QCoro::Task<void> setProxyServer();
    QCoro::Task<void> checkJsFiles();
    QCoro::Task<void> autoLogin();

    // Set by the update check; empty until then.
    [[nodiscard]] QString installedVersion() const { return m_installedVersion; }

Q_SIGNALS:
    // The sequence ended with the initialised flag, or stopped for an update.
    void finished();

private:
    enum class Outcome { done, stopped, gone };

    QCoro::Task<Outcome> runSteps();
    QCoro::Task<void> endAfterError(QString error);
    void onUpdaterEvent(const platform::UpdaterEvent &event);
    // The update could not be completed: the member retries or quits through the close path.
    QCoro::Task<void> offerUpdateRetry(QString reason);
    void setStatus(AppUpdateStatus status);
    void setInitialized();
    // Also true while the sequence is being destroyed: its QPointer is cleared only after its members.
    static bool gone(const QPointer<SplashSequence> &guard);

    Container &m_container;
    std::unique_ptr<SplashEnvironment> m_env;
    Delay m_delay;
    QString m_installedVersion;
    bool m_started = false;
    bool m_updateRequired = false;
    bool m_offeringRetry = false;
    bool m_ending = false;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::SplashSequence>
{
    static std::unique_ptr<shell::SplashSequence> create(Container &container)
    {
        return std::make_unique<shell::SplashSequence>(container,
                                                       std::make_unique<shell::ContainerSplashEnvironment>(container));
    }
};
} // namespace tindral
