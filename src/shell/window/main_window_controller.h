#pragma once

#include "service/container/container.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace tindral::storage {
class PrefHelper;
}

class QTimer;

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
// A drag or a resize moves the frame many times a second and every preference write is a committed
// transaction, so the frame is written once it has stayed put for kSettleDelay, and at once when
// the window closes or the controller goes. A position off the displays is not written; the last
// good one stays.
class MainWindowController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString breakpoint READ breakpoint NOTIFY breakpointChanged)
public:
    using DisplaysSource = std::function<QList<QRect>()>;
    // Waits the given time; tests pass a manual clock.
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds kSettleDelay{300};

    // `prefs` outlives the controller. Without a delay, a timer waits.
    MainWindowController(storage::PrefHelper &prefs, DisplaysSource displays = {}, Delay delay = {},
                         QObject *parent = nullptr);
    ~MainWindowController() override;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameChanged();
    void settle();
    QCoro::Task<void> waitInjected();
    void waited();
    // Writes what changed since the last write.
    void writeFrame();

    storage::PrefHelper &m_prefs;
    DisplaysSource m_displays;
    Delay m_delay;
    MainWindowOptions m_options;
    QPointer<QWindow> m_window;
    QString m_breakpoint;

    std::optional<QSize> m_pendingSize;
    std::optional<QPoint> m_pendingPosition;
    std::uint64_t m_changes = 0;
    std::uint64_t m_seenChanges = 0;
    bool m_settling = false;
    QTimer *m_settleTimer = nullptr;
};

} // namespace tindral::shell
