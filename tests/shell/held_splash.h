#pragma once

// Keeps the client on its splash screen: the splash sequence placed here waits at its network
// step for as long as the test runs, so tests of the splash view or of the start-up see
// "/splash" until they set the initialised flag themselves. The wait is on a clock of the
// environment's own, so it ends (and the sequence unwinds) when the sequence goes.
//
//   AppStartup startup(…);
//   test::holdSplash(startup.container());

#include "shell/splash/splash_sequence.h"
#include "support/manual_clock.h"

#include <chrono>
#include <memory>

namespace tindral::test {

class HeldSplashEnvironment final : public shell::SplashEnvironment
{
public:
    std::optional<QString> lastVersion() const override { return appVersion(); }
    QString appVersion() const override { return QStringLiteral(TINDRAL_VERSION); }
    std::optional<QString> readerInstallVersion() const override { return appVersion(); }
    void setReaderInstallVersion(const QString &) override { }
    void setShowStoryBubble(bool) override { }
    bool hasSession() const override { return false; }
    QCoro::Task<void> clearWebKitCache() override { co_return; }
    void cleanupLogFiles() override { }
    QCoro::Task<NetworkState> initNetworkState() override
    {
        co_await m_clock.wait(std::chrono::hours(24));
        co_return NetworkState::disconnected;
    }
    QCoro::Task<std::optional<QString>> initializeProxy() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> minMacVersion() override { co_return std::nullopt; }
    QString installHost() const override { return {}; }
    QCoro::Task<void> initializeMainWebview() override { co_return; }
    QCoro::Task<void> installReaders() override { co_return; }
    QCoro::Task<void> downloadViewerZip() override { co_return; }
    QCoro::Task<bool> installVoices() override { co_return true; }
    QCoro::Task<bool> hasConnection() override { co_return false; }
    QCoro::Task<void> downloadJsFiles() override { co_return; }
    QCoro::Task<void> downloadComicJsFiles() override { co_return; }
    QCoro::Task<void> login() override { co_return; }

private:
    ManualClock m_clock;
};

inline void holdSplash(Container &container)
{
    container.put(std::make_unique<shell::SplashSequence>(container, std::make_unique<HeldSplashEnvironment>()));
}

} // namespace tindral::test
