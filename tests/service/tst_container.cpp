/*
 * Checks a container that builds objects on first read, keeps one per type and destroys them in
 * reverse order of creation. The fakes log their destruction to g_events and the Clock provider
 * logs its creation, so a test compares that list with the order it expects. The list outlives a
 * test, so each test clears it first.
 */
#include "service/container/container.h"

#include <QStringList>
#include <QTest>

using namespace tindral;

namespace {
QStringList g_events;

struct Clock
{
    ~Clock() { g_events << QStringLiteral("~Clock"); }
};

// Uses the clock while it goes, so it must be destroyed first.
struct Scheduler
{
    explicit Scheduler(Clock &c)
        : clock(c)
    {
    }
    ~Scheduler() { g_events << QStringLiteral("~Scheduler"); }
    Clock &clock;
};

struct Greeter
{
    virtual ~Greeter() = default;
    virtual QString greet() = 0;
};
struct FakeGreeter final : Greeter
{
    explicit FakeGreeter(QString name)
        : name(std::move(name))
    {
    }
    ~FakeGreeter() override { g_events << QStringLiteral("~") + name; }
    QString greet() override { return name; }
    QString name;
};
} // namespace

template<>
struct tindral::Provider<Clock>
{
    static std::unique_ptr<Clock> create(Container &)
    {
        g_events << QStringLiteral("Clock");
        return std::make_unique<Clock>();
    }
};

template<>
struct tindral::Provider<Scheduler>
{
    // Reading the clock here creates it before the scheduler exists, which is what makes the
    // scheduler go first at teardown.
    static std::unique_ptr<Scheduler> create(Container &c) { return std::make_unique<Scheduler>(c.read<Clock>()); }
};

class TestContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsLazilyOnceAndDestroysInReverse()
    {
        g_events.clear();
        {
            Container container;
            // find only looks up: a type not read yet gives null and is not created.
            QVERIFY(!container.find<Clock>());
            Scheduler &scheduler = container.read<Scheduler>();
            QCOMPARE(&container.read<Scheduler>(), &scheduler);
            QCOMPARE(&scheduler.clock, &container.read<Clock>());
            // The clock was read through the scheduler and directly, yet one entry shows it was
            // created once.
            QCOMPARE(g_events, QStringList{QStringLiteral("Clock")});
        }
        QCOMPARE(g_events,
                 (QStringList{QStringLiteral("Clock"), QStringLiteral("~Scheduler"), QStringLiteral("~Clock")}));
    }

    // A registered reference is handed out as is and left to its owner; a put instance belongs
    // to the container and goes with it.
    void interfacesAreRegisteredNotCreated()
    {
        g_events.clear();
        FakeGreeter owned(QStringLiteral("owned"));
        {
            Container container;
            QCOMPARE(container.find<Greeter>(), nullptr);
            container.registerRef<Greeter>(owned);
            QCOMPARE(container.find<Greeter>(), static_cast<Greeter *>(&owned));

            Container other;
            auto put = std::make_unique<FakeGreeter>(QStringLiteral("put"));
            Greeter *const raw = put.get();
            QCOMPARE(&other.put<Greeter>(std::move(put)), raw);
            QCOMPARE(other.find<Greeter>(), raw);
            QVERIFY(g_events.isEmpty());
        }
        // owned lives outside the block, so its "~owned" is logged only after this comparison.
        QCOMPARE(g_events, QStringList{QStringLiteral("~put")});
    }
};

QTEST_GUILESS_MAIN(TestContainer)
#include "tst_container.moc"
