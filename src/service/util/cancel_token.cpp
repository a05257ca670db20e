/*
 * Records the first cancellation and emits its signal, ignoring later calls.
 */
#include "service/util/cancel_token.h"

namespace tindral {

void CancelToken::cancel(const QString &reason)
{
    if (m_cancelled.exchange(true))
        return;
    m_reason = reason;
    Q_EMIT cancelled(reason);
}

} // namespace tindral
