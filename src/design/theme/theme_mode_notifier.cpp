/*
 * Holds the appearance choice in memory and mirrors it to the preference store. The stored text is
 * read once, at construction; after that the value in memory leads, and select writes each choice
 * back. Failures of the store are logged and never reach the caller as standard exceptions.
 */
#include "design/theme/theme_mode_notifier.h"

#include "service/log/pagora_log.h"
#include "storage/pref_helper.h"

#include <exception>

namespace tindral::design {

namespace {

// A failed read looks the same as an absent preference, so the choice then starts as system.
std::optional<QString> storedMode(storage::PrefHelper *prefs)
{
    if (!prefs)
        return std::nullopt;
    try {
        return prefs->getThemeMode();
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("theme_mode could not be read"), {.error = QString::fromUtf8(e.what())});
        return std::nullopt;
    }
}

} // namespace

ThemeModeNotifier::ThemeModeNotifier(storage::PrefHelper *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_value(modeFromStored(storedMode(prefs)))
{
}

DarkModeType ThemeModeNotifier::modeFromStored(const std::optional<QString> &stored)
{
    if (!stored || stored->isEmpty())
        return DarkModeType::system;
    if (*stored == storedText(DarkModeType::light))
        return DarkModeType::light;
    if (*stored == storedText(DarkModeType::dark))
        return DarkModeType::dark;
    return DarkModeType::system;
}

void ThemeModeNotifier::select(DarkModeType mode)
{
    // Compared before m_value is overwritten, since the signal depends on the old value.
    const bool changedValue = mode != m_value;
    m_value = mode;
    // Listeners are told before the store is touched, so the theme switches even when saving
    // throws.
    if (changedValue)
        Q_EMIT changed(mode);
    if (!m_prefs)
        return;
    try {
        m_prefs->setThemeMode(storedText(mode));
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("theme_mode could not be stored"), {.error = QString::fromUtf8(e.what())});
    }
}

} // namespace tindral::design

std::unique_ptr<tindral::design::ThemeModeNotifier>
tindral::Provider<tindral::design::ThemeModeNotifier>::create(Container &container)
{
    return std::make_unique<design::ThemeModeNotifier>(container.find<storage::PrefHelper>());
}
