#pragma once

#include "service/http/service_hosts.h"

#include <QMap>
#include <QString>

#include <optional>

namespace tindral {

class SessionPreferences;

// The process-wide flavour configuration: the environment name and the host variables every
// REST client takes its host from. Written once per start; empty until then.
class FlavorConfig final
{
public:
    FlavorConfig() = delete;

    static void configure(const QString &name, const QMap<QString, QString> &variables);
    [[nodiscard]] static QString name();
    [[nodiscard]] static std::optional<QString> variable(const QString &key);
    // Back to the empty configuration (tests).
    static void reset();
};

// Writes the configuration and stores the name as the "env" preference.
void configureFlavor(SessionPreferences *prefs, const QString &name, const ServiceHostSet &hosts);

// Chooses the environment: the stored one on the internal network, production elsewhere.
void flavorInitialize(SessionPreferences *prefs);

} // namespace tindral
