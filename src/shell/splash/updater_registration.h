#pragma once

#include "service/container/container.h"

namespace tindral::shell {

// Puts the appcast updater into the container, reading the install host's feed, with the
// dialogs of its offer and of the downloaded package and the splash screen's percentage.
void registerUpdater(Container &container);

} // namespace tindral::shell
