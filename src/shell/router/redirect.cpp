/*
 * Decides from the input alone, with no side effects, where a navigation must go; the tests are
 * ordered, and the first that applies wins.
 */
#include "shell/router/redirect.h"

#include "shell/router/routes.h"

namespace tindral::shell {

RedirectDecision decideRedirect(const RedirectInput &input)
{
    if (!input.initialised)
        return {routes::splash, false};

    if (input.network != NetworkState::connected)
        return {routes::myShelfAll, true};

    // When signed out this takes two steps: the main web view first, then the router asks again
    // and gets the sign-in screen.
    if (input.location == routes::myShelfAll)
        return {routes::mainWebview, false};

    const bool loggingIn = input.location == routes::auth;
    if (!input.loggedIn)
        return {loggingIn ? std::nullopt : std::optional<QString>(routes::auth), false};
    if (loggingIn || input.location == routes::splash)
        return {routes::mainWebview, false};
    return {};
}

} // namespace tindral::shell
