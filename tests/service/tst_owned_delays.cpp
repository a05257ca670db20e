// Waits on real timers that end with their owner: a frame suspended on a timer whose holder is
// gone would otherwise never be resumed nor freed.

#include "service/util/owned_delays.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct Waiter
{
    bool resumed = false;
};

QCoro::Task<void> waitOn(tindral::OwnedDelays &delays, std::chrono::milliseconds duration,
                         std::shared_ptr<Waiter> waiter)
{
    co_await delays.wait(duration);
    waiter->resumed = true;
}

} // namespace

class TestOwnedDelays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitEndsWhenItsTimeIsUp()
    {
        tindral::OwnedDelays delays;
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<void> task = waitOn(delays, 20ms, waiter);
        QVERIFY(!waiter->resumed);
        QTRY_VERIFY_WITH_TIMEOUT(waiter->resumed, 10000);
    }

    // Every wait still running resumes inside the owner's destructor, the long and the short.
    void destroyingTheOwnerEndsEveryWait()
    {
        auto delays = std::make_unique<tindral::OwnedDelays>();
        auto first = std::make_shared<Waiter>();
        auto second = std::make_shared<Waiter>();
        QCoro::Task<void> a = waitOn(*delays, 1h, first);
        QCoro::Task<void> b = waitOn(*delays, 2h, second);
        QVERIFY(!first->resumed && !second->resumed);
        delays.reset();
        QVERIFY(first->resumed);
        QVERIFY(second->resumed);
        QVERIFY(a.isReady() && b.isReady());
    }
};

QTEST_GUILESS_MAIN(TestOwnedDelays)
#include "tst_owned_delays.moc"
