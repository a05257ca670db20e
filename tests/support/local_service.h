#pragma once

// A start-up's outside world: a private application-support folder and the fake service with
// its start-up replies, every host pointed at it through the hosts file.

#include "service/http/flavor_config.h"
#include "service/http/network_util.h"
#include "support/fake_service.h"
#include "support/startup_replies.h"
#include "support/test_env.h"

namespace tindral::test {

struct LocalService
{
    explicit LocalService(const StartupReplies &replies = {}) { answerStartup(service, replies); }

    TempAppDir dir;
    FakeService service;
    HostsFileOverride hosts{service};
};

} // namespace tindral::test
