#pragma once

// The locations of the main window and the screen each one shows. Every route's name is its path.

#include <QList>
#include <QString>
#include <QStringList>

namespace tindral::shell {

namespace routes {
inline const QString auth = QStringLiteral("/auth");
inline const QString splash = QStringLiteral("/splash");
inline const QString mainWebview = QStringLiteral("/main_webview");
inline const QString myShelfAll = QStringLiteral("/my_shelf/all");
inline const QString b2bEmail = QStringLiteral("/b2bEmail");
inline const QString b2bCertification = QStringLiteral("/b2bCertification");
inline const QString develop = QStringLiteral("/develop");
inline const QString design = QStringLiteral("/design");
inline const QString darkModeSetting = QStringLiteral("/dark_mode_setting");
} // namespace routes

// The shells a route sits in, outermost first.
inline const QString kMainRailShell = QStringLiteral("MainRailScreen");
inline const QString kMyShelfShell = QStringLiteral("MyShelfScreen");

enum class RouteTransition { fade, none };

struct RouteEntry
{
    QString path;
    QString screen; // the screen's type name
    QStringList shells; // outermost first; empty for a page of the root navigator
    RouteTransition transition = RouteTransition::fade;
};

[[nodiscard]] const QList<RouteEntry> &appRoutes();
// Null for a path that no route matches.
[[nodiscard]] const RouteEntry *findRoute(const QString &path);
// The path of a location, without its query and fragment.
[[nodiscard]] QString matchedLocation(const QString &location);

} // namespace tindral::shell
