#pragma once

// What the splash sequence needs of the reader, script and voice installers, implemented by the
// library subsystem. None of them shows anything itself; progress goes to the splash state.

#include <QCoro/QCoroTask>

namespace tindral {

class SplashInstallers
{
public:
    virtual ~SplashInstallers() = default;
    // The shipped readers that are missing are installed; an installed one stays.
    virtual QCoro::Task<void> installReaders() = 0;
    // Brings the readers to the versions the install host lists.
    virtual QCoro::Task<void> downloadViewerZip() = 0;
    // False when the voices are still missing afterwards; the failure is already logged.
    virtual QCoro::Task<bool> installVoices() = 0;
    virtual QCoro::Task<void> downloadJsFiles() = 0;
    virtual QCoro::Task<void> downloadComicJsFiles() = 0;
};

} // namespace tindral
