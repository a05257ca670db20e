/*
 * Opens the main window at its stored size and place and keeps both up to date afterwards.
 * attach() applies the options, shows the window and then connects its move and resize signals,
 * which fill m_pendingSize and m_pendingPosition. frameChanged() counts every such signal,
 * settle() and waited() repeat the wait until the count has stood still, and writeFrame() then
 * hands the pending values to the preferences. Closing the window or destroying the controller
 * skips the wait.
 */
#include "shell/window/main_window_controller.h"

#include "service/log/pagora_log.h"
#include "shell/window/window_geometry.h"
#include "storage/pref_helper.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace tindral::shell {
namespace {

} // namespace

// An empty `displays` falls back to platformDisplays(), so m_displays can be called unchecked. An
// empty `delay` stays empty, which settle() takes as the sign to use a timer.
MainWindowController::MainWindowController(storage::PrefHelper &prefs, DisplaysSource displays, Delay delay,
                                           QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_displays(displays ? std::move(displays) : DisplaysSource(&MainWindowController::platformDisplays))
    , m_delay(std::move(delay))
{
    // getString() throws before the preferences are initialised, so init() comes first. The size
    // is kept as stored and may be below the minimum; attach() raises only the size it opens with.
    m_options.size = parseWindowSize(m_prefs.getString(storage::prefkeys::mainWindowSize));
    m_options.minimumSize = kMinimumWindowSize;
}

MainWindowController::~MainWindowController() { writeFrame(); }

QList<QRect> MainWindowController::platformDisplays()
{
    QList<QRect> displays;
    for (const QScreen *screen : QGuiApplication::screens())
        displays.append(screen->geometry());
    return displays;
}

void MainWindowController::attach(QWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // The window manager's start: normal title bar, out of full screen and maximised, then the options.
    window->setFlag(Qt::FramelessWindowHint, false);
    window->setWindowState(Qt::WindowNoState);
    const QSizeF opening = openingWindowSize(m_options.size);
    window->setMinimumSize(QSize(int(m_options.minimumSize.width()), int(m_options.minimumSize.height())));
    window->resize(int(std::lround(opening.width())), int(std::lround(opening.height())));
    onWindowReadyToShow();
    // Connected last, so signals emitted during the calls above do not count as changes to store.
    connect(window, &QWindow::widthChanged, this, &MainWindowController::onWindowResized);
    connect(window, &QWindow::heightChanged, this, &MainWindowController::onWindowResized);
    connect(window, &QWindow::xChanged, this, &MainWindowController::onWindowMoved);
    connect(window, &QWindow::yChanged, this, &MainWindowController::onWindowMoved);
    // Set here because the width signal was not yet connected when the opening size was applied.
    m_breakpoint = breakpointName(window->width());
    Q_EMIT breakpointChanged();
}

void MainWindowController::onWindowReadyToShow()
{
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    m_window->show();
    const std::optional<QPointF> stored = parseWindowPosition(m_prefs.getMainWindowPosition());
    if (stored) {
        // A display may have gone since the position was stored, so it is tested against the
        // present ones. Both this and onWindowMoved() use the frame position; mixing in the client
        // position would shift the window by its title bar at each start.
        if (isReachableOnDisplays(*stored, m_window->frameGeometry().size(), m_displays()))
            m_window->setFramePosition(QPoint(int(std::lround(stored->x())), int(std::lround(stored->y()))));
        else
            PagoraLog::debug(QStringLiteral("stored window position is off the displays; left to the window manager"));
    }
    m_window->requestActivate();
}

// A resize of both sides arrives as two signals. Each call reads the whole size, so the last one
// leaves m_pendingSize complete.
void MainWindowController::onWindowResized()
{
    if (!m_window)
        return;
    const QSize size = m_window->size();
    PagoraLog::debug(QStringLiteral("window size %1 x %2").arg(size.width()).arg(size.height()));
    m_pendingSize = size;
    frameChanged();
    const QString breakpoint = breakpointName(size.width());
    if (breakpoint != m_breakpoint) {
        m_breakpoint = breakpoint;
        Q_EMIT breakpointChanged();
    }
}

void MainWindowController::onWindowMoved()
{
    if (!m_window)
        return;
    const QPoint position = m_window->framePosition();
    PagoraLog::debug(QStringLiteral("window position %1, %2").arg(position.x()).arg(position.y()));
    // Where the frame comes to rest is what counts: one that ends off the displays keeps the last
    // good position, even when it passed over good ones on the way.
    if (isReachableOnDisplays(position, m_window->frameGeometry().size(), m_displays()))
        m_pendingPosition = position;
    else
        m_pendingPosition.reset();
    // A position off the displays counts as a change too, so a pending size also waits until the
    // frame rests.
    frameChanged();
}

bool MainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        writeFrame();
    // False lets the window go on to handle the close itself.
    return false;
}

void MainWindowController::frameChanged()
{
    ++m_changes;
    if (!m_settling)
        settle();
}

void MainWindowController::settle()
{
    // One wait at a time; a change during it only asks for another round.
    m_settling = true;
    m_seenChanges = m_changes;
    if (m_delay) {
        waitInjected();
        return;
    }
    // A timer we own, not a coroutine frame: a wait still running when we go goes with us.
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        connect(m_settleTimer, &QTimer::timeout, this, &MainWindowController::waited);
    }
    m_settleTimer->start(kSettleDelay);
}

QCoro::Task<void> MainWindowController::waitInjected()
{
    // The controller may be destroyed during the wait, so after co_await it is reached only
    // through this pointer.
    const QPointer<MainWindowController> self(this);
    QCoro::Task<void> waiting = m_delay(kSettleDelay);
    co_await waiting;
    if (self)
        self->waited();
}

// A change at 0 ms starts a wait with m_seenChanges 1; another at 200 ms makes m_changes 2. At 300
// ms the two differ and a second wait starts, so the write comes at 600 ms if nothing else moves.
void MainWindowController::waited()
{
    if (m_seenChanges != m_changes) {
        settle();
        return;
    }
    m_settling = false;
    writeFrame();
}

void MainWindowController::writeFrame()
{
    // Taking the value out also clears it, so the destructor does not repeat what a close already
    // wrote.
    if (const std::optional<QSize> size = std::exchange(m_pendingSize, std::nullopt))
        m_prefs.setMainWindowSize(size->width(), size->height());
    if (const std::optional<QPoint> position = std::exchange(m_pendingPosition, std::nullopt))
        m_prefs.setMainWindowPosition(position->x(), position->y());
}

QString MainWindowController::breakpoint() const
{
    // Until a window is attached there is no width to measure, and the stored one answers.
    return m_breakpoint.isEmpty() ? breakpointName(m_options.size.width()) : m_breakpoint;
}

} // namespace tindral::shell
