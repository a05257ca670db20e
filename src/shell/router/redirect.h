#pragma once

#include "service/http/network_state.h"

#include <QString>

#include <optional>

namespace tindral::shell {

struct RedirectInput
{
    bool initialised = false;
    NetworkState network = NetworkState::connected;
    bool loggedIn = false;
    QString location; // the matched location of the navigation
};

struct RedirectDecision
{
    std::optional<QString> target; // none: stay
    // Offline: the rail's shelf tab and the shelf's "all" tab are selected before the move.
    bool selectOfflineShelf = false;

    friend bool operator==(const RedirectDecision &, const RedirectDecision &) = default;
};

// Where the member may be: on the splash screen until initialised; then, while connected, signed-out
// members on the sign-in screen and signed-in members off it; without the service, the offline shelf.
[[nodiscard]] RedirectDecision decideRedirect(const RedirectInput &input);

} // namespace tindral::shell
