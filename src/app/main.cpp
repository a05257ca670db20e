#include "app/app_registrations.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/entry_arguments.h"
#include "shell/startup/env_file.h"

#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <exception>

Q_IMPORT_QML_PLUGIN(Tindral_ShellPlugin)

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

    AppStartup startup(argc, argv, std::move(env));
    tindral::app::addRegistrations(startup);
    return startup.run();
}
