/*
 * Drives a NetworkStateNotifier by hand through fakes and checks the state it reports, the
 * refreshes it starts and the retries it plans. A test pushes a connectivity result or a stream
 * failure into the monitor; the notifier reacts, and the effects are read back from its state, the
 * recorded refresh calls and the delays kept by the manual timer. Retries run only when a test
 * fires that timer, so no test waits for real seconds. The notifier subscribes while it is being
 * constructed, so a failure meant for that first subscription must be set up before it is built.
 */
#include "service/http/network_state_notifier.h"
#include "support/await_task.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::test;
using platform::ConnectionKind;
using platform::ConnectivityResult;

namespace {
const ConnectivityResult kOffline{ConnectionKind::none};
const ConnectivityResult kWifi{ConnectionKind::wifi};
const ConnectivityResult kEthernet{ConnectionKind::ethernet};

// A notifier over fakes, as the container would build it.
struct Fixture
{
    explicit Fixture(bool loggedIn = true)
    {
        // The session id is what makes the fixture logged in. Left unset, coming back online still
        // changes the state but starts no refresh, as the "logged out" row of transitions expects.
        if (loggedIn)
            prefs.sessionId = QStringLiteral("S-1");
        container.registerRef<SessionPreferences>(prefs);
        // One recorder stands behind both refresh interfaces, so library and member calls land in
        // a single list and their relative order can be compared.
        container.registerRef<LibraryStateRefresh>(refresh);
        container.registerRef<MemberInfoRefresh>(refresh);
        auto owned = std::make_unique<ManualRetryTimer>();
        // The raw pointer is taken before the move because the notifier becomes the owner. It may
        // be used only while the notifier lives.
        timer = owned.get();
        notifier = std::make_unique<NetworkStateNotifier>(container, monitor, std::move(owned));
    }

    // Members are destroyed in reverse order, so the notifier, declared last, goes first, while
    // the container, monitor and fakes it was built with still exist. Keep it last.
    MemorySessionPreferences prefs;
    RecordingRefresh refresh;
    FakeConnectivityMonitor monitor;
    Container container;
    ManualRetryTimer *timer = nullptr;
    std::unique_ptr<NetworkStateNotifier> notifier;
};
} // namespace

class TestNetworkState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row sees files left by
    // another.
    void init() { m_appDir = std::make_unique<TempAppDir>(); }
    void cleanup() { m_appDir.reset(); }

    void connectedBeforeAnyResult()
    {
        Fixture f;
        QCOMPARE(f.notifier->state(), NetworkState::connected);
        QVERIFY(f.monitor.hasSubscriber());
        QVERIFY(f.refresh.calls.isEmpty());
    }

    void offlineMeansEveryEntryIsNone_data()
    {
        QTest::addColumn<ConnectivityResult>("result");
        QTest::addColumn<bool>("offline");
        QTest::newRow("none") << kOffline << true;
        // An empty result counts as offline: with no entry that differs from none, the rule holds
        // trivially.
        QTest::newRow("empty") << ConnectivityResult{} << true;
        QTest::newRow("none twice") << ConnectivityResult{ConnectionKind::none, ConnectionKind::none} << true;
        QTest::newRow("none and wifi") << ConnectivityResult{ConnectionKind::none, ConnectionKind::wifi} << false;
        QTest::newRow("other") << ConnectivityResult{ConnectionKind::other} << false;
    }
    void offlineMeansEveryEntryIsNone()
    {
        QFETCH(ConnectivityResult, result);
        QTEST(isOffline(result), "offline");
    }

    void transitions_data()
    {
        QTest::addColumn<NetworkState>("from");
        QTest::addColumn<ConnectivityResult>("change");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<NetworkState>("to");
        QTest::addColumn<QStringList>("refreshes");
        // The whole list is compared, so the order counts as well: both library calls come before
        // the member call.
        const QStringList all{QStringLiteral("libraryLastBookReadRead"), QStringLiteral("getLibraryInfo"),
                              QStringLiteral("getMemberInfo")};
        QTest::newRow("connected, offline")
            << NetworkState::connected << kOffline << true << NetworkState::disconnected << QStringList{};
        QTest::newRow("connected, online: no refresh")
            << NetworkState::connected << kEthernet << true << NetworkState::connected << QStringList{};
        QTest::newRow("disconnected, online: refresh")
            << NetworkState::disconnected << kWifi << true << NetworkState::connected << all;
        QTest::newRow("disconnected, offline") << NetworkState::disconnected << ConnectivityResult{} << true
                                               << NetworkState::disconnected << QStringList{};
        QTest::newRow("unavailable, online: refresh")
            << NetworkState::serviceUnavailable << kWifi << true << NetworkState::connected << all;
        QTest::newRow("unavailable, offline")
            << NetworkState::serviceUnavailable << kOffline << true << NetworkState::disconnected << QStringList{};
        QTest::newRow("logged out, online: no refresh")
            << NetworkState::disconnected << kWifi << false << NetworkState::connected << QStringList{};
    }
    void transitions()
    {
        QFETCH(NetworkState, from);
        QFETCH(ConnectivityResult, change);
        QFETCH(bool, loggedIn);
        Fixture f(loggedIn);
        // A new fixture is already connected, so only the other two starting states need a step.
        // Neither step may start a refresh, because the list checked at the end would then contain
        // it.
        if (from == NetworkState::disconnected)
            f.monitor.change(kOffline);
        if (from == NetworkState::serviceUnavailable)
            f.notifier->setServiceUnavailable();
        // Stops a row whose setup did not reach the intended state; the final check could
        // otherwise pass from the wrong start.
        QCOMPARE(f.notifier->state(), from);

        f.monitor.change(change);
        QTEST(f.notifier->state(), "to");
        QTEST(f.refresh.calls, "refreshes");
    }

    void aRepeatedResultIsDeliveredOnce()
    {
        Fixture f;
        // Going offline first matters, since a refresh runs only when the state returns to
        // connected. The first wifi result then gives the one expected call.
        f.monitor.change(kOffline);
        f.monitor.change(kWifi);
        f.monitor.change(kWifi);
        QCOMPARE(f.refresh.calls.count(QStringLiteral("getMemberInfo")), 1);
        // A second online result that differs still finds the state connected: no refresh.
        f.monitor.change(kEthernet);
        QCOMPARE(f.refresh.calls.count(QStringLiteral("getMemberInfo")), 1);
    }

    void stateChangesAreSignalledOnlyWhenTheyDiffer()
    {
        Fixture f;
        QSignalSpy spy(f.notifier.get(), &NetworkStateNotifier::stateChanged);
        // Three calls give two signals: the second one finds the state already unavailable and
        // emits nothing, then wifi brings it back to connected.
        f.notifier->setServiceUnavailable();
        f.notifier->setServiceUnavailable();
        f.monitor.change(kWifi);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).value<NetworkState>(), NetworkState::serviceUnavailable);
        QCOMPARE(spy.at(1).at(0).value<NetworkState>(), NetworkState::connected);
    }

    void initSetReportsTheCurrentResult_data()
    {
        QTest::addColumn<ConnectivityResult>("current");
        QTest::addColumn<NetworkState>("result");
        QTest::newRow("offline") << kOffline << NetworkState::disconnected;
        QTest::newRow("online") << kWifi << NetworkState::connected;
    }
    void initSetReportsTheCurrentResult()
    {
        QFETCH(ConnectivityResult, current);
        QFETCH(NetworkState, result);
        Fixture f;
        f.monitor.current = current;
        // The offline row is the telling one: the notifier starts as connected, so both the
        // returned value and the stored state have to change.
        QCOMPARE(awaitTask(f.notifier->initSet()), result);
        QCOMPARE(f.notifier->state(), result); // the listener it starts applies it too
    }

    void aFailingStreamIsRetriedThreeTimesInARow()
    {
        RecordingCrashReporter crashes;
        Fixture f;
        // Set after the fixture is built, so the first subscription succeeds and only the retries
        // fail. The break plans a retry after 2 s; the first failed retry plans 4 s, the second 6
        // s, and the third plans nothing more.
        f.monitor.subscribeFailuresLeft = 3;
        f.monitor.failStream(QStringLiteral("stream broke"));
        QCOMPARE(crashes.events.size(), 1);
        QCOMPARE(crashes.events.first().text, QStringLiteral("stream broke"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(f.timer->isActive());
            f.timer->fire();
        }
        using std::chrono::seconds;
        QCOMPARE(f.timer->delays, (QList<std::chrono::milliseconds>{seconds(2), seconds(4), seconds(6)}));
        QVERIFY(!f.timer->isActive());
        QVERIFY(!f.monitor.hasSubscriber());
        // The state stays where it was and no longer follows connectivity.
        f.monitor.change(kOffline);
        // The offline result was not applied: after the last failed retry nothing is subscribed,
        // so the state keeps its last value.
        QCOMPARE(f.notifier->state(), NetworkState::connected);
    }

    void aSuccessfulRetryStartsTheCountAgain()
    {
        Fixture f;
        f.monitor.failStream(QStringLiteral("first"));
        f.timer->fire();
        QVERIFY(f.monitor.hasSubscriber());
        // Success sets the count back to zero, which is why the next break waits 2 s again instead
        // of 4 s.
        QCOMPARE(f.notifier->retryCount(), 0);
        // Shows that the renewed subscription really delivers results, not merely that one exists.
        f.monitor.change(kOffline);
        QCOMPARE(f.notifier->state(), NetworkState::disconnected);

        f.monitor.failStream(QStringLiteral("second"));
        using std::chrono::seconds;
        QCOMPARE(f.timer->delays, (QList<std::chrono::milliseconds>{seconds(2), seconds(2)}));
    }

    void aSubscriptionThatCannotStartIsRetried()
    {
        FakeConnectivityMonitor monitor;
        // The failure has to be in place before the constructor subscribes, so this test builds
        // its own parts instead of using the fixture. The container can stay empty because no
        // refresh is reached here.
        monitor.subscribeFailuresLeft = 1;
        Container container;
        auto timer = std::make_unique<ManualRetryTimer>();
        // Taken before the move, which leaves the unique pointer null.
        ManualRetryTimer &t = *timer;
        NetworkStateNotifier notifier(container, monitor, std::move(timer));
        QVERIFY(!monitor.hasSubscriber());
        QVERIFY(t.isActive());
        t.fire();
        QVERIFY(monitor.hasSubscriber());
    }

    void disposeEndsTheSubscriptionAndThePendingRetry()
    {
        Fixture f;
        f.monitor.failStream(QStringLiteral("broken"));
        QVERIFY(f.timer->isActive());
        // A retry left pending would subscribe again once fired, bringing a disposed notifier back
        // to work, so the timer must stop too.
        f.notifier->dispose();
        QVERIFY(!f.timer->isActive());
        QVERIFY(!f.monitor.hasSubscriber());
    }

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

QTEST_GUILESS_MAIN(TestNetworkState)
#include "tst_network_state.moc"
