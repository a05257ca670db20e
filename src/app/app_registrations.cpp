/*
 * Passes the start-up object two registration functions, the shell's before the library's, without
 * calling either one itself.
 */
#include "app/app_registrations.h"

#include "library/library_registration.h"
#include "shell/session/shell_registration.h"
#include "shell/startup/app_startup.h"

namespace tindral::app {

void addRegistrations(shell::AppStartup &startup)
{
    startup.addRegistration(shell::registerShell);
    startup.addRegistration(library::registerLibrary);
}

} // namespace tindral::app
