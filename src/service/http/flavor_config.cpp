#include "service/http/flavor_config.h"

#include "service/http/network_util.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/session_preferences.h"

namespace tindral {
namespace {

struct Flavor
{
    QString name;
    QMap<QString, QString> variables;
};

Flavor &flavor()
{
    static Flavor instance;
    return instance;
}

} // namespace

void FlavorConfig::configure(const QString &name, const QMap<QString, QString> &variables)
{
    flavor() = {name, variables};
}

QString FlavorConfig::name()
{
    return flavor().name;
}

std::optional<QString> FlavorConfig::variable(const QString &key)
{
    const auto it = flavor().variables.constFind(key);
    if (it == flavor().variables.constEnd())
        return std::nullopt;
    return *it;
}

void FlavorConfig::reset()
{
    flavor() = {};
}

void configureFlavor(SessionPreferences *prefs, const QString &name, const ServiceHostSet &hosts)
{
    PagoraLog::debug(QStringLiteral("configureFlavor %1").arg(name));
    FlavorConfig::configure(name, {
                                      {hostkeys::apiHost, hosts.apiHost},
                                      {hostkeys::apisHost, hosts.apisHost},
                                      {hostkeys::webHost, hosts.webHost},
                                      {hostkeys::userActApiHost, hosts.userActApiHost},
                                  });
    if (prefs)
        prefs->setEnv(name);
}

void flavorInitialize(SessionPreferences *prefs)
{
    const QString stored = prefs ? prefs->getEnv() : envnames::production;
    PagoraLog::debug(QStringLiteral("flavorInitialize isDevCheck %1 PrefHelper.getEnv() %2")
                         .arg(NetworkUtil::isDevCheck() ? QStringLiteral("true") : QStringLiteral("false"), stored));
    // Another stored name never occurs; it falls back to production like the outside network.
    QString env = envnames::production;
    if (NetworkUtil::isDevCheck() && (stored == envnames::development || stored == envnames::stage))
        env = stored;
    configureFlavor(prefs, env, ServiceHosts::forEnvironment(env));
}

} // namespace tindral
