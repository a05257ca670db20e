/*
 * Registers two developer screens in the shell's screen registry, pairing a screen name with the
 * QML source that is loaded under that name.
 */
#include "devtools/devtools_registration.h"

#include "service/container/container.h"
#include "shell/shell_context.h"

#include <QUrl>

namespace tindral::devtools {

// The registry is read from the container, so a container that can provide it must exist before
// this call.
void registerDevtools(Container &container)
{
    auto &screens = container.read<shell::ScreenRegistry>();
    screens.registerScreen(QLatin1String(kDevApiToggleScreen), QUrl(QLatin1String(kDevApiToggleSource)));
    screens.registerScreen(QLatin1String(kDevelopScreen), QUrl(QLatin1String(kDevelopScreenSource)));
}

} // namespace tindral::devtools
