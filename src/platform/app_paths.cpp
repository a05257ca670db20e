/*
 * Resolves the client's folders through QStandardPaths unless a non-empty override is set, and
 * prepares the application-support folder for its owner alone as a side effect of asking for its
 * path.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tindral::platform {
namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
QString &webCacheOverride()
{
    static QString dir;
    return dir;
}

constexpr auto kWebCacheFolder = "WebEngine";
} // namespace

QString appSupportDir()
{
    const QString dir
        = overrideDir().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : overrideDir();
    // Every log line asks for this folder: create and narrow it once per path, not per call.
    thread_local QString ensured;
    // Remembered only on success, so a failed attempt is repeated by the next call; the path is
    // returned either way. A new override differs from the remembered path and is prepared in
    // turn.
    if (!dir.isEmpty() && dir != ensured && ensureOwnerOnlyDir(dir))
        ensured = dir;
    return dir;
}

QString tempDir() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

void setAppSupportDirOverride(const QString &dir) { overrideDir() = dir; }

QString webCacheDir()
{
    if (!webCacheOverride().isEmpty())
        return webCacheOverride();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/')
        + QLatin1String(kWebCacheFolder);
}

void setWebCacheDirOverride(const QString &dir) { webCacheOverride() = dir; }

bool ensureOwnerOnlyDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    // Without the execute bit the owner could not open anything inside the folder.
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace tindral::platform
