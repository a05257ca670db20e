/*
 * Removes a file, link or folder tree; a path that does not exist counts as removed, so nothing is
 * logged for it.
 */
#include "service/util/file_util.h"

#include "service/log/pagora_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tindral {

void FileUtil::removeFile(const QString &path)
{
    const QFileInfo info(path);
    bool removed = true;
    // isDir() follows links: without the second test, a link would empty the folder it points to.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        removed = QFile::remove(path);
    if (!removed)
        PagoraLog::info(QStringLiteral("removeFile error could not delete ") + path);
}

} // namespace tindral
