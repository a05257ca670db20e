#pragma once

// What the main window's navigation rail shows, written by the login, the logout and the deep
// links, read by the rail's views.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"
#include "service/enums/shared_enums.h"

#include <QObject>

#include <memory>

namespace tindral::shell {

// `mainRailProvider`: the selected rail tab; home at start.
class MainRailState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tab READ tabIndex NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] GnbTab tab() const { return m_tab; }
    [[nodiscard]] int tabIndex() const { return int(m_tab); }
    void setTab(GnbTab tab)
    {
        if (setIfChanged(m_tab, tab))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    GnbTab m_tab = GnbTab::home;
};

// `mainRailDrawerVisibilityProvider`: whether the rail's drawer is open.
class MainRailDrawerVisibilityState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
public:
    using QObject::QObject;
    [[nodiscard]] bool visible() const { return m_visible; }
    void setVisible(bool visible)
    {
        if (setIfChanged(m_visible, visible))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_visible = false;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::MainRailState> : DefaultProvider<shell::MainRailState>
{
};
template<>
struct Provider<shell::MainRailDrawerVisibilityState> : DefaultProvider<shell::MainRailDrawerVisibilityState>
{
};
} // namespace tindral
