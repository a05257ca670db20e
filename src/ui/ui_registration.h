#pragma once

namespace tindral {
class Container;
}

namespace tindral::ui {

// Puts the main window's implementations of the lower layers' neighbour interfaces into the
// container, before the shell starts.
void registerUi(Container &container);

} // namespace tindral::ui
