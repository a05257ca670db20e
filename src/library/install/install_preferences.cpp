/*
 * Wraps the preference store so that installers need no checks of their own for a missing one. The
 * constructor decides once whether the store is usable, and the other methods test that pointer.
 */
#include "library/install/install_preferences.h"

#include "service/http/service_hosts.h"
#include "storage/pref_helper.h"

#include <exception>

namespace tindral::library {

InstallPreferences::InstallPreferences(Container &container)
{
    // A store initialised later is not picked up by this object; build a new one to see it.
    storage::PrefHelper *prefs = container.find<storage::PrefHelper>();
    if (prefs && prefs->isInitialised())
        m_prefs = prefs;
}

QString InstallPreferences::environment() const { return m_prefs ? m_prefs->getEnv() : envnames::production; }

bool InstallPreferences::isDevNetwork() const { return m_prefs && m_prefs->isDevNetwork(); }

std::optional<QString> InstallPreferences::get(const QString &key) const
{
    if (!m_prefs)
        return std::nullopt;
    try {
        return m_prefs->getString(key);
    } catch (const std::exception &) {
        return std::nullopt; // a value that is not text names no version
    }
}

bool InstallPreferences::set(const QString &key, const QString &value)
{
    if (!m_prefs)
        return false;
    // Unlike in get(), an exception from the store reaches the caller.
    m_prefs->saveData(key, value);
    return true;
}

} // namespace tindral::library
