/*
 * Follows the desktop's brightness through the application palette: read once at construction,
 * again on each palette change event, and signalled only when the answer flips.
 */
#include "design/theme/system_appearance.h"

#include <QEvent>
#include <QGuiApplication>

namespace tindral::design {

SystemAppearance::SystemAppearance(QObject *parent)
    : QObject(parent)
{
    if (qGuiApp) {
        qGuiApp->installEventFilter(this);
        m_dark = paletteIsDark(QGuiApplication::palette());
    }
}

bool SystemAppearance::paletteIsDark(const QPalette &palette)
{
    // Equal lightness counts as light; a window at 30 with text at 220 is dark.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool SystemAppearance::drawsDark(DarkModeType mode) const
{
    switch (mode) {
    case DarkModeType::light: return false;
    case DarkModeType::dark: return true;
    case DarkModeType::system: break;
    }
    return m_dark;
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    // The base filter returns false, so the event still reaches the application.
    return QObject::eventFilter(watched, event);
}

void SystemAppearance::refresh()
{
    const bool dark = paletteIsDark(QGuiApplication::palette());
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed(dark);
}

} // namespace tindral::design
