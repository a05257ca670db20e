#include "platform/font_list.h"

#include "platform/font_folders.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

namespace tindral::platform {
namespace {

struct Listing
{
    QStringList folders;
    QList<FontEntry> fonts;
};

// Whether `path` resolves to a file inside `canonicalFolder`: the content server opens a font only
// beneath its folder, so one reached through a link out of it would be listed and then refused.
bool staysInside(const QString &path, const QString &canonicalFolder)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolved.isEmpty() && resolved.startsWith(canonicalFolder);
}

QList<FontEntry> listFolders(const QStringList &folders)
{
    QMap<QString, QString> byName;
    for (const QString &folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        const QString inside = canonical.endsWith(u'/') ? canonical : canonical + u'/';
        // Linked folders are not entered: what they hold inside the folder is reached directly.
        QDirIterator it(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) {
            const QString path = it.next();
            if (staysInside(path, inside))
                found.append(path);
        }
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
    // Asked for by the viewer's pages, on the UI thread only.
    static Listing listing;
    const QStringList folders = fontFolders();
    if (listing.folders != folders) {
        listing.fonts = listFolders(folders);
        listing.folders = folders;
    }
    return listing.fonts;
}

} // namespace tindral::platform
