#pragma once

// The system's HTTP proxy setting on this platform: the process environment first, then the
// desktop settings Qt reads for a target address.

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tindral::platform {

// Where the setting is read; tests hand in their own so that the machine's is never read.
struct SystemProxySources
{
    std::function<QString(const char *name)> environment; // "" when unset
    std::function<QList<QNetworkProxy>(const QUrl &target)> systemProxies;

    // The process environment and QNetworkProxyFactory::systemProxyForQuery.
    [[nodiscard]] static SystemProxySources machine();
};

// A proxy variable's value (a URL or "host:port") as "host:port"; user and password dropped,
// IPv6 hosts in brackets. None when it names no host or no valid port.
[[nodiscard]] std::optional<QString> proxyHostPort(const QString &value);

// "host:port" of the HTTP proxy for `target`:
// - https_proxy/HTTPS_PROXY and http_proxy/HTTP_PROXY (lower case first); when both name a
//   proxy and they differ, the pair text "http=h:p;https=h:p";
// - else the first HTTP proxy the system settings give for `target`;
// - else none.
[[nodiscard]] std::optional<QString> readSystemProxy(const SystemProxySources &sources, const QUrl &target);

} // namespace tindral::platform
