#include "service/util/detached.h"

#include "service/log/pagora_log.h"

#include <exception>

namespace tindral {
namespace {

QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        PagoraLog::info(QStringLiteral("%1 failed: %2").arg(what, QString::fromUtf8(e.what())));
    } catch (...) {
        PagoraLog::info(QStringLiteral("%1 failed").arg(what));
    }
}

} // namespace

void runDetached(QCoro::Task<void> task, const QString &what)
{
    // Tasks start eagerly; this one only watches the end of the other.
    [[maybe_unused]] auto watcher = awaitAndLog(std::move(task), what);
}

} // namespace tindral
