/*
 * Hands each splash step to the installer in the container that does the work. These are plain
 * functions, not coroutines: the installer is looked up at the call itself, and its task is
 * returned as it is, so the result and any failure reach the awaiting side unchanged.
 */
#include "library/splash/splash_installers_adapter.h"

#include "library/install/reader_installer.h"
#include "library/install/reader_script_updater.h"
#include "library/install/voice_installer.h"

namespace tindral::library {

QCoro::Task<void> SplashInstallersAdapter::installReaders()
{
    return m_container.read<ReaderInstaller>().installReaders(ReaderInstaller::defaultNames());
}

QCoro::Task<void> SplashInstallersAdapter::downloadViewerZip()
{
    return m_container.read<ReaderInstaller>().downloadViewerZip();
}

QCoro::Task<bool> SplashInstallersAdapter::installVoices()
{
    return m_container.read<VoiceInstaller>().installVoices();
}

QCoro::Task<void> SplashInstallersAdapter::downloadJsFiles()
{
    return m_container.read<ReaderScriptUpdater>().downloadJsFiles();
}

QCoro::Task<void> SplashInstallersAdapter::downloadComicJsFiles()
{
    return m_container.read<ReaderScriptUpdater>().downloadComicJsFiles();
}

} // namespace tindral::library
