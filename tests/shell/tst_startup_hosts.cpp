// The real start-up against the fake service: the internal-network probe runs before the host
// choice, so its answer and the stored environment decide the hosts, the stored environment, the
// crash reporter's environment and the build string; the remote settings come from the install
// host, and the window does not wait for them.

#include "held_splash.h"
#include "platform/reporting_client.h"
#include "service/http/service_hosts.h"
#include "shell/shell_context.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/remote_settings.h"
#include "shell/startup/sentry_id.h"
#include "storage/pref_helper.h"
#include "support/local_service.h"

#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tindral;
using namespace tindral::shell;

namespace {

// The tests encrypt the listed member with this key, and the client reads the same key from the
// env text. With two different keys the identifiers would not match and the member would never be
// found in the list.
constexpr auto kCrashIdKey = "crash-id-key";

// A reporter address on the fake's API host; nothing is sent in these tests.
QByteArray envFileFor(const test::FakeService &service)
{
    // The text is built for each service because the fake's port is known only once it runs. Each
    // line is a KEY=value pair as EnvFile::parse reads it.
    return "SENTRY_DSN=http://key@127.0.0.1:" + QByteArray::number(service.port(test::FakeHost::api))
        + "/5\n"
          "SENTRY_ENCRYPTION_KEY="
        + QByteArray(kCrashIdKey) + "\n";
}

// Writes the stored state a start will find. The helper is gone when the function returns, so the
// start opens the preferences itself. A value of nullopt writes nothing, which is not the same as
// storing an empty string.
void storePreferences(const std::optional<QString> &env, const std::optional<QString> &memberSeq)
{
    storage::PrefHelper prefs;
    prefs.init();
    if (env)
        prefs.setEnv(*env);
    if (memberSeq)
        prefs.setMemberSeq(*memberSeq);
}

} // namespace

// Each test prepares the fake host and the stored preferences first, then runs a whole AppStartup
// and reads the outcome from its container. The replies and preferences must be in place before
// start(), because the probe runs during it.
class TestStartupHosts : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it creates the application object, early enough for Qt
    // Quick to pick its backend. Software rendering lets the window come up without a GPU.
    static void initMain() { qputenv("QT_QUICK_BACKEND", "software"); }

private:
    // Stand in for the arguments of main: writable, null-terminated, and alive longer than each
    // AppStartup that is given them. The name takes 7 characters and its terminator, which fills
    // the 8.
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};

private Q_SLOTS:
    // Two things decide the outcome. The probe's address says whether the network is internal, and
    // only then does a stored environment count. Outside, or with nothing stored, the choice is
    // production.
    void probeDecidesTheHostSet_data()
    {
        QTest::addColumn<int>("probeStatus");
        QTest::addColumn<QString>("requestIp");
        QTest::addColumn<QString>("storedEnv"); // empty: none stored
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("internal");
        QTest::newRow("outside, stage stored") << 200 << "198.51.100.7"
                                               << "stage"
                                               << "production" << false;
        QTest::newRow("office, stage stored") << 200 << "203.0.113.10"
                                              << "stage"
                                              << "stage" << true;
        QTest::newRow("office, development stored") << 200 << "203.0.113.11"
                                                    << "development"
                                                    << "development" << true;
        // Internal and production at once: being in the office does not by itself change the
        // hosts.
        QTest::newRow("office, nothing stored") << 200 << "203.0.113.10"
                                                << ""
                                                << "production" << true;
        // The address is an office one, but the probe answers 500 and so cannot confirm it. A
        // failed probe counts as outside, and the stored stage is dropped.
        QTest::newRow("probe fails, stage stored") << 500 << "203.0.113.10"
                                                   << "stage"
                                                   << "production" << false;
    }
    void probeDecidesTheHostSet()
    {
        QFETCH(int, probeStatus);
        QFETCH(QString, requestIp);
        QFETCH(QString, storedEnv);
        QFETCH(QString, chosen);
        QFETCH(bool, internal);
        test::LocalService local({.requestIp = requestIp});
        // Replaces the reply LocalService set up for the probe, and has to do so before the start
        // sends it.
        if (probeStatus != 200)
            local.service.on(test::FakeHost::apis, "GET", QStringLiteral("/request-info"),
                             test::FakeReply::empty(probeStatus));
        // The empty column becomes nullopt, so that row starts with no environment stored at all.
        storePreferences(storedEnv.isEmpty() ? std::nullopt : std::optional(storedEnv), std::nullopt);
        test::ConsoleCapture console;

        AppStartup startup(m_argc, m_argv, EnvFile::parse(envFileFor(local.service)));
        // waitFor turns the event loop until the start has finished, so the checks below see its
        // final state.
        QVERIFY(QCoro::waitFor(startup.start()));

        const QList<test::RecordedRequest> probes
            = local.service.requests(test::FakeHost::apis, QStringLiteral("/request-info"));
        QCOMPARE(probes.size(), 1);
        QCOMPARE(probes.first().method, QByteArray("GET"));
        // The probe is sent without any session header, although it goes to the API host.
        QVERIFY(!probes.first().header("session-id"));
        QVERIFY(!probes.first().header("Session"));
        QCOMPARE(console.contains(QStringLiteral("Network check error")), probeStatus != 200);

        const FlavorConfig &flavor = startup.container().read<FlavorConfig>();
        QCOMPARE(startup.container().read<InternalNetwork>().isDevCheck(), internal);
        QCOMPARE(flavor.name(), chosen);
        // The choice is written back. In the first row the stored stage has become production, so
        // the next start no longer finds it.
        QCOMPARE(startup.container().find<storage::PrefHelper>()->getEnv(), chosen);
        // Every host of the chosen set is the fake's, through the hosts file.
        QCOMPARE(flavor.variable(hostkeys::apisHost), local.service.baseUrl(test::FakeHost::apis));
        QCOMPARE(flavor.variable(hostkeys::webHost), local.service.baseUrl(test::FakeHost::web));

        auto *reporter = startup.container().find<platform::ReportingClient>();
        QVERIFY(reporter);
        // The reporter has to start after the host choice, or it would carry the environment that
        // was stored before.
        QCOMPARE(reporter->options().environment, chosen);
        auto *shell = startup.engine()->property(ShellContext::kEngineProperty).value<ShellContext *>();
        QVERIFY(shell);
        // On the internal network the build string begins with the version and a plus sign.
        // Elsewhere it must not.
        QCOMPARE(shell->buildString().startsWith(QStringLiteral(TINDRAL_VERSION "+")), internal);
    }

    void sampleRateFromTheInstallHostsSettings_data()
    {
        QTest::addColumn<QString>("listed"); // the member listed in mem_seq
        QTest::addColumn<double>("rate");
        // A listed member is traced at the full rate of 1.0, others at 0.1. The stored member is
        // 123 in both rows and only the list differs.
        QTest::newRow("stored member listed") << "123" << 1.0;
        QTest::newRow("another member listed") << "456" << 0.1;
    }
    void sampleRateFromTheInstallHostsSettings()
    {
        QFETCH(QString, listed);
        QFETCH(double, rate);
        test::StartupReplies replies;
        // The list holds encrypted identifiers, not plain numbers. The client can find its member
        // because the same number and key give the same identifier each time.
        replies.remoteSettings.insert(QStringLiteral("mem_seq"),
                                      QJsonArray{encryptSentryId(listed, QLatin1String(kCrashIdKey))});
        test::LocalService local(replies);
        storePreferences(std::nullopt, QStringLiteral("123"));

        AppStartup startup(m_argc, m_argv, EnvFile::parse(envFileFor(local.service)));
        QVERIFY(QCoro::waitFor(startup.start()));

        auto *reporter = startup.container().find<platform::ReportingClient>();
        QVERIFY(reporter);
        // Applied when the document arrives, after the window.
        QTRY_VERIFY_WITH_TIMEOUT(startup.container().find<RemoteSettings>()->held(), 10000);
        QCOMPARE(reporter->options().tracesSampleRate, rate);
        // The settings request carries neither the session nor the tracking id, although a member
        // is stored.
        const test::RecordedRequest fetch
            = local.service.lastRequest(test::FakeHost::install, QStringLiteral("/tindral/settings.json"));
        QCOMPARE(fetch.method, QByteArray("GET"));
        QVERIFY(!fetch.header("session-id"));
        QVERIFY(!fetch.header("Tracking-Id"));
    }

    // Preferences damaged outside the client: the start goes through every step to the window,
    // on the production hosts, with the device id kept.
    void damagedPreferencesDoNotStopTheStart_data()
    {
        QTest::addColumn<QString>("document");
        // Valid JSON of the wrong shape: an array where an object is expected. The next row has
        // the object, but with numbers and an object where text belongs.
        QTest::newRow("document not an object") << "[\"stage\"]";
        QTest::newRow("values not text") << "{\"env\": 5, \"session_id\": 7, \"user_act_id\": {}}";
    }
    void damagedPreferencesDoNotStopTheStart()
    {
        QFETCH(QString, document);
        test::LocalService local;
        {
            // The inner scope closes this helper and its database before the start opens them, so
            // the start reads the damaged document from storage and not from a live object.
            storage::PrefHelper prefs;
            prefs.init();
            prefs.setUUID(QStringLiteral("device-1"));
            // The whole document is replaced after the device id was set. That the id is still
            // there after the start shows it is not kept in this column.
            auto update = prefs.database().connection().prepare(
                QStringLiteral("UPDATE preferences_drift SET preference_json = ?1;"));
            update->bind(1, document);
            update->run();
        }

        AppStartup startup(m_argc, m_argv, EnvFile::parse(envFileFor(local.service)));
        QVERIFY(QCoro::waitFor(startup.start()));
        QVERIFY(startup.mainWindow());
        auto *prefs = startup.container().find<storage::PrefHelper>();
        // A value that is not text counts as absent: the environment 5 falls back to production,
        // and the session id 7 reads as nullopt.
        QCOMPARE(prefs->getEnv(), QStringLiteral("production"));
        QCOMPARE(prefs->getSessionId(), std::nullopt);
        QCOMPARE(prefs->getUUID(), std::optional<QString>(QStringLiteral("device-1")));
        QCOMPARE(startup.container().read<FlavorConfig>().variable(hostkeys::apisHost),
                 local.service.baseUrl(test::FakeHost::apis));
    }

    // The install host takes the settings request and never answers: the window is up and on the
    // splash well before the request could time out, and the reporter runs on the default rate.
    void windowDoesNotWaitForTheSettings()
    {
        // The prepared settings list the stored member and would raise the rate to 1.0 if they
        // were applied. That makes the 0.1 at the end proof that the start did not use them.
        test::StartupReplies replies;
        replies.remoteSettings.insert(QStringLiteral("mem_seq"),
                                      QJsonArray{encryptSentryId(QStringLiteral("123"), QLatin1String(kCrashIdKey))});
        test::LocalService local(replies);
        local.service.on(test::FakeHost::install, "GET", QStringLiteral("/tindral/settings.json"),
                         test::FakeReply::stalled());
        storePreferences(std::nullopt, QStringLiteral("123"));

        AppStartup startup(m_argc, m_argv, EnvFile::parse(envFileFor(local.service)));
        // The splash sequence waits, so the window stays on the splash this test looks at.
        test::holdSplash(startup.container());
        std::optional<bool> running;
        // The lambda is kept in a variable because its coroutine reaches the captures through the
        // lambda object, which must live until the coroutine has ended. The task is held as well,
        // while the test polls for the result with a time limit.
        const auto start = [&]() -> QCoro::Task<void> { running = co_await startup.start(); };
        const QCoro::Task<void> starting = start();
        QTRY_VERIFY_WITH_TIMEOUT(running.has_value(), 10000);
        QVERIFY(*running);
        QQuickWindow *window = startup.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(startup.container().read<RouteNotifier>().router()->location(), QStringLiteral("/splash"));

        // The request has to be out before held() is checked. Otherwise a false would only mean
        // that nobody had asked yet.
        QTRY_VERIFY(
            !local.service.requests(test::FakeHost::install, QStringLiteral("/tindral/settings.json")).isEmpty());
        QVERIFY(!startup.container().find<RemoteSettings>()->held());
        auto *reporter = startup.container().find<platform::ReportingClient>();
        QVERIFY(reporter);
        QCOMPARE(reporter->options().tracesSampleRate, 0.1);
    }
};

QTEST_MAIN(TestStartupHosts)
#include "tst_startup_hosts.moc"
