#pragma once

// The client's pieces that the library tests and those above them wire alike: real preferences
// and database in the temporary application-support folder, a signed-in session, the real
// network state and the real HTTP client pointed at the fake service (retry waits recorded, not
// slept).

#include "library/download/book_download_state_notifier.h"
#include "service/container/container.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/session_preferences.h"
#include "storage/pref_helper.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"

#include <chrono>
#include <memory>

namespace tindral::test {

inline storage::PrefHelper &wireClient(Container &container, const FakeService &service,
                                       platform::ConnectivityMonitor &monitor,
                                       const std::shared_ptr<RecordedDelays> &delays, const QString &sessionId,
                                       const QString &noThumbnailUrl)
{
    using namespace std::chrono_literals;
    storage::PrefHelper &prefs = container.put(std::make_unique<storage::PrefHelper>());
    prefs.init();
    prefs.setSessionId(sessionId);
    container.registerRef<SessionPreferences>(prefs);
    container.registerRef<platform::ConnectivityMonitor>(monitor);
    HttpClientSettings settings{.connectTimeout = 3s, .transferTimeout = 3s};
    settings.retryDelay = recordingDelay(delays);
    container.put(std::make_unique<HttpClientSettings>(settings));
    container.read<FlavorConfig>().configure(envnames::production,
                                             {
                                                 {hostkeys::apiHost, service.baseUrl(FakeHost::api)},
                                                 {hostkeys::apisHost, service.baseUrl(FakeHost::apis)},
                                                 {hostkeys::webHost, service.baseUrl(FakeHost::web)},
                                                 {hostkeys::userActApiHost, service.baseUrl(FakeHost::userAct)},
                                                 {library::kNoThumbnailUrlKey, noThumbnailUrl},
                                             });
    container.read<NetworkStateNotifier>();
    return prefs;
}

} // namespace tindral::test
