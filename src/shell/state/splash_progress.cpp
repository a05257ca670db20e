/*
 * Stores the splash step and percentage and signals real changes only; percentages are clamped
 * before comparing, so 130 after 100 signals nothing.
 */
#include "shell/state/splash_progress.h"

#include "service/container/set_if_changed.h"

#include <algorithm>

namespace tindral::shell {

void AppUpdateStatusState::setValue(AppUpdateStatus value)
{
    if (setIfChanged(m_value, value))
        Q_EMIT changed();
}

void FileDownloadPercentState::setValue(int percent)
{
    const int clamped = std::clamp(percent, kMinPercent, kMaxPercent);
    if (setIfChanged(m_value, clamped))
        Q_EMIT changed(m_value);
}

} // namespace tindral::shell
