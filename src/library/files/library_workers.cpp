#include "library/files/library_workers.h"

#include "service/log/pagora_log.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tindral::library {
namespace {

// Deleting and unzipping share one disk: more threads only queue on it.
constexpr int kMaxFileWorkers = 2;

// Runs on a worker: file-system calls only. The log is not made for several threads, so the
// awaiting side reports the outcome.
bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    if (info.exists() || info.isSymLink())
        return QFile::remove(path);
    return true;
}

} // namespace

QThreadPool &fileWorkerPool()
{
    struct FileWorkerPool final : QThreadPool
    {
        FileWorkerPool()
        {
            setObjectName(QStringLiteral("library-file-workers"));
            setMaxThreadCount(kMaxFileWorkers);
        }
    };
    static FileWorkerPool pool;
    return pool;
}

QCoro::Task<void> removeFileOnWorker(QString path)
{
    QFuture<bool> removal = QtConcurrent::run(&fileWorkerPool(), removeEntry, path);
    const bool removed = co_await removal;
    if (!removed)
        PagoraLog::info(QStringLiteral("removeFile error could not delete ") + path);
}

} // namespace tindral::library
