/*
 * Runs initializeApp with steps that only write down their names, and checks the order, the point
 * where a failure ends the start, and that the remote settings do not hold it up. All steps append
 * to one list, and the step named as failing throws after its entry, so the list ends at the
 * failure. The settings step waits on a manual clock, which the test must advance to let it
 * finish. Failures are also looked for in the captured console output and the recorded crash
 * reports.
 */
#include "shell/startup/startup_sequence.h"
#include "support/await_task.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Records each step; the awaited step finishes only after a real timer, so a step that ran
// before it finished would show up in the wrong place. The remote settings arrive when the test
// moves the clock on past kSettingsReply, and not before.
class RecordingSteps final : public StartupSteps
{
public:
    // Ten seconds on the manual clock only; no real time passes. The tests advance by exactly this
    // much, which is enough to release the wait.
    static constexpr std::chrono::milliseconds kSettingsReply{10000};

    // An empty name matches no step, so none fails.
    explicit RecordingSteps(QString failing)
        : m_failing(std::move(failing))
    {
    }

    void bindUiToolkit() override { step(QStringLiteral("bindUiToolkit")); }
    void configureHttpClients() override { step(QStringLiteral("configureHttpClients")); }
    void initPreferences() override { step(QStringLiteral("initPreferences")); }
    void createUserActId() override { step(QStringLiteral("createUserActId")); }
    QCoro::Task<void> checkNetwork() override { return awaited(QStringLiteral("checkNetwork")); }
    void flavorInitialize() override { step(QStringLiteral("flavorInitialize")); }
    void initWindowManager() override { step(QStringLiteral("initWindowManager")); }
    void routeUiErrors() override { step(QStringLiteral("routeUiErrors")); }
    void recordPackageInfo() override { step(QStringLiteral("recordPackageInfo")); }
    void startCrashReporter() override { step(QStringLiteral("startCrashReporter")); }
    void runApp() override { step(QStringLiteral("runApp")); }
    QCoro::Task<void> applyRemoteSettings() override
    {
        const QString name = QStringLiteral("applyRemoteSettings");
        recorded.append(name + QStringLiteral(" started"));
        // Suspends here and gives control back to initializeApp, which must go on without the
        // result.
        co_await clock.wait(kSettingsReply);
        recorded.append(name + QStringLiteral(" done"));
        // Thrown after the wait, so this failure reaches initializeApp's side when the start
        // itself is already over.
        if (name == m_failing)
            throw std::runtime_error(("failed: " + name).toStdString());
    }

    QStringList recorded;
    test::ManualClock clock;

private:
    // The name is recorded before the throw, so a failing step is still the last entry of the
    // list.
    void step(const QString &name)
    {
        recorded.append(name);
        if (name == m_failing)
            throw std::runtime_error(("failed: " + name).toStdString());
    }

    // The name is taken by value. The caller passes a temporary and returns the task, so a
    // reference would dangle once the coroutine is suspended at the timer.
    QCoro::Task<void> awaited(QString name)
    {
        recorded.append(name + QStringLiteral(" started"));
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
        recorded.append(name + QStringLiteral(" done"));
        if (name == m_failing)
            throw std::runtime_error(("failed: " + name).toStdString());
    }

    QString m_failing;
};

// The probe takes two entries, so that anything run before it finished would land between them.
// The list has 13 entries and ends with the settings only started, because the clock has not been
// moved when it is compared.
const QStringList kFullOrder{"bindUiToolkit",
                             "configureHttpClients",
                             "initPreferences",
                             "createUserActId",
                             "checkNetwork started",
                             "checkNetwork done",
                             "flavorInitialize",
                             "initWindowManager",
                             "routeUiErrors",
                             "recordPackageInfo",
                             "startCrashReporter",
                             "runApp",
                             "applyRemoteSettings started"};

} // namespace

class TestStartupOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failing step ends the start there: logged, and nothing after it runs (the app least of all).
    void order_data()
    {
        QTest::addColumn<QString>("failing"); // empty: none fails
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("all succeed") << "" << kFullOrder;
        // The cut includes the failing step: initPreferences is the third entry, so three are
        // kept.
        QTest::newRow("preferences fail") << "initPreferences" << kFullOrder.mid(0, 3);
        // The probe throws after its second entry, hence six: the four steps before it, then
        // started and done.
        QTest::newRow("probe fails") << "checkNetwork" << kFullOrder.mid(0, 6);
        QTest::newRow("window manager fails") << "initWindowManager" << kFullOrder.mid(0, 8);
        QTest::newRow("package info fails") << "recordPackageInfo" << kFullOrder.mid(0, 10);
        QTest::newRow("crash reporter fails") << "startCrashReporter" << kFullOrder.mid(0, 11);
        // Without a window the settings are not even requested, so the thirteenth entry is
        // missing.
        QTest::newRow("window fails") << "runApp" << kFullOrder.mid(0, 12);
    }
    void order()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, recorded);
        test::ConsoleCapture console;
        // Created before the start so that it receives the report, even in the row where the step
        // that starts the crash reporter is the one that fails.
        test::RecordingCrashReporter reporter;
        RecordingSteps steps(failing);
        // The exception does not leave initializeApp. It comes back as false.
        const bool running = QCoro::waitFor(initializeApp(steps));
        QCOMPARE(steps.recorded, recorded);
        QCOMPARE(running, failing.isEmpty());
        QCOMPARE(console.contains(QStringLiteral("Main app initialization error")), !failing.isEmpty());
        QCOMPARE(reporter.events.size(), failing.isEmpty() ? 0 : 1);
        // The exception text is "failed: " and the step name, so the report must carry the
        // original message.
        if (!failing.isEmpty())
            QVERIFY(reporter.events.first().text.contains(failing));
        // Lets a settings step that is still waiting run to its end while the steps object is
        // alive. After a failed start there is none waiting.
        steps.clock.advance(RecordingSteps::kSettingsReply);
    }

    // The start ends with the window up while the remote settings are still on their way; they
    // are applied whenever they come, and a failure then is logged without undoing the start.
    void remoteSettingsNeverHoldTheWindow_data()
    {
        QTest::addColumn<bool>("applyingFails");
        QTest::newRow("settings applied late") << false;
        QTest::newRow("applying them fails") << true;
    }
    void remoteSettingsNeverHoldTheWindow()
    {
        QFETCH(bool, applyingFails);
        test::ConsoleCapture console;
        RecordingSteps steps(applyingFails ? QStringLiteral("applyRemoteSettings") : QString());
        QVERIFY(test::awaitTask(initializeApp(steps)));
        QCOMPARE(steps.recorded, kFullOrder);
        // One waiter is the suspended settings step. The start has already returned true, so it
        // did not wait for it.
        QCOMPARE(steps.clock.waiting(), 1);

        steps.clock.advance(RecordingSteps::kSettingsReply);
        // Needs no event loop turn: the clock resumes the waiting coroutine inside advance().
        QCOMPARE(steps.recorded.last(), QStringLiteral("applyRemoteSettings done"));
        // A late failure gets a message of its own. The one for a failed start must not appear,
        // since the window is already up.
        QCOMPARE(console.contains(QStringLiteral("Remote settings not applied")), applyingFails);
        QVERIFY(!console.contains(QStringLiteral("Main app initialization error")));
    }
};

QTEST_GUILESS_MAIN(TestStartupOrder)
#include "tst_startup_order.moc"
