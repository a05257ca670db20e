/*
 * Supplies defaults for the viewer's reports: an injected clock function or configured address
 * wins, otherwise the real timer, the system clock or the web host of the current flavor is used.
 * The address functions read the container on each call and keep no copy.
 */
#include "viewer/reports/report_settings.h"

#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QUrl>

namespace tindral::viewer {
namespace {

QCoro::Task<void> sleepDelay(std::chrono::milliseconds duration) { co_await QCoro::sleepFor(duration); }

} // namespace

DelayFunction ReportClock::delay() const { return wait ? wait : DelayFunction(&sleepDelay); }

qint64 ReportClock::now() const { return nowMillis ? nowMillis() : QDateTime::currentMSecsSinceEpoch(); }

QString webHost(Container &container)
{
    return container.read<FlavorConfig>().variable(hostkeys::webHost).value_or(QString());
}

QString viewerPageDomain(Container &container)
{
    const QString configured = container.read<ReportSettings>().viewerPageDomain;
    if (!configured.isEmpty())
        return configured;
    // The host with its port and any path prefix, without the scheme.
    const QUrl url(webHost(container));
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash).mid(2);
}

QString proxyTestUrl(Container &container)
{
    const QString configured = container.read<ReportSettings>().proxyTestUrl;
    if (!configured.isEmpty())
        return configured;
    return webHost(container) + QLatin1Char('/');
}

} // namespace tindral::viewer
