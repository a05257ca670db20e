#include "shell/startup/startup_sequence.h"
#include "support/test_env.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Records each step; the two awaited steps finish only after a real timer, so a step that ran
// before them finished would show up in the wrong place.
class RecordingSteps final : public StartupSteps
{
public:
    explicit RecordingSteps(QString failing) : m_failing(std::move(failing)) {}

    void bindUiToolkit() override { step(QStringLiteral("bindUiToolkit")); }
    void configureHttpClients() override { step(QStringLiteral("configureHttpClients")); }
    void initPreferences() override { step(QStringLiteral("initPreferences")); }
    void createUserActId() override { step(QStringLiteral("createUserActId")); }
    QCoro::Task<void> checkNetwork() override { return awaited(QStringLiteral("checkNetwork")); }
    void flavorInitialize() override { step(QStringLiteral("flavorInitialize")); }
    void initWindowManager() override { step(QStringLiteral("initWindowManager")); }
    void routeUiErrors() override { step(QStringLiteral("routeUiErrors")); }
    void recordPackageInfo() override { step(QStringLiteral("recordPackageInfo")); }
    QCoro::Task<void> startCrashReporter() override { return awaited(QStringLiteral("startCrashReporter")); }
    void runApp() override { step(QStringLiteral("runApp")); }

    QStringList recorded;

private:
    void step(const QString &name)
    {
        recorded.append(name);
        if (name == m_failing)
            throw std::runtime_error(("failed: " + name).toStdString());
    }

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

const QStringList kFullOrder{
    "bindUiToolkit", "configureHttpClients", "initPreferences", "createUserActId",
    "checkNetwork started", "checkNetwork done", "flavorInitialize", "initWindowManager", "routeUiErrors",
    "recordPackageInfo", "startCrashReporter started", "startCrashReporter done", "runApp"};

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
        QTest::newRow("preferences fail") << "initPreferences" << kFullOrder.mid(0, 3);
        QTest::newRow("probe fails") << "checkNetwork" << kFullOrder.mid(0, 6);
        QTest::newRow("window manager fails") << "initWindowManager" << kFullOrder.mid(0, 8);
        QTest::newRow("package info fails") << "recordPackageInfo" << kFullOrder.mid(0, 10);
        QTest::newRow("crash reporter fails") << "startCrashReporter" << kFullOrder.mid(0, 12);
    }
    void order()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, recorded);
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        RecordingSteps steps(failing);
        const bool running = QCoro::waitFor(initializeApp(steps));
        QCOMPARE(steps.recorded, recorded);
        QCOMPARE(running, failing.isEmpty());
        QCOMPARE(console.contains(QStringLiteral("Main app initialization error")), !failing.isEmpty());
        QCOMPARE(reporter.events.size(), failing.isEmpty() ? 0 : 1);
        if (!failing.isEmpty())
            QVERIFY(reporter.events.first().text.contains(failing));
    }
};

QTEST_GUILESS_MAIN(TestStartupOrder)
#include "tst_startup_order.moc"
