/*
 * Connects the library to the other subsystems by registering its objects in the container under
 * the interfaces they ask for.
 */
#include "library/library_registration.h"

#include "library/files/content_deletion.h"
#include "library/open/deep_link_open_host.h"
#include "library/splash/splash_installers_adapter.h"
#include "library/state/library_state.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/splash_installers.h"

#include <memory>

namespace tindral::library {

void registerLibrary(Container &container)
{
    // Registered by reference: the notifier stays the container's own object, whereas the three
    // adapters below are handed over as unique_ptr.
    container.registerRef<LibraryStateRefresh>(container.read<MyShelfStateNotifier>());
    container.put<DownloadedContent>(std::make_unique<ContentDeletion>(container));
    container.put<SplashInstallers>(std::make_unique<SplashInstallersAdapter>(container));
    container.put<shell::links::DeepLinkOpenFlows>(std::make_unique<DeepLinkOpenHost>(container));
}

} // namespace tindral::library
