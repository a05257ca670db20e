#include "viewer/registration.h"

#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/system_proxy_probe.h"
#include "service/neighbours/user_act_connect.h"
#include "viewer/reports/log_state_notifier.h"
#include "viewer/reports/proxy_server_notifier.h"
#include "viewer/reports/user_act_state_notifier.h"

namespace tindral::viewer {

void registerViewer(Container &container)
{
    // Reports: crash logs of failed downloads, the splash sequence's proxy probe and the
    // deep links' tracking-id record.
    container.registerRef<CrashLogSender>(container.read<LogStateNotifier>());
    container.registerRef<SystemProxyProbe>(container.read<ProxyServerNotifier>());
    container.registerRef<UserActConnect>(container.read<UserActStateNotifier>());
}

} // namespace tindral::viewer
