/*
 * Deletes the client's data on disk: the web cache as a whole, the application-support folder
 * entry by entry. Both data resets first await stopUsers, so that downloads and viewers let go of
 * the files, and pass isOwnSupportFolder before an entry is deleted. They differ in the database's
 * part: one closes it and lets its file go, the other keeps the file and resets its tables. A
 * refusal or a failed deletion is logged and not reported to the caller as an error.
 */
#include "shell/splash/data_resets.h"

#include "platform/app_paths.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/downloaded_content.h"
#include "service/neighbours/viewer_windows.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::shell {
namespace {

constexpr auto kLogFolder = "log";

// canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then stands
// in, with links unresolved.
QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

// The log folder and the device-id store outlive every reset.
bool alwaysKept(const QString &name)
{
    return name == QLatin1String(kLogFolder) || name == QLatin1String(storage::PrefHelper::kKeyValueFileName);
}

// Whether `path` is `folder` or lies below it.
bool isSameOrInside(const QString &path, const QString &folder)
{
    // The added slash keeps siblings apart: "/a/bc" does not start with "/a/b/", so it is not
    // inside "/a/b". The root is tested by itself, since adding a slash would give "//".
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

// The link test comes first because isDir follows links and would send a link to a folder into the
// recursive removal.
bool removeEntry(const QFileInfo &entry)
{
    // A link goes as a link, whatever it points at.
    if (entry.isSymLink() || !entry.isDir())
        return QFile::remove(entry.absoluteFilePath());
    return QDir(entry.absoluteFilePath()).removeRecursively();
}

// Fault-free stop of whatever still writes into or serves the folders about to go.
QCoro::Task<void> stopUsers(Container &container)
{
    // Each stop has its own try, so when one fails the other still runs.
    if (DownloadedContent *downloads = container.find<DownloadedContent>()) {
        try {
            co_await downloads->clearAll();
        } catch (const std::exception &e) {
            PagoraLog::error(u"reset: stopping the downloads failed"_s, {QString::fromUtf8(e.what()), {}, {}});
        }
    }
    if (ViewerWindows *viewers = container.find<ViewerWindows>()) {
        try {
            co_await viewers->closeAll();
        } catch (const std::exception &e) {
            PagoraLog::error(u"reset: closing the viewers failed"_s, {QString::fromUtf8(e.what()), {}, {}});
        }
    }
}

} // namespace

bool isOwnSupportFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return false;
    const QString path = canonical(folder);
    if (path != canonical(platform::appSupportDir()))
        return false;
    // Holds even if the application-support path itself resolves to the root or the home folder.
    if (path == canonical(QDir::rootPath()) || path == canonical(QDir::homePath()))
        return false;
    const QDir dir(path);
    // Without the Hidden and System filters, a folder holding just a dotfile would pass as empty.
    const bool empty = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
    return empty || QFileInfo(dir.filePath(QLatin1String(storage::AppDatabase::kFileName))).isFile();
}

QStringList removeEntries(const QString &folder, const std::function<bool(const QString &name)> &keep)
{
    QStringList removed;
    if (!isOwnSupportFolder(folder)) {
        PagoraLog::error(u"reset refused: not the application-support folder: "_s + folder);
        return removed;
    }
    // The list is complete before the first deletion, so removing entries does not disturb the
    // loop.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (alwaysKept(name) || keep(name))
            continue;
        if (removeEntry(entry))
            removed.append(name);
        else
            PagoraLog::error(u"reset: could not remove "_s + name);
    }
    return removed;
}

QCoro::Task<void> clearWebKitCache(Container &)
{
    const QString cache = platform::webCacheDir();
    const QFileInfo info(cache);
    // exists() follows links and is false for a dangling one, which must still be removed.
    if (!info.exists() && !info.isSymLink())
        co_return;
    // The profile folder is one of ours; still, never a folder that holds the home folder or the
    // application-support folder.
    const QString path = info.isSymLink() ? QDir::cleanPath(info.absoluteFilePath()) : canonical(cache);
    // The arguments ask whether home lies in the cache path: "/Users" or "/Users/me" is refused
    // for the home "/Users/me", while "/Users/me/Library/Caches/x" passes.
    if (isSameOrInside(canonical(QDir::homePath()), path)
        || isSameOrInside(canonical(platform::appSupportDir()), path)) {
        PagoraLog::error(u"web cache reset refused: "_s + cache);
        co_return;
    }
    if (!removeEntry(info))
        PagoraLog::error(u"web cache reset: could not remove "_s + cache);
}

QCoro::Task<void> resetAllData(Container &container)
{
    co_await stopUsers(container);
    const QString folder = platform::appSupportDir();
    // Checked before close(), so that a refusal leaves the database open.
    if (!isOwnSupportFolder(folder)) {
        PagoraLog::error(u"reset refused: not the application-support folder: "_s + folder);
        co_return;
    }
    container.read<storage::DatabaseStateNotifier>().close();
    removeEntries(folder, [](const QString &) { return false; });
}

QCoro::Task<void> resetDownloadedData(Container &container)
{
    co_await stopUsers(container);
    const QString folder = platform::appSupportDir();
    const QStringList removed = removeEntries(
        folder, [](const QString &name) { return name.contains(QLatin1String(storage::AppDatabase::kFileName)); });
    // An empty list can mean a refusal or nothing to delete, so the folder is checked again before
    // the tables are reset.
    if (isOwnSupportFolder(folder))
        container.read<storage::DatabaseStateNotifier>().resetTables();
    PagoraLog::info(u"resetDownloadedData removed "_s + removed.join(u", "_s));
}

} // namespace tindral::shell
