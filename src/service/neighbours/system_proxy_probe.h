#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tindral {

// The splash sequence's probe of the system HTTP proxy, implemented by the viewer subsystem.
// Sets the proxy the shared HTTP client goes through when the service's remote settings allow
// it; never fails to its caller.
class SystemProxyProbe
{
public:
    virtual ~SystemProxyProbe() = default;
    // The proxy ("host:port") that answered the test, or none.
    virtual QCoro::Task<std::optional<QString>> initialize() = 0;
};

} // namespace tindral
