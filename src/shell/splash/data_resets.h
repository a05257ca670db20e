#pragma once

// The resets of the client's data: the web cache, everything but the logs, or the downloads.
// Used by the splash sequence and by the rail's drawer. Each deletes only inside this client's
// own folders: the application-support folder is checked to be ours (not the home folder or
// the root, and holding our database or nothing) before anything goes, entries are listed one
// level deep and matched by name, and symbolic links are removed without being followed.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace tindral::shell {

// Whether `folder` may be reset as this client's application-support folder.
[[nodiscard]] bool isOwnSupportFolder(const QString &folder);

// Deletes the main web view's cache folder (when it lies in our own cache folders).
QCoro::Task<void> clearWebKitCache(Container &container);
// Stops the downloads and closes the viewers, closes the database, then deletes every entry of
// the application-support folder but the logs and the device-id store.
QCoro::Task<void> resetAllData(Container &container);
// Stops the downloads and closes the viewers, deletes every entry but the database (and its
// companion files), the logs and the device-id store, then re-creates the content tables.
QCoro::Task<void> resetDownloadedData(Container &container);

// The reset's deletion step on its own: removes the entries of `folder` whose names `keep`
// refuses; nothing when the folder is not ours. The names removed, for the log.
QStringList removeEntries(const QString &folder, const std::function<bool(const QString &name)> &keep);

} // namespace tindral::shell
