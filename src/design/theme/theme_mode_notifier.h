#pragma once

// The member's appearance choice (light, dark, following the system), kept for the whole run
// and stored in the preference "theme_mode".

#include "design/theme/dark_mode_type.h"
#include "service/container/container.h"

#include <QObject>

#include <optional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::design {

class ThemeModeNotifier final : public QObject
{
    Q_OBJECT
public:
    // Without a preference store the choice starts as system and is not stored.
    explicit ThemeModeNotifier(storage::PrefHelper *prefs, QObject *parent = nullptr);

    // Absent, empty and unknown texts follow the system; the comparison is exact.
    [[nodiscard]] static DarkModeType modeFromStored(const std::optional<QString> &stored);

    [[nodiscard]] DarkModeType value() const { return m_value; }
    // Sets the choice and stores its text (in the background, not awaited), also when unchanged.
    void select(DarkModeType mode);

Q_SIGNALS:
    void changed(tindral::design::DarkModeType mode);

private:
    storage::PrefHelper *m_prefs;
    DarkModeType m_value;
};

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::ThemeModeNotifier>
{
    static std::unique_ptr<design::ThemeModeNotifier> create(Container &container);
};
