/*
 * Holds the fixed table of routes and the two lookups the router builds on: matchedLocation
 * reduces a location to its path, and findRoute searches the table for that path. A location is
 * valid only if its path is listed here, so a new screen needs an entry before the router can
 * reach it.
 */
#include "shell/router/routes.h"

#include <QUrl>

namespace tindral::shell {

const QList<RouteEntry> &appRoutes()
{
    // Everything after sign-in sits in the navigation rail; the offline shelf also in the shelf frame.
    static const QList<RouteEntry> table{
        {routes::auth, QStringLiteral("AuthScreen"), {}, RouteTransition::fade},
        {routes::splash, QStringLiteral("SplashScreen"), {}, RouteTransition::fade},
        {routes::mainWebview, QStringLiteral("MainWebviewScreen"), {kMainRailShell}, RouteTransition::fade},
        {routes::myShelfAll,
         QStringLiteral("MyShelfAllScreen"),
         {kMainRailShell, kMyShelfShell},
         RouteTransition::none},
        {routes::b2bEmail, QStringLiteral("B2BEmailScreen"), {kMainRailShell}, RouteTransition::fade},
        {routes::b2bCertification, QStringLiteral("B2BCertificationScreen"), {kMainRailShell}, RouteTransition::fade},
        {routes::develop, QStringLiteral("DevelopScreen"), {kMainRailShell}, RouteTransition::fade},
        {routes::design, QStringLiteral("DesignSystemScreen"), {kMainRailShell}, RouteTransition::fade},
        {routes::darkModeSetting, QStringLiteral("DarkModeSettingScreen"), {kMainRailShell}, RouteTransition::none},
    };
    // Built on the first call and kept until the program ends, so the pointers findRoute returns
    // stay valid.
    return table;
}

const RouteEntry *findRoute(const QString &path)
{
    for (const RouteEntry &entry : appRoutes()) {
        // The comparison is exact and case-sensitive; "/Auth" finds nothing.
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// "/auth?x=1#y" gives "/auth". An empty location gives an empty path, which no route matches.
QString matchedLocation(const QString &location) { return QUrl(location).path(); }

} // namespace tindral::shell
