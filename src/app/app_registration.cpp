/*
 * Hands the start-up object one registration function per subsystem, from the viewer first to the
 * devtools last. The functions are passed uncalled, so running them is left to that object.
 */
#include "app/app_registration.h"

#include "devtools/devtools_registration.h"
#include "library/library_registration.h"
#include "shell/shell_registration.h"
#include "shell/startup/app_startup.h"
#include "ui/ui_registration.h"
#include "viewer/viewer_registration.h"

namespace tindral::app {

void addRegistrations(shell::AppStartup &startup)
{
    startup.addRegistration(viewer::registerViewer);
    startup.addRegistration(shell::registerShell);
    startup.addRegistration(library::registerLibrary);
    startup.addRegistration(ui::registerUi);
    startup.addRegistration(devtools::registerDevtools);
}

} // namespace tindral::app
