#pragma once

#include "service/container/container.h"
#include "service/neighbours/splash_installers.h"

namespace tindral::library {

// The splash sequence's view of the reader, script and voice installers of the container.
class SplashInstallersAdapter final : public SplashInstallers
{
public:
    explicit SplashInstallersAdapter(Container &container)
        : m_container(container)
    {
    }

    QCoro::Task<void> installReaders() override;
    QCoro::Task<void> downloadViewerZip() override;
    QCoro::Task<bool> installVoices() override;
    QCoro::Task<void> downloadJsFiles() override;
    QCoro::Task<void> downloadComicJsFiles() override;

private:
    Container &m_container;
};

} // namespace tindral::library
