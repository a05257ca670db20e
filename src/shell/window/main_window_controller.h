#pragma once

#include "service/container/container.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWindow>

#include <functional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::shell {

// What the window manager applies to the main window once it is ready to show.
struct MainWindowOptions
{
    QSizeF size;
    QSizeF minimumSize;
    QColor background = Qt::white;
    bool skipTaskbar = false;
};

// Keeps the main window's size and position in the preferences and restores them: size from
// main_window_size (never below the minimum), position from main_window_position when it is still
// reachable on the displays. Sizes are the client area and positions the frame's top-left corner,
// both ways, so a restart reopens the window exactly where and how it was.
class MainWindowController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString breakpoint READ breakpoint NOTIFY breakpointChanged)
public:
    using DisplaysSource = std::function<QList<QRect>()>;

    MainWindowController(storage::PrefHelper &prefs, DisplaysSource displays = {}, QObject *parent = nullptr);

    // Read from the preferences when the controller is made (start-up).
    [[nodiscard]] const MainWindowOptions &options() const { return m_options; }

    // Applies the options, then `onWindowReadyToShow`, then follows the window's moves and resizes.
    void attach(QWindow *window);
    [[nodiscard]] QWindow *window() const { return m_window; }

    void onWindowReadyToShow();
    void onWindowResized();
    void onWindowMoved();

    // The layout breakpoint of the window's current width.
    [[nodiscard]] QString breakpoint() const;

    // Every attached display's geometry, as the platform reports it.
    [[nodiscard]] static QList<QRect> platformDisplays();

Q_SIGNALS:
    void breakpointChanged();

private:
    storage::PrefHelper &m_prefs;
    DisplaysSource m_displays;
    MainWindowOptions m_options;
    QPointer<QWindow> m_window;
    QString m_breakpoint;
};

} // namespace tindral::shell
