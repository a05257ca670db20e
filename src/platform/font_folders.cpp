/*
 * Builds the ordered list of font folders: fixed system folders, then two under the home folder,
 * then those Qt reports that are not yet in it. A list set as override replaces the built one
 * whole. That override is shared by the process and touched under one mutex, so setter and reader
 * may run on different threads.
 */
#include "platform/font_folders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace tindral::platform {
namespace {

QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

std::optional<QStringList> &overrideFolders()
{
    static std::optional<QStringList> folders;
    return folders;
}

// Gives one spelling per folder, so duplicates can be found by plain text comparison. The root
// stays "/" rather than becoming "//".
QString withSlash(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    return cleaned.endsWith(QLatin1Char('/')) ? cleaned : cleaned + QLatin1Char('/');
}

} // namespace

QStringList fontFolders()
{
    {
        const QMutexLocker locker(&overrideLock());
        // Copied while the lock is held. Override entries come back as given, so they must already
        // end with "/".
        if (overrideFolders())
            return *overrideFolders();
    }
    QStringList folders{QStringLiteral("/usr/share/fonts/"), QStringLiteral("/usr/local/share/fonts/")};
    const QString home = QDir::homePath();
    folders << withSlash(home + QStringLiteral("/.local/share/fonts")) << withSlash(home + QStringLiteral("/.fonts"));
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::FontsLocation)) {
        const QString entry = withSlash(folder);
        if (!folders.contains(entry))
            folders << entry;
    }
    return folders;
}

void setFontFoldersOverride(std::optional<QStringList> folders)
{
    const QMutexLocker locker(&overrideLock());
    overrideFolders() = std::move(folders);
}

} // namespace tindral::platform
