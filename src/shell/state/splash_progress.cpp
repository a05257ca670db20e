#include "shell/state/splash_progress.h"

#include <algorithm>

namespace tindral::shell {

void AppUpdateStatusState::setValue(AppUpdateStatus value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

void FileDownloadPercentState::setValue(int percent)
{
    const int clamped = std::clamp(percent, kMinPercent, kMaxPercent);
    if (clamped == m_value)
        return;
    m_value = clamped;
    Q_EMIT changed(m_value);
}

} // namespace tindral::shell
