/*
 * Builds the two theme texts once, when QML completes the object, and keeps them as plain strings
 * for the properties.
 */
#include "devtools/theme/theme_readout.h"

#include "design/design_system.h"
#include "design/theme/dark_mode_type.h"
#include "design/theme/system_appearance.h"
#include "design/theme/theme_mode_notifier.h"
#include "service/log/pagora_log.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace tindral::devtools {

ThemeReadout::ThemeReadout(QObject *parent)
    : QObject(parent)
{
}

QString ThemeReadout::appThemeText(Container &container)
{
    return u"App theme : "_s + design::dark_mode::storedText(container.read<design::ThemeModeNotifier>().value());
}

QString ThemeReadout::systemThemeText(Container &container)
{
    return u"System theme : "_s + (container.read<design::SystemAppearance>().isDark() ? u"dark"_s : u"light"_s);
}

void ThemeReadout::componentComplete()
{
    Container *container = design::containerForEngine(qmlEngine(this));
    // Without a container both texts stay empty and read is not emitted.
    if (!container) {
        PagoraLog::error(u"ThemeReadout: the engine has no container; nothing to show"_s);
        return;
    }
    // Both texts are stored before the signal because the two properties share it: a binding woken
    // by read finds both values in place.
    m_appTheme = appThemeText(*container);
    m_systemTheme = systemThemeText(*container);
    Q_EMIT read();
}

} // namespace tindral::devtools
