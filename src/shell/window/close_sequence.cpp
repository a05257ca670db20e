#include "shell/window/close_sequence.h"

#include "service/log/pagora_log.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <exception>

namespace tindral::shell {

CloseSequence::CloseSequence(QObject *parent)
    : QObject(parent)
{
}

CloseSequence::~CloseSequence()
{
    if (m_inStep) {
        // A step still waiting (past the cap): it and the run waiting on it end here.
        m_step.reset();
        m_run.reset();
        return;
    }
    // Otherwise the run is done, or it is what is deleting us: let it finish on its own.
    m_step.release();
    m_run.release();
}

void CloseSequence::addStep(const QString &name, Step step) { m_steps.append({name, std::move(step)}); }

void CloseSequence::watch(QWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

void CloseSequence::requestClose()
{
    if (m_window)
        m_window->close();
}

bool CloseSequence::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_done)
        return false;
    event->ignore();
    if (!m_running) {
        m_running = true;
        QTimer::singleShot(m_timeoutMillis, this, [this] {
            if (m_done)
                return;
            PagoraLog::error(QStringLiteral("Close steps did not finish in time; closing anyway"));
            finish();
        });
        m_run = OwnedTask(runSteps());
    }
    return true;
}

QCoro::Task<void> CloseSequence::runSteps()
{
    const QPointer<CloseSequence> self(this);
    const QList<std::pair<QString, Step>> steps = m_steps;
    for (const auto &[name, step] : steps) {
        try {
            m_step = OwnedTask(step());
            m_inStep = true;
            QCoro::Task<void> &running = m_step.task();
            co_await running;
        } catch (const std::exception &e) {
            PagoraLog::error(QStringLiteral("Close step failed: ") + name, {.error = QString::fromUtf8(e.what())});
        } catch (...) {
            PagoraLog::error(QStringLiteral("Close step failed: ") + name);
        }
        // A sequence that goes while a step waits destroys this frame there: it never resumes
        // without us.
        if (!self)
            co_return;
        m_inStep = false;
        if (m_done)
            co_return;
    }
    finish();
}

void CloseSequence::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_running = false;
    Q_EMIT finished();
    // From the event loop: when the steps end at once we are still inside the window's close(),
    // which ignores a nested call.
    if (m_window)
        QMetaObject::invokeMethod(m_window.data(), &QWindow::close, Qt::QueuedConnection);
}

} // namespace tindral::shell
