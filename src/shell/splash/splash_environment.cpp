/*
 * Forwards the splash sequence's questions and steps to the preferences, the log, the network
 * state and the objects other subsystems put in the container. It holds nothing but the container
 * reference and looks its target up on each call. Missing preferences throw, whereas a missing
 * neighbour turns its step into a logged no-op with a harmless result. Exceptions from the
 * forwarded calls are not caught here; the sequence decides which of them end the start-up.
 */
#include "shell/splash/splash_environment.h"

#include "platform/connectivity_monitor.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/splash_installers.h"
#include "service/neighbours/system_proxy_probe.h"
#include "service/rest/install_repository.h"
#include "shell/session/login_state_notifier.h"
#include "shell/splash/data_resets.h"
#include "shell/window/package_info.h"
#include "storage/pref_helper.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

// The preferences must be in the container before the first call. In the splash, lastVersion() is
// the first to ask for them, so their absence ends the sequence through its error path.
storage::PrefHelper &prefsOf(Container &container)
{
    auto *prefs = container.find<storage::PrefHelper>();
    if (!prefs)
        throw std::logic_error("the preferences are not loaded");
    return *prefs;
}

// A neighbour another subsystem registers; without it the step is skipped and the log says so.
template<class T>
T *neighbour(Container &container, const char *what)
{
    // The container keeps ownership. The result can be null, so each caller tests it; `what`
    // serves the log line alone.
    T *found = container.find<T>();
    if (!found)
        PagoraLog::info(u"splash: no "_s + QLatin1String(what) + u" registered, step skipped"_s);
    return found;
}

} // namespace

// Empty when no version is stored. An empty optional differs from every string, so the sequence
// then treats the start as a new version.
std::optional<QString> ContainerSplashEnvironment::lastVersion() const { return prefsOf(m_container).getLastVersion(); }

QString ContainerSplashEnvironment::appVersion() const { return PackageInfo::current().version; }

std::optional<QString> ContainerSplashEnvironment::readerInstallVersion() const
{
    return prefsOf(m_container).getReaderInstallVersion();
}

void ContainerSplashEnvironment::setReaderInstallVersion(const QString &version)
{
    prefsOf(m_container).setReaderInstallVersion(version);
}

void ContainerSplashEnvironment::setShowStoryBubble(bool show) { prefsOf(m_container).setShowStoryBubble(show); }

// Tells only that a session id is stored, not that the service still accepts it.
bool ContainerSplashEnvironment::hasSession() const { return prefsOf(m_container).getSessionId().has_value(); }

// The shell:: prefix is needed: the bare name would find this member function and not the free
// one.
QCoro::Task<void> ContainerSplashEnvironment::clearWebKitCache() { return shell::clearWebKitCache(m_container); }

void ContainerSplashEnvironment::cleanupLogFiles() { PagoraLog::cleanupLogFiles(); }

QCoro::Task<NetworkState> ContainerSplashEnvironment::initNetworkState()
{
    return m_container.read<NetworkStateNotifier>().initSet();
}

QCoro::Task<std::optional<QString>> ContainerSplashEnvironment::initializeProxy()
{
    // Without a probe the answer is the same as when no proxy was found.
    SystemProxyProbe *probe = neighbour<SystemProxyProbe>(m_container, "system proxy probe");
    if (!probe)
        co_return std::nullopt;
    co_return co_await probe->initialize();
}

QCoro::Task<std::optional<QString>> ContainerSplashEnvironment::minMacVersion()
{
    const InstallRepositoryProvider repository = installRepositoryProvider(m_container);
    const TindralDesktopVersionModel model = co_await repository.getDesktopVersion();
    // Two levels can be absent, the `min` block and its macos entry; both come out as an empty
    // optional. A failed request throws instead, which checkUpdate turns into going on without an
    // update.
    co_return model.min ? model.min->macos : std::nullopt;
}

QString ContainerSplashEnvironment::installHost() const { return ServiceHosts::installHost(); }

QCoro::Task<void> ContainerSplashEnvironment::initializeMainWebview()
{
    // With no controller registered the task completes at once and the sequence moves on.
    if (MainWebviewController *controller = neighbour<MainWebviewController>(m_container, "main web view"))
        co_await controller->initialize();
}

QCoro::Task<void> ContainerSplashEnvironment::installReaders()
{
    // A failure inside the installers reaches the caller: runSteps logs it and goes on,
    // endAfterError does the same.
    if (SplashInstallers *installers = neighbour<SplashInstallers>(m_container, "installers"))
        co_await installers->installReaders();
}

QCoro::Task<void> ContainerSplashEnvironment::downloadViewerZip()
{
    if (SplashInstallers *installers = neighbour<SplashInstallers>(m_container, "installers"))
        co_await installers->downloadViewerZip();
}

QCoro::Task<bool> ContainerSplashEnvironment::installVoices()
{
    SplashInstallers *installers = neighbour<SplashInstallers>(m_container, "installers");
    // True, because the sequence logs false as missing voices, and neighbour() has already logged
    // the skipped step.
    if (!installers)
        co_return true;
    co_return co_await installers->installVoices();
}

QCoro::Task<bool> ContainerSplashEnvironment::hasConnection()
{
    // The network state's monitor: the one a test registers, or the platform's.
    m_container.read<NetworkStateNotifier>();
    // The read above drops its result, so it matters only for what it does before this lookup;
    // keep the order.
    platform::ConnectivityMonitor *monitor = m_container.find<platform::ConnectivityMonitor>();
    // False makes checkJsFiles skip both script downloads.
    if (!monitor)
        co_return false;
    const platform::ConnectivityResult result = co_await monitor->checkConnectivity();
    co_return !result.contains(platform::ConnectionKind::none);
}

QCoro::Task<void> ContainerSplashEnvironment::downloadJsFiles()
{
    // Unlike the reader and voice steps, a failure here is not caught by runSteps and ends the
    // sequence through endAfterError.
    if (SplashInstallers *installers = neighbour<SplashInstallers>(m_container, "installers"))
        co_await installers->downloadJsFiles();
}

QCoro::Task<void> ContainerSplashEnvironment::downloadComicJsFiles()
{
    if (SplashInstallers *installers = neighbour<SplashInstallers>(m_container, "installers"))
        co_await installers->downloadComicJsFiles();
}

// Hands on the notifier's own task, so the caller awaits the login directly.
QCoro::Task<void> ContainerSplashEnvironment::login() { return m_container.read<LoginStateNotifier>().login(); }

} // namespace tindral::shell
