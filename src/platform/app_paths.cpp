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
} // namespace

QString appSupportDir()
{
    const QString dir = overrideDir().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : overrideDir();
    if (!dir.isEmpty())
        ensureOwnerOnlyDir(dir);
    return dir;
}

QString tempDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

void setAppSupportDirOverride(const QString &dir)
{
    overrideDir() = dir;
}

bool ensureOwnerOnlyDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace tindral::platform
