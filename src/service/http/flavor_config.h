#pragma once

#include "service/container/container.h"
#include "service/http/service_hosts.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace tindral {

class InternalNetwork;
class SessionPreferences;

// The flavour configuration: the environment name and the host variables every REST client
// takes its host from. Written once per start; empty until then.
class FlavorConfig final
{
public:
    void configure(const QString &name, const QMap<QString, QString> &variables);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] std::optional<QString> variable(const QString &key) const;
    // The "noThumbnailUrl" variable; before the configuration is written, the image host's.
    [[nodiscard]] QString noThumbnailUrl() const;

private:
    QString m_name;
    QMap<QString, QString> m_variables;
};

template<>
struct Provider<FlavorConfig> : DefaultProvider<FlavorConfig>
{
};

// Writes the configuration and stores the name as the "env" preference.
void configureFlavor(FlavorConfig &config, SessionPreferences *prefs, const QString &name, const ServiceHostSet &hosts);

// Chooses the environment: the stored one on the internal network, production elsewhere.
void flavorInitialize(FlavorConfig &config, const InternalNetwork &network, SessionPreferences *prefs);

} // namespace tindral
