#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tindral {

// The names of the host keys in the flavour configuration.
namespace hostkeys {
inline const QString apiHost = QStringLiteral("apiHost");
inline const QString apisHost = QStringLiteral("apisHost");
inline const QString webHost = QStringLiteral("webHost");
inline const QString userActApiHost = QStringLiteral("userActApiHost");
inline const QString installHost = QStringLiteral("installHost");
inline const QString fontHost = QStringLiteral("fontHost");
inline const QString imageHost = QStringLiteral("imageHost");
// Not a host: the address of the picture shown and stored for a book without a cover, on the image host.
inline const QString noThumbnailUrl = QStringLiteral("noThumbnailUrl");
} // namespace hostkeys

// Stored in the "env" preference.
namespace envnames {
inline const QString production = QStringLiteral("production");
inline const QString stage = QStringLiteral("stage");
inline const QString development = QStringLiteral("development");
} // namespace envnames

// The four base URLs of one environment (no trailing slash; a path prefix is allowed).
struct ServiceHostSet
{
    QString apiHost;
    QString apisHost;
    QString webHost;
    QString userActApiHost;
    bool operator==(const ServiceHostSet &) const = default;
};

// The service's hosts per environment, the install host and the internal-network addresses.
// When the environment variable PAGORA_HOSTS_FILE names a JSON file of hosts
// {"apiHost", "apisHost", "webHost", "userActApiHost", "installHost"} (and optionally
// "fontHost", the web pages' font host, and "imageHost", the host of the no-thumbnail picture),
// its values replace the
// hosts of every environment (the internal-network probe included): a development aid that
// points the client at a local fake of the service.
class ServiceHosts final
{
public:
    static constexpr auto kHostsFileVariable = "PAGORA_HOSTS_FILE";

    ServiceHosts() = delete;

    // Production for any name other than stage and development.
    [[nodiscard]] static ServiceHostSet forEnvironment(const QString &env);
    [[nodiscard]] static QString installHost();
    // Where the web pages' fonts come from.
    [[nodiscard]] static QString fontHost();
    // The picture for a book without a cover, on the image host.
    [[nodiscard]] static QString noThumbnailUrl();
    // The host the internal-network probe asks: production's second API host.
    [[nodiscard]] static QString probeHost();
    [[nodiscard]] static QStringList internalNetworkAddresses();

    // The override file's hosts, when the variable names a readable file. A key the file
    // lacks keeps the built-in host; an unreadable or malformed file is logged and ignored.
    struct Override
    {
        std::optional<QString> apiHost, apisHost, webHost, userActApiHost, installHost, fontHost, imageHost;
    };
    [[nodiscard]] static std::optional<Override> loadOverride();
};

} // namespace tindral
