#include "support/http_harness.h"

#include "service/http/flavor_config.h"

namespace tindral::test {

HttpHarness::HttpHarness(HttpClientSettings settings)
{
    container.registerRef<SessionPreferences>(prefs);
    container.registerRef<DialogOverlay>(overlay);
    container.registerRef<SessionLogout>(logout);
    container.registerRef<LibraryStateRefresh>(refresh);
    container.registerRef<MemberInfoRefresh>(refresh);
    container.registerRef<platform::ConnectivityMonitor>(monitor);
    // Replaces any delay the caller set, and must come before the settings are copied into the
    // container below.
    settings.retryDelay = recordingDelay(delays);
    container.put(std::make_unique<HttpClientSettings>(settings));
    service.configureFlavor(container.read<FlavorConfig>());
}

HttpHarness::~HttpHarness() = default;

} // namespace tindral::test
