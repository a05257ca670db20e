#include "service/util/owned_delays.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

namespace tindral {
namespace {

// One wait: its timer wakes it, or its owner's end does.
class OwnedWait final : public QObject
{
    Q_OBJECT
public:
    OwnedWait(std::chrono::milliseconds duration, QObject *parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &OwnedWait::wake);
        m_timer.start(duration);
    }

    // Once only: each emission queues a resumption, and a second one would reach an awaiter
    // whose frame the first has already ended.
    void wake()
    {
        if (m_woken)
            return;
        m_woken = true;
        m_timer.stop();
        Q_EMIT woken();
    }

Q_SIGNALS:
    void woken();

private:
    QTimer m_timer;
    bool m_woken = false;
};

} // namespace

OwnedDelays::~OwnedDelays()
{
    for (OwnedWait *wait : findChildren<OwnedWait *>(Qt::FindDirectChildrenOnly)) {
        wait->wake();
        // The resumption is queued on the wait; delivered now, before the wait goes.
        QCoreApplication::sendPostedEvents(wait, QEvent::MetaCall);
    }
}

QCoro::Task<void> OwnedDelays::wait(std::chrono::milliseconds duration)
{
    QPointer<OwnedWait> wait = new OwnedWait(duration, this);
    co_await qCoro(wait.data(), &OwnedWait::woken);
    // Not deleted here: this runs inside the wait's own queued call.
    if (wait)
        wait->deleteLater();
}

} // namespace tindral

#include "owned_delays.moc"
