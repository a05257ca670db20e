/*
 * Keeps a stack of locations and settles where each requested one really leads. go, push and
 * refresh first run the location through resolve, which follows the redirect until it answers
 * "stay", and then hand a new stack to setStack, the one place that stores it and emits the
 * signals. screen, shells and fades are looked up from the top location on each call, so they need
 * no state of their own.
 */
#include "shell/router/app_router.h"

#include "service/log/pagora_log.h"
#include "shell/router/routes.h"

namespace tindral::shell {

AppRouter::AppRouter(Redirect redirect, QObject *parent)
    : QObject(parent)
    , m_redirect(std::move(redirect))
{
}

void AppRouter::start(const QString &initialLocation) { go(initialLocation); }

QString AppRouter::screen() const
{
    const RouteEntry *entry = findRoute(matchedLocation(location()));
    return entry ? entry->screen : QString();
}

QStringList AppRouter::shells() const
{
    const RouteEntry *entry = findRoute(matchedLocation(location()));
    return entry ? entry->shells : QStringList();
}

bool AppRouter::fades() const
{
    const RouteEntry *entry = findRoute(matchedLocation(location()));
    return entry && entry->transition == RouteTransition::fade;
}

std::optional<QString> AppRouter::resolve(const QString &location) const
{
    QString current = location;
    for (int redirects = 0;; ++redirects) {
        const QString matched = matchedLocation(current);
        if (!findRoute(matched)) {
            PagoraLog::error(QStringLiteral("No route for location ") + current);
            return std::nullopt;
        }
        // The redirect sees only the path, while `current` keeps its query, so a location that may
        // stay is returned whole. A target equal to the path also means stay.
        const std::optional<QString> target = m_redirect ? m_redirect(matched) : std::nullopt;
        if (!target || *target == matched)
            return current;
        // With a limit of 5, five redirects are followed; a sixth answer that still points
        // elsewhere is refused.
        if (redirects == kRedirectLimit) {
            PagoraLog::error(QStringLiteral("Too many redirects from ") + location);
            return std::nullopt;
        }
        current = *target;
    }
}

bool AppRouter::go(const QString &location)
{
    const std::optional<QString> resolved = resolve(location);
    if (!resolved)
        return false;
    setStack({*resolved});
    return true;
}

bool AppRouter::push(const QString &location)
{
    const std::optional<QString> resolved = resolve(location);
    if (!resolved)
        return false;
    QStringList stack = m_stack;
    stack.append(*resolved);
    setStack(stack);
    return true;
}

void AppRouter::pop()
{
    // The last page cannot be popped. The page beneath is shown without asking the redirect again.
    if (!canPop())
        return;
    QStringList stack = m_stack;
    stack.removeLast();
    setStack(stack);
}

void AppRouter::refresh()
{
    if (m_stack.isEmpty())
        return;
    const std::optional<QString> resolved = resolve(location());
    // A changed answer replaces the whole stack, pushed pages included; a refusal leaves the stack
    // as it was.
    if (resolved && *resolved != location())
        setStack({*resolved});
}

void AppRouter::setStack(QStringList stack)
{
    if (stack == m_stack)
        return;
    const QString from = location();
    m_stack = std::move(stack);
    // The new stack is already stored, so slots read the new state. Pushing the location already
    // on top changes the stack but not the location, and emits only locationChanged.
    if (from != location())
        Q_EMIT navigated(from, location());
    Q_EMIT locationChanged();
}

} // namespace tindral::shell
