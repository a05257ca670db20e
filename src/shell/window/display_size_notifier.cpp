/*
 * Adds up the sizes of the attached displays and tests window positions against that sum.
 */
#include "shell/window/display_size_notifier.h"

#include "service/log/pagora_log.h"
#include "shell/window/main_window_controller.h"

#include <cstdlib>

namespace tindral::shell {

DisplaySizeNotifier::DisplaySizeNotifier(DisplaysSource displays, QObject *parent)
    : QObject(parent)
    , m_displays(displays ? std::move(displays) : DisplaysSource(&MainWindowController::platformDisplays))
{
}

void DisplaySizeNotifier::setDisplaySize()
{
    const QList<QRect> displays = m_displays();
    if (displays.isEmpty())
        return;
    QSize sum(0, 0);
    for (const QRect &display : displays)
        sum += display.size();
    // An unset state never equals a sum, so the first one is always stored and signalled.
    if (m_state == sum)
        return;
    m_state = sum;
    Q_EMIT stateChanged();
}

bool DisplaySizeNotifier::isInDisplayBounds(int x, int y) const
{
    PagoraLog::debug(QStringLiteral("setDisplaySize | windowPositionX: %1 | windowPositionY: %2").arg(x).arg(y));
    if (!m_state)
        return false;
    // Only the distance from zero counts: with a summed width of 3840, x may run from -3839 to
    // 3839.
    return m_state->width() > std::abs(x) && m_state->height() > std::abs(y);
}

} // namespace tindral::shell
