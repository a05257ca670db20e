#include "app/app_registration.h"
#include "app/single_instance.h"
#include "platform/link_source.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/entry_arguments.h"
#include "shell/startup/env_file.h"

#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

using namespace tindral::shell;

int main(int argc, char *argv[])
{
    EnvFile env;
    try {
        env = EnvFile::load();
    } catch (const std::exception &e) {
        // Before any window or log folder exists: the console is all there is.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<TitleBarStart> titleBar = parseEntryArguments(arguments))
        return AppStartup::runTitleBarView(argc, argv, *titleBar);

    // Only past the title-bar entry: a title-bar process belongs to a running client, so it
    // neither forwards to one nor takes its place.
    const std::optional<QString> link = tindral::platform::LinkSource::linkArgument(arguments);
    const QString instanceName = tindral::app::singleInstanceName();
    // Held until this client answers on its socket: a start at the same moment waits and then
    // finds it.
    auto startLock = std::make_unique<tindral::app::StartLock>(instanceName);
    if (tindral::app::forwardToRunningInstance(instanceName, link))
        return 0;

    AppStartup startup(argc, argv, std::move(env));
    tindral::app::installSingleInstance(startup, instanceName, link, std::move(startLock));
    tindral::app::addRegistrations(startup);
    return startup.run();
}
