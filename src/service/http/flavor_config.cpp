/*
 * Chooses the service environment and holds its name and host addresses for lookup by key.
 * flavorInitialize picks the environment, then configureFlavor fills the config and stores the
 * chosen name in the preferences.
 */
#include "service/http/flavor_config.h"

#include "service/http/network_util.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/session_preferences.h"

namespace tindral {

void FlavorConfig::configure(const QString &name, const QMap<QString, QString> &variables)
{
    m_name = name;
    m_variables = variables;
}

// An unknown key gives nullopt, which differs from a known key holding an empty string.
std::optional<QString> FlavorConfig::variable(const QString &key) const
{
    const auto it = m_variables.constFind(key);
    if (it == m_variables.constEnd())
        return std::nullopt;
    return *it;
}

QString FlavorConfig::noThumbnailUrl() const
{
    return variable(hostkeys::noThumbnailUrl).value_or(ServiceHosts::noThumbnailUrl());
}

void configureFlavor(FlavorConfig &config, SessionPreferences *prefs, const QString &name, const ServiceHostSet &hosts)
{
    PagoraLog::debug(QStringLiteral("configureFlavor %1").arg(name));
    config.configure(name,
                     {
                         {hostkeys::apiHost, hosts.apiHost},
                         {hostkeys::apisHost, hosts.apisHost},
                         {hostkeys::webHost, hosts.webHost},
                         {hostkeys::userActApiHost, hosts.userActApiHost},
                         {hostkeys::noThumbnailUrl, ServiceHosts::noThumbnailUrl()},
                     });
    // Without preferences the config is still filled; only the name is not remembered.
    if (prefs)
        prefs->setEnv(name);
}

void flavorInitialize(FlavorConfig &config, const InternalNetwork &network, SessionPreferences *prefs)
{
    const QString stored = prefs ? prefs->getEnv() : envnames::production;
    PagoraLog::debug(QStringLiteral("flavorInitialize isDevCheck %1 PrefHelper.getEnv() %2")
                         .arg(network.isDevCheck() ? QStringLiteral("true") : QStringLiteral("false"), stored));
    // Another stored name never occurs; it falls back to production like the outside network.
    QString env = envnames::production;
    // A stored stage is used only while isDevCheck() is true. Otherwise env stays production, and
    // configureFlavor writes that over the stored name, so a later start inside the internal
    // network reads production too unless the preference is set again.
    if (network.isDevCheck() && (stored == envnames::development || stored == envnames::stage))
        env = stored;
    configureFlavor(config, prefs, env, ServiceHosts::forEnvironment(env));
}

} // namespace tindral
