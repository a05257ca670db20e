#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QLoggingCategory>

namespace tindral::platform {

namespace {
Q_LOGGING_CATEGORY(lcLauncher, "tindral.platform.launcher")
}

bool isBrowsableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool DesktopUrlLauncher::open(const QUrl &url)
{
    if (!isBrowsableUrl(url)) {
        // The address itself may carry a session or a payment token: only its scheme is logged.
        qCWarning(lcLauncher) << "refused to open an address with scheme" << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace tindral::platform
