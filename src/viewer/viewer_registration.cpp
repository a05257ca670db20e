#include "viewer/viewer_registration.h"

#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/system_proxy_probe.h"
#include "service/neighbours/user_act_connect.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/shell_registration.h"
#include "shell/window/close_sequence.h"
#include "viewer/listener/viewer_web_view_listener_util.h"
#include "viewer/reports/log_state_notifier.h"
#include "viewer/reports/proxy_server_notifier.h"
#include "viewer/reports/user_act_state_notifier.h"
#include "viewer/window/viewer_web_view_state_notifier.h"

using namespace Qt::StringLiterals;

namespace tindral::viewer {

void registerViewer(Container &container)
{
    // Reports: crash logs of failed downloads, the splash sequence's proxy probe and the
    // deep links' tracking-id record.
    container.registerRef<CrashLogSender>(container.read<LogStateNotifier>());
    container.registerRef<SystemProxyProbe>(container.read<ProxyServerNotifier>());
    container.registerRef<UserActConnect>(container.read<UserActStateNotifier>());

    // The viewer windows the open flows hand their books to. Quitting closes the open viewer
    // first, so its close requests go out before the process ends; the step runs on by itself
    // should the close path give up waiting.
    ViewerWebViewStateNotifier &viewers = container.read<ViewerWebViewStateNotifier>();
    container.registerRef<ViewerWindows>(viewers);
    // Each window's reader page is answered by its own listener.
    installReaderPageListener(viewers, container);
    container.read<shell::CloseSequence>().addStep(
        u"viewer"_s, [&viewers] { return shell::detachedCloseStep([&viewers] { return viewers.closeViewer(); }); });
}

} // namespace tindral::viewer
