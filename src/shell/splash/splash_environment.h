#pragma once

// Everything the splash sequence reads and starts outside its own state, so that the sequence
// can be followed step by step with stand-ins. `ContainerSplashEnvironment` is the real one:
// the preferences, the log, the network state and the neighbours the other subsystems register.

#include "service/container/container.h"
#include "service/http/network_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral::shell {

class SplashEnvironment
{
public:
    virtual ~SplashEnvironment() = default;

    // Preferences and package information.
    [[nodiscard]] virtual std::optional<QString> lastVersion() const = 0;
    [[nodiscard]] virtual QString appVersion() const = 0;
    [[nodiscard]] virtual std::optional<QString> readerInstallVersion() const = 0;
    virtual void setReaderInstallVersion(const QString &version) = 0;
    virtual void setShowStoryBubble(bool show) = 0;
    [[nodiscard]] virtual bool hasSession() const = 0;

    virtual QCoro::Task<void> clearWebKitCache() = 0;
    virtual void cleanupLogFiles() = 0;
    virtual QCoro::Task<NetworkState> initNetworkState() = 0;
    // The proxy that answered ("host:port"), or none.
    virtual QCoro::Task<std::optional<QString>> initializeProxy() = 0;
    // min.macos of the install host's desktop version file; none when absent. Throws when the
    // file cannot be had.
    virtual QCoro::Task<std::optional<QString>> minMacVersion() = 0;
    // The install host's address, the appcast feed's base.
    [[nodiscard]] virtual QString installHost() const = 0;
    virtual QCoro::Task<void> initializeMainWebview() = 0;
    virtual QCoro::Task<void> installReaders() = 0;
    virtual QCoro::Task<void> downloadViewerZip() = 0;
    virtual QCoro::Task<bool> installVoices() = 0;
    // Whether the platform reports any connection (the reader scripts ask it themselves).
    virtual QCoro::Task<bool> hasConnection() = 0;
    virtual QCoro::Task<void> downloadJsFiles() = 0;
    virtual QCoro::Task<void> downloadComicJsFiles() = 0;
    virtual QCoro::Task<void> login() = 0;
};

class ContainerSplashEnvironment final : public SplashEnvironment
{
public:
    explicit ContainerSplashEnvironment(Container &container)
        : m_container(container)
    {
    }

    [[nodiscard]] std::optional<QString> lastVersion() const override;
    [[nodiscard]] QString appVersion() const override;
    [[nodiscard]] std::optional<QString> readerInstallVersion() const override;
    void setReaderInstallVersion(const QString &version) override;
    void setShowStoryBubble(bool show) override;
    [[nodiscard]] bool hasSession() const override;
    QCoro::Task<void> clearWebKitCache() override;
    void cleanupLogFiles() override;
    QCoro::Task<NetworkState> initNetworkState() override;
    QCoro::Task<std::optional<QString>> initializeProxy() override;
    QCoro::Task<std::optional<QString>> minMacVersion() override;
    [[nodiscard]] QString installHost() const override;
    QCoro::Task<void> initializeMainWebview() override;
    QCoro::Task<void> installReaders() override;
    QCoro::Task<void> downloadViewerZip() override;
    QCoro::Task<bool> installVoices() override;
    QCoro::Task<bool> hasConnection() override;
    QCoro::Task<void> downloadJsFiles() override;
    QCoro::Task<void> downloadComicJsFiles() override;
    QCoro::Task<void> login() override;

private:
    Container &m_container;
};

} // namespace tindral::shell
