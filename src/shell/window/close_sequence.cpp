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

void CloseSequence::addStep(const QString &name, Step step)
{
    m_steps.append({name, std::move(step)});
}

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
        runSteps();
    }
    return true;
}

QCoro::Task<void> CloseSequence::runSteps()
{
    const QPointer<CloseSequence> self(this);
    const QList<std::pair<QString, Step>> steps = m_steps;
    for (const auto &[name, step] : steps) {
        try {
            co_await step();
        } catch (const std::exception &e) {
            PagoraLog::error(QStringLiteral("Close step failed: ") + name, {.error = QString::fromUtf8(e.what())});
        } catch (...) {
            PagoraLog::error(QStringLiteral("Close step failed: ") + name);
        }
        if (!self || self->m_done)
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
    if (m_window)
        m_window->close();
}

} // namespace tindral::shell
