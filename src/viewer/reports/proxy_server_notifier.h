#pragma once

// The probe of the system HTTP proxy during the splash sequence. The only writer of the proxy
// state the shared HTTP client follows.

#include "platform/system_proxy.h"
#include "service/container/container.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/system_proxy_probe.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace tindral::viewer {

// A pair text without an "http" or "https" entry.
class ProxyFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ProxyServerNotifier final
    : public QObject
    , public SystemProxyProbe
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTestTimeout{3};
    static constexpr auto kTestHeader = "PROXY";

    ProxyServerNotifier(Container &container, platform::SystemProxySources sources, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &state() const;

    QCoro::Task<std::optional<QString>> initialize() override;

    // The remote settings allow the probe: their "proxy" is the boolean true.
    QCoro::Task<bool> fetchProxySetting();
    // Reads the system setting and, when one is found, makes it the state (a pair text resolved
    // to its choice first); the test does not change it.
    std::optional<QString> readSystemProxy();
    // A direct GET of the web host's page through a fresh client, carrying the proxy in a header;
    // true only for a 200.
    QCoro::Task<bool> testProxy(QString proxy);

    [[nodiscard]] static bool isProxyPairString(const QString &text);
    // The "https" entry's value, else the "http" one's; throws ProxyFormatError without either.
    [[nodiscard]] static QString pickProxyFromPairs(const QString &text);

private:
    QCoro::Task<bool> checkProxyEnabled();

    Container &m_container;
    platform::SystemProxySources m_sources;
    ProxyServerState &m_state;
};

} // namespace tindral::viewer

namespace tindral {
template<>
struct Provider<viewer::ProxyServerNotifier>
{
    // The machine's setting unless the container holds other sources.
    static std::unique_ptr<viewer::ProxyServerNotifier> create(Container &container)
    {
        const platform::SystemProxySources *sources = container.find<platform::SystemProxySources>();
        return std::make_unique<viewer::ProxyServerNotifier>(
            container, sources ? *sources : platform::SystemProxySources::machine());
    }
};
} // namespace tindral
