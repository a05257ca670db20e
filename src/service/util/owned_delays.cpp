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
        connect(&m_timer, &QTimer::timeout, this, &OwnedWait::woken);
        m_timer.start(duration);
    }

Q_SIGNALS:
    void woken();

private:
    QTimer m_timer;
};

} // namespace

OwnedDelays::~OwnedDelays()
{
    for (OwnedWait *wait : findChildren<OwnedWait *>(Qt::FindDirectChildrenOnly)) {
        Q_EMIT wait->woken();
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
