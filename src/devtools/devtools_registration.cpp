#include "devtools/devtools_registration.h"

#include "service/container/container.h"
#include "shell/shell_context.h"

#include <QUrl>

// Generated with the QML module; referenced so that a static link keeps its registration.
void qml_register_types_Tindral_Devtools();

namespace tindral::devtools {

void registerDevtools(Container &container)
{
    [[maybe_unused]] static volatile auto keepRegistration = &qml_register_types_Tindral_Devtools;
    auto &screens = container.read<shell::ScreenRegistry>();
    screens.registerScreen(QLatin1String(kDevApiToggleScreen), QUrl(QLatin1String(kDevApiToggleSource)));
    screens.registerScreen(QLatin1String(kDevelopScreen), QUrl(QLatin1String(kDevelopScreenSource)));
}

} // namespace tindral::devtools
