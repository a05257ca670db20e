#pragma once

// The client as main() assembles it, started in the test's own process on the fake service with
// one member, its web cache in a folder of its own. A test makes the start-up, puts its own parts
// into the container, then starts it; all of it is undone when this goes.
//
// A test executable using it calls QtWebEngineQuick::initialize() in `static void initMain()`
// and imports the Tindral.Shell plugin.

#include "app/app_registration.h"
#include "platform/app_paths.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "support/fake_member.h"
#include "support/local_service.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace tindral::test {

class InProcessClient
{
public:
    InProcessClient()
    {
        answerMember(local.service, member);
        platform::setWebCacheDirOverride(m_webCache.path());
    }

    ~InProcessClient()
    {
        startup.reset();
        platform::setWebCacheDirOverride({});
    }

    // The start-up as main() makes it, nothing put into its container yet.
    shell::AppStartup &make()
    {
        startup = std::make_unique<shell::AppStartup>(m_argc, m_argv, shell::EnvFile());
        return *startup;
    }

    // main()'s registrations after the test's own parts, then the start; false when it fails.
    [[nodiscard]] bool start()
    {
        app::addRegistrations(*startup);
        return QCoro::waitFor(startup->start());
    }

    [[nodiscard]] Container &container() { return startup->container(); }
    [[nodiscard]] shell::AppRouter &router() { return *container().read<shell::RouteNotifier>().router(); }

    LocalService local; // first: the start-up reads its hosts and folder, and goes before it
    FakeMember member;
    std::unique_ptr<shell::AppStartup> startup;

private:
    QTemporaryDir m_webCache;
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};
};

} // namespace tindral::test
