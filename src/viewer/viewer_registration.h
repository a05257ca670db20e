#pragma once

namespace tindral {
class Container;
}

namespace tindral::viewer {

// Puts the viewer subsystem's implementations of the lower layers' neighbour interfaces into
// the container, before the shell starts.
void registerViewer(Container &container);

} // namespace tindral::viewer
