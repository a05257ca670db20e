#include "library/library_registration.h"

#include "library/state/library_state.h"
#include "service/neighbours/neighbour_services.h"

namespace tindral::library {

void registerLibrary(Container &container)
{
    container.registerRef<LibraryStateRefresh>(container.read<MyShelfStateNotifier>());
}

} // namespace tindral::library
