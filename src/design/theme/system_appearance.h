#pragma once

// Whether the desktop is drawn dark. Qt 6.4 has no colour-scheme query, so the application
// palette tells: a window colour darker than its text means a dark desktop.

#include "design/theme/dark_mode_type.h"
#include "service/container/container.h"

#include <QObject>
#include <QPalette>

namespace tindral::design {

class SystemAppearance final : public QObject
{
    Q_OBJECT
public:
    explicit SystemAppearance(QObject *parent = nullptr);

    [[nodiscard]] static bool paletteIsDark(const QPalette &palette);
    [[nodiscard]] bool isDark() const { return m_dark; }
    // Whether a choice is drawn dark: light and dark as chosen, system as the desktop is now.
    [[nodiscard]] bool drawsDark(DarkModeType mode) const;

Q_SIGNALS:
    void changed(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    bool m_dark = false;
};

} // namespace tindral::design

template<>
struct tindral::Provider<tindral::design::SystemAppearance>
{
    static std::unique_ptr<design::SystemAppearance> create(Container &)
    {
        return std::make_unique<design::SystemAppearance>();
    }
};
