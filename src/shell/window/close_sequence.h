#pragma once

#include "service/container/container.h"
#include "shell/window/owned_task.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWindow;

namespace tindral::shell {

// The main window's close path. A close request (the window's close button, the quit hot key, the
// desktop's quit) first runs every registered step in order (viewer close, pushes, the session log),
// each awaited and each allowed to fail, then closes the window for real, which ends the process.
// The steps together get at most kTimeoutMillis, so quitting never hangs. A step still running
// past that is left behind until the sequence goes, and destroyed with it where it waits (see
// OwnedTask): a step keeps what it waits on (a timer, a reply) in its own frame. Termination
// signals come here too (QuitSignals); a request while the path runs starts nothing new.
class CloseSequence final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMillis = 10000;
    using Step = std::function<QCoro::Task<void>()>;

    explicit CloseSequence(QObject *parent = nullptr);
    ~CloseSequence() override;

    void addStep(const QString &name, Step step);
    void setTimeout(int millis) { m_timeoutMillis = millis; }
    [[nodiscard]] int timeoutMillis() const { return m_timeoutMillis; }
    // Catches the window's close requests from now on.
    void watch(QWindow *window);
    // Starts the close path of the watched window (what the quit hot key calls).
    void requestClose();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool isDone() const { return m_done; }

Q_SIGNALS:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runSteps();
    void finish();

    QList<std::pair<QString, Step>> m_steps;
    QPointer<QWindow> m_window;
    int m_timeoutMillis = kTimeoutMillis;
    bool m_running = false;
    bool m_done = false;
    // The run of the steps and the step it waits on; m_inStep while it waits there.
    OwnedTask m_run;
    OwnedTask m_step;
    bool m_inStep = false;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::CloseSequence> : DefaultProvider<shell::CloseSequence>
{
};
} // namespace tindral
