#pragma once

namespace tindral::shell {
class AppStartup;
}

namespace tindral::app {

// Every subsystem's implementations of the neighbour interfaces, in layer order; the client and
// the tests of the assembled client both start through this.
void addRegistrations(shell::AppStartup &startup);

} // namespace tindral::app
