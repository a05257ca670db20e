#pragma once

// What the viewer's reports take from the installation and from the clock. Both are read from
// the container when a reporter is made; tests put their own first (a manual clock, say).

#include "service/container/container.h"
#include "viewer/util/debouncer.h"

#include <QString>

#include <functional>
#include <memory>

namespace tindral::viewer {

struct ReportClock
{
    DelayFunction wait; // empty: a real timer
    std::function<qint64()> nowMillis; // empty: the system clock

    [[nodiscard]] DelayFunction delay() const;
    [[nodiscard]] qint64 now() const;
};

struct ReportSettings
{
    // The web domain, without a scheme, in front of the viewer page paths of tracking events;
    // empty: the current environment's web host.
    QString viewerPageDomain;
    // The page the proxy test asks for; empty: the current environment's web host and "/".
    QString proxyTestUrl;
};

[[nodiscard]] QString viewerPageDomain(Container &container);
[[nodiscard]] QString proxyTestUrl(Container &container);
// The current environment's web host, "" when none is configured.
[[nodiscard]] QString webHost(Container &container);

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::ReportClock> : DefaultProvider<viewer::ReportClock>
{
};
template<>
struct Provider<viewer::ReportSettings> : DefaultProvider<viewer::ReportSettings>
{
};
} // namespace tindral
