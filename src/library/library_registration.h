#pragma once

namespace tindral {
class Container;
}

namespace tindral::library {

// Puts this subsystem's implementations of the data layer's neighbour interfaces into the
// container: the shelf holder as the library refresh of the network state and the session.
void registerLibrary(Container &container);

} // namespace tindral::library
