/*
 * Finds the HTTP proxy to use for an address and returns it as text. The environment variables are
 * read first and, when they yield a proxy, settle the matter whatever the target is; only
 * otherwise are the desktop settings asked about that target. Both sources are passed in as
 * functions, and an unset one is skipped.
 */
#include "platform/system_proxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace tindral::platform {
namespace {

constexpr int kMaxPort = 65535;
// What curl assumes for a proxy given without a port.
constexpr int kDefaultProxyPort = 1080;

// A blank lower-case variable falls through to the upper-case one; one with text is used alone,
// even when it names no valid proxy.
std::optional<QString> fromEnvironment(const SystemProxySources &sources, const char *lower, const char *upper)
{
    if (!sources.environment)
        return std::nullopt;
    QString value = sources.environment(lower).trimmed();
    if (value.isEmpty())
        value = sources.environment(upper).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return proxyHostPort(value);
}

QString hostPort(const QString &host, int port)
{
    // Brackets keep an IPv6 host's colons apart from the port: "::1" and 3128 give "[::1]:3128".
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

} // namespace

SystemProxySources SystemProxySources::machine()
{
    return {[](const char *name) { return qEnvironmentVariable(name); },
            [](const QUrl &target) { return QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target)); }};
}

std::optional<QString> proxyHostPort(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Without a scheme, "gate:3128" would be parsed with "gate" as the scheme. "gate" alone
    // becomes "gate:1080".
    const QUrl url
        = QUrl(text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
    const QString host = url.host();
    const int port = url.port(kDefaultProxyPort);
    if (!url.isValid() || host.isEmpty() || port <= 0 || port > kMaxPort)
        return std::nullopt;
    return hostPort(host, port);
}

std::optional<QString> readSystemProxy(const SystemProxySources &sources, const QUrl &target)
{
    const std::optional<QString> https = fromEnvironment(sources, "https_proxy", "HTTPS_PROXY");
    const std::optional<QString> http = fromEnvironment(sources, "http_proxy", "HTTP_PROXY");
    if (http && https && *http != *https)
        return QStringLiteral("http=%1;https=%2").arg(*http, *https);
    if (https)
        return https;
    if (http)
        return http;
    if (!sources.systemProxies)
        return std::nullopt;
    for (const QNetworkProxy &proxy : sources.systemProxies(target)) {
        // Entries of other types, such as SOCKS or "no proxy", are passed over.
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty() && proxy.port() > 0)
            return hostPort(proxy.hostName(), proxy.port());
    }
    return std::nullopt;
}

} // namespace tindral::platform
