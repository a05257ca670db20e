#pragma once

#include "service/container/container.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tindral::shell {

// The shell's implementations of the neighbour interfaces: the login holder ends the session
// when the service reports it expired, the member-info holder refreshes on reconnection. Also
// puts the partner count's last post on the main window's close path, registers the sign-in
// screen and listens to the client's links.
void registerShell(Container &container);

// A close step that waits for `start()` without holding its frames: the close path may drop
// the step at its cap, and what it started then finishes on its own.
[[nodiscard]] QCoro::Task<void> detachedCloseStep(std::function<QCoro::Task<void>()> start);

} // namespace tindral::shell
