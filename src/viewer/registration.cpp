#include "viewer/registration.h"

#include "service/container/container.h"

namespace tindral::viewer {

void registerViewer(Container &container) { Q_UNUSED(container); }

} // namespace tindral::viewer
