/*
 * Looks up the web view's hosts in ServiceHosts and builds its user agent around the caller's
 * version.
 */
#include "ui/web_view/web_view_settings.h"

#include "service/http/service_hosts.h"

namespace tindral::ui::webview {

QString productionWebHost() { return ServiceHosts::forEnvironment(envnames::production).webHost; }

QString fontHost() { return ServiceHosts::fontHost(); }

QString userAgent(const QString &appVersion)
{
    // Version 1.2.0 gives "pc_tindral/1.2.0;pc_tindral_macos;", and an empty version leaves
    // nothing between slash and semicolon.
    return QStringLiteral("pc_tindral/") + appVersion + QStringLiteral(";pc_tindral_macos;");
}

} // namespace tindral::ui::webview
