#include "platform/font_list.h"

#include "platform/font_folders.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QMutex>

namespace tindral::platform {
namespace {

struct Listing
{
    QStringList folders;
    QList<FontEntry> fonts;
    bool listed = false;
};

QList<FontEntry> listFolders(const QStringList &folders)
{
    QMap<QString, QString> byName;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        QStringList found;
        while (it.hasNext())
            found.append(it.next());
        // Directory order is the file system's: sorted, so the list reads the same on every run.
        found.sort();
        for (const QString &path : found) {
            const QString name = QFileInfo(path).completeBaseName();
            if (!byName.contains(name))
                byName.insert(name, QFileInfo(path).absoluteFilePath());
        }
    }
    QList<FontEntry> fonts;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        fonts.append({it.key(), it.value()});
    return fonts;
}

} // namespace

QList<FontEntry> installedFonts()
{
    static QMutex lock;
    static Listing listing;
    const QStringList folders = fontFolders();
    const QMutexLocker locker(&lock);
    if (!listing.listed || listing.folders != folders) {
        listing.fonts = listFolders(folders);
        listing.folders = folders;
        listing.listed = true;
    }
    return listing.fonts;
}

} // namespace tindral::platform
