#pragma once

// Everything an HTTP test of the service layer needs, wired as the application wires it: a
// container with the fake neighbours registered, the fake service with the flavour
// configuration pointing at it, and retry waits that are recorded instead of slept.
//
//   HttpHarness h;
//   h.prefs.sessionId = QStringLiteral("S1");
//   h.service.on(FakeHost::apis, "GET", "/v3/x/", FakeReply::json(QJsonObject{}));
//   QCoro::waitFor(libraryRepositoryProvider(h.container).someCall());

#include "service/container/container.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <chrono>
#include <memory>

namespace tindral::test {

class HttpHarness
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{3'000};
    static constexpr std::chrono::milliseconds kTransferTimeout{3'000};

    // `settings` adjusts the client (time-outs); the retry delay is always the recording one.
    explicit HttpHarness(HttpClientSettings settings = {kConnectTimeout, kTransferTimeout});
    ~HttpHarness();

    [[nodiscard]] NetworkStateNotifier &networkState() { return container.read<NetworkStateNotifier>(); }

    // Declared before the container: the container's holders use them until it goes.
    TempAppDir appDir; // log files land here
    MemorySessionPreferences prefs;
    RecordingOverlay overlay;
    RecordingLogout logout;
    RecordingRefresh refresh;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RecordedDelays> delays = std::make_shared<RecordedDelays>();
    FakeService service;
    Container container;
};

} // namespace tindral::test
