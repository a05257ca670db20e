/*
 * Lets code that is not a coroutine start a toast: the task goes to runDetached, and a null lookup
 * ends in an info line.
 */
#include "service/neighbours/overlays.h"

#include "service/container/container.h"
#include "service/log/pagora_log.h"
#include "service/util/detached.h"

namespace tindral {

void showToastDetached(Container &container, const QString &message)
{
    if (Overlays *overlays = container.find<Overlays>())
        runDetached(overlays->showToast(message), QStringLiteral("showToast"));
    else
        PagoraLog::info(QStringLiteral("showToast skipped: no overlays are registered"));
}

} // namespace tindral
