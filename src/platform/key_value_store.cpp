/*
 * Stores strings in an INI file under prefixed keys. Setting and removing sync to disk at once, so
 * a failed write reaches the caller as an exception from that same call, not later.
 */
#include "platform/key_value_store.h"

#include <QFile>
#include <QSettings>

#include <stdexcept>

namespace tindral::platform {
namespace {
QString prefixed(const QString &key) { return QString::fromLatin1(kKeyValuePrefix) + key; }
} // namespace

SettingsKeyValueStore::SettingsKeyValueStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsKeyValueStore::~SettingsKeyValueStore() = default;

std::optional<QString> SettingsKeyValueStore::getString(const QString &key)
{
    if (m_settings->status() == QSettings::FormatError)
        throw std::runtime_error("key-value store is not readable");
    const QVariant value = m_settings->value(prefixed(key));
    // A missing key gives an invalid QVariant, which keeps it apart from a stored empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsKeyValueStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(prefixed(key), value);
    syncOrThrow();
}

void SettingsKeyValueStore::remove(const QString &key)
{
    m_settings->remove(prefixed(key));
    syncOrThrow();
}

void SettingsKeyValueStore::syncOrThrow()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw std::runtime_error("key-value store could not be written");
    // Repeated after each sync because writing can create or replace the file, and a new one would
    // get default permissions.
    QFile::setPermissions(m_settings->fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace tindral::platform
