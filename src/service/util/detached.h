#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral {

// Lets a started task run on without an awaiter. Whatever it throws is logged (info level,
// prefixed by `what`) instead of escaping into the event loop.
void runDetached(QCoro::Task<void> task, const QString &what);

} // namespace tindral
