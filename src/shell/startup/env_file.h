#pragma once

#include "service/container/container.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::shell {

// The environment file shipped among the application's assets: NAME=value lines, read once.
class EnvFile final
{
public:
    static constexpr auto kAssetPath = ":/assets/.env";
    static constexpr auto kSentryDsn = "SENTRY_DSN";
    static constexpr auto kSentryEncryptionKey = "SENTRY_ENCRYPTION_KEY";
    static constexpr auto kFirebaseKey = "FIREBASE_KEY";

    EnvFile() = default;
    explicit EnvFile(QHash<QString, QString> entries)
        : m_entries(std::move(entries))
    {
    }

    // Throws std::runtime_error when the file cannot be read.
    [[nodiscard]] static EnvFile load(const QString &path = QLatin1String(kAssetPath));
    // Blank lines and "#" comments are skipped; "export " prefixes and matching quotes are removed.
    [[nodiscard]] static EnvFile parse(const QByteArray &text);

    // None when the entry is absent or empty.
    [[nodiscard]] std::optional<QString> value(const QString &name) const;

private:
    QHash<QString, QString> m_entries;
};

} // namespace tindral::shell

namespace tindral {
// Loaded by start-up before anything reads it; a container without one has an empty file.
template<>
struct Provider<shell::EnvFile> : DefaultProvider<shell::EnvFile>
{
};
} // namespace tindral
