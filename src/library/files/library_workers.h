#pragma once

// The library's worker threads, for file work too slow for the UI thread: deleting stored books
// and, later, unzipping them. The UI thread awaits the result and keeps turning meanwhile.

#include <QCoro/QCoroTask>
#include <QString>

class QThreadPool;

namespace tindral::library {

// One pool for the whole process. Its work is disk-bound, so it stays small; at exit it waits for
// the work it has taken on, so a deletion is never cut off half way.
[[nodiscard]] QThreadPool &fileWorkerPool();

// Deletes a file or a folder with its whole content on the file workers. Never throws: a failure
// is logged (on the awaiting thread) and the caller goes on, as with FileUtil::removeFile.
QCoro::Task<void> removeFileOnWorker(QString path);

} // namespace tindral::library
