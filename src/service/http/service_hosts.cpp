/*
 * Resolves the base URLs the client talks to, from built-in sets and an optional JSON file. The
 * getters for hosts call loadOverride and let pick choose, field by field, between the file's
 * value and the built-in one. Nothing is cached: each such call reads the variable and the file
 * again, so an edit to the file shows at the next call.
 */
#include "service/http/service_hosts.h"

#include "service/log/pagora_log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace tindral {
namespace {

// Settings of the build: the operator's hosts and the public addresses of its internal network.
const ServiceHostSet kProductionHosts{
    QStringLiteral("https://api.pagora.example"),
    QStringLiteral("https://apis.pagora.example"),
    QStringLiteral("https://www.pagora.example"),
    QStringLiteral("https://act.pagora.example"),
};
// Reads kProductionHosts while being initialised, so that set must stay defined above this one:
// globals of one source file are initialised in the order of their definition.
const ServiceHostSet kStageHosts{
    QStringLiteral("https://stg-api.pagora.example"),
    QStringLiteral("https://stg-apis.pagora.example"),
    QStringLiteral("https://stg-www.pagora.example"),
    kProductionHosts.userActApiHost + QStringLiteral("/dev"),
};
const ServiceHostSet kDevelopmentHosts{
    QStringLiteral("https://dev-api.pagora.example"),
    QStringLiteral("https://dev-apis.pagora.example"),
    QStringLiteral("https://dev-www.pagora.example"),
    kProductionHosts.userActApiHost + QStringLiteral("/dev"),
};
const QString kInstallHost = QStringLiteral("https://install.pagora.example");
const QString kFontHost = QStringLiteral("https://cdn.pagora.example");
const QString kImageHost = QStringLiteral("https://image.pagora.example");
const QString kNoThumbnailPath = QStringLiteral("/images/common/no_thumbnail.png");
const QStringList kInternalNetworkAddresses{QStringLiteral("203.0.113.10"), QStringLiteral("203.0.113.11")};

// Gives none for a key that is absent or not text, without a log line; text that fails the URL
// check is logged. Either way only this key falls back, and the file's other hosts still count.
std::optional<QString> hostFrom(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    QString host = value.toString().trimmed();
    // Paths such as kNoThumbnailPath begin with a slash, so one left here would be doubled. The
    // loop takes off several, and a value of slashes alone ends up empty and is refused below.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QUrl url(host, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        PagoraLog::info(QStringLiteral("Hosts file: %1 is not an http(s) base URL, ignored").arg(key));
        return std::nullopt;
    }
    return host;
}

// `field` is a pointer to a member of Override. The built-in value is used both when there is no
// override at all and when the override lacks this one field.
template<class Field>
QString pick(const std::optional<ServiceHosts::Override> &override, Field field, const QString &builtIn)
{
    if (override && (*override).*field)
        return *((*override).*field);
    return builtIn;
}

} // namespace

std::optional<ServiceHosts::Override> ServiceHosts::loadOverride()
{
    const QString path = qEnvironmentVariable(kHostsFileVariable);
    // An unset variable and an empty one both mean no override.
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PagoraLog::error(QStringLiteral("Hosts file %1 cannot be read: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A list at the top level is refused here as well as broken JSON.
    if (!document.isObject()) {
        PagoraLog::error(QStringLiteral("Hosts file %1 is not a JSON object: %2").arg(path, error.errorString()));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // Filled by position: the order must match the members of Override. They share one type, so
    // two swapped entries would still compile.
    return Override{
        hostFrom(object, hostkeys::apiHost),     hostFrom(object, hostkeys::apisHost),
        hostFrom(object, hostkeys::webHost),     hostFrom(object, hostkeys::userActApiHost),
        hostFrom(object, hostkeys::installHost), hostFrom(object, hostkeys::fontHost),
        hostFrom(object, hostkeys::imageHost),
    };
}

ServiceHostSet ServiceHosts::forEnvironment(const QString &env)
{
    // The comparison is exact, so "Stage" with a capital gives production.
    const ServiceHostSet &builtIn = env == envnames::development ? kDevelopmentHosts
        : env == envnames::stage                                 ? kStageHosts
                                                                 : kProductionHosts;
    // Read once, so that the four hosts come from the same reading of the file.
    const std::optional<Override> override = loadOverride();
    // An overridden userActApiHost replaces the whole value, including the "/dev" prefix of the
    // stage and development sets. The order follows ServiceHostSet.
    return {
        pick(override, &Override::apiHost, builtIn.apiHost),
        pick(override, &Override::apisHost, builtIn.apisHost),
        pick(override, &Override::webHost, builtIn.webHost),
        pick(override, &Override::userActApiHost, builtIn.userActApiHost),
    };
}

QString ServiceHosts::installHost() { return pick(loadOverride(), &Override::installHost, kInstallHost); }

QString ServiceHosts::fontHost() { return pick(loadOverride(), &Override::fontHost, kFontHost); }

// The file can move the picture to another host, but its path stays fixed.
QString ServiceHosts::noThumbnailUrl()
{
    return pick(loadOverride(), &Override::imageHost, kImageHost) + kNoThumbnailPath;
}

// Independent of the chosen environment, though an "apisHost" in the file applies here as well.
QString ServiceHosts::probeHost() { return pick(loadOverride(), &Override::apisHost, kProductionHosts.apisHost); }

QStringList ServiceHosts::internalNetworkAddresses() { return kInternalNetworkAddresses; }

} // namespace tindral
