#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace tindral::platform {

// The platform's small key-value preference store (used for the device uuid only).
// Operations throw std::runtime_error when the store cannot be read or written.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual std::optional<QString> getString(const QString &key) = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// QSettings-backed store in an INI file; the default file sits beside the database.
class SettingsKeyValueStore final : public KeyValueStore
{
public:
    explicit SettingsKeyValueStore(const QString &iniPath);
    ~SettingsKeyValueStore() override;

    [[nodiscard]] std::optional<QString> getString(const QString &key) override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    void syncOrThrow();
    std::unique_ptr<QSettings> m_settings;
};

// Keys live under this prefix, as the platform stores do.
inline constexpr auto kKeyValuePrefix = "tindral.";

} // namespace tindral::platform
