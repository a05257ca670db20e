#include "service/http/flavor_config.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tindral;
using namespace tindral::test;

class TestServiceHosts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_appDir = std::make_unique<TempAppDir>();
        FlavorConfig::reset();
        NetworkUtil::setDevCheck(false);
        qunsetenv(ServiceHosts::kHostsFileVariable);
    }
    void cleanup()
    {
        FlavorConfig::reset();
        NetworkUtil::setDevCheck(false);
        m_appDir.reset();
    }

    void environmentsHaveTheirOwnHosts()
    {
        const ServiceHostSet production = ServiceHosts::forEnvironment(QStringLiteral("production"));
        const ServiceHostSet stage = ServiceHosts::forEnvironment(QStringLiteral("stage"));
        const ServiceHostSet development = ServiceHosts::forEnvironment(QStringLiteral("development"));
        QVERIFY(production.apiHost != production.apisHost);
        QVERIFY(stage.apiHost != production.apiHost && development.apiHost != production.apiHost && stage.apiHost != development.apiHost);
        QCOMPARE(stage.userActApiHost, production.userActApiHost + QStringLiteral("/dev"));
        QCOMPARE(development.userActApiHost, production.userActApiHost + QStringLiteral("/dev"));
        QCOMPARE(ServiceHosts::forEnvironment(QStringLiteral("unknown")), production);
        for (const ServiceHostSet &set : {production, stage, development}) {
            for (const QString &host : {set.apiHost, set.apisHost, set.webHost, set.userActApiHost}) {
                QVERIFY(host.startsWith(QStringLiteral("https://")));
                QVERIFY(!host.endsWith(QLatin1Char('/')));
            }
        }
        QCOMPARE(ServiceHosts::probeHost(), production.apisHost);
    }

    void theHostsFileReplacesEveryEnvironment()
    {
        const QJsonObject file{
            {QStringLiteral("apiHost"), QStringLiteral("http://127.0.0.1:24001")},
            {QStringLiteral("apisHost"), QStringLiteral("http://127.0.0.1:24002/prefix/")},
            {QStringLiteral("webHost"), QStringLiteral("http://127.0.0.1:24003")},
            {QStringLiteral("userActApiHost"), QStringLiteral("http://127.0.0.1:24004/dev")},
            {QStringLiteral("installHost"), QStringLiteral("http://127.0.0.1:24005")},
        };
        const HostsFileOverride hosts(QJsonDocument(file).toJson());
        const ServiceHostSet expected{QStringLiteral("http://127.0.0.1:24001"), QStringLiteral("http://127.0.0.1:24002/prefix"),
                                      QStringLiteral("http://127.0.0.1:24003"), QStringLiteral("http://127.0.0.1:24004/dev")};
        for (const char *env : {"production", "stage", "development"})
            QCOMPARE(ServiceHosts::forEnvironment(QLatin1String(env)), expected);
        QCOMPARE(ServiceHosts::installHost(), QStringLiteral("http://127.0.0.1:24005"));
        QCOMPARE(ServiceHosts::probeHost(), QStringLiteral("http://127.0.0.1:24002/prefix"));
    }

    void aPartialOrBrokenHostsFileKeepsTheBuiltInHosts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("apiReplaced");
        QTest::newRow("only apiHost") << QJsonDocument(QJsonObject{{QStringLiteral("apiHost"), QStringLiteral("http://127.0.0.1:1")}}).toJson() << true;
        QTest::newRow("not JSON") << QByteArray("apiHost=http://127.0.0.1:1") << false;
        QTest::newRow("a list") << QJsonDocument(QJsonArray{QStringLiteral("http://127.0.0.1:1")}).toJson() << false;
        QTest::newRow("not a web URL") << QJsonDocument(QJsonObject{{QStringLiteral("apiHost"), QStringLiteral("file:///etc/passwd")}}).toJson() << false;
        QTest::newRow("not text") << QByteArray(R"({"apiHost": 24001})") << false;
    }
    void aPartialOrBrokenHostsFileKeepsTheBuiltInHosts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, apiReplaced);
        const ServiceHostSet builtIn = ServiceHosts::forEnvironment(QStringLiteral("production"));
        const QString builtInInstall = ServiceHosts::installHost();
        ConsoleCapture console;
        const HostsFileOverride hosts(content);
        const ServiceHostSet chosen = ServiceHosts::forEnvironment(QStringLiteral("production"));
        QCOMPARE(chosen.apiHost, apiReplaced ? QStringLiteral("http://127.0.0.1:1") : builtIn.apiHost);
        QCOMPARE(chosen.apisHost, builtIn.apisHost);
        QCOMPARE(ServiceHosts::installHost(), builtInInstall);
    }

    void flavorInitializeChoosesTheEnvironment_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("chosen");
        QTest::newRow("outside, stage stored") << false << "stage" << "production";
        QTest::newRow("outside, development stored") << false << "development" << "production";
        QTest::newRow("inside, nothing stored") << true << "" << "production";
        QTest::newRow("inside, production") << true << "production" << "production";
        QTest::newRow("inside, stage") << true << "stage" << "stage";
        QTest::newRow("inside, development") << true << "development" << "development";
    }
    void flavorInitializeChoosesTheEnvironment()
    {
        QFETCH(bool, internal);
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        MemorySessionPreferences prefs;
        if (!stored.isEmpty())
            prefs.env = stored;
        NetworkUtil::setDevCheck(internal);

        flavorInitialize(&prefs);
        QCOMPARE(FlavorConfig::name(), chosen);
        QCOMPARE(prefs.env, std::optional<QString>(chosen));
        const ServiceHostSet hosts = ServiceHosts::forEnvironment(chosen);
        QCOMPARE(FlavorConfig::variable(hostkeys::apiHost), hosts.apiHost);
        QCOMPARE(FlavorConfig::variable(hostkeys::apisHost), hosts.apisHost);
        QCOMPARE(FlavorConfig::variable(hostkeys::webHost), hosts.webHost);
        QCOMPARE(FlavorConfig::variable(hostkeys::userActApiHost), hosts.userActApiHost);
    }

    void anEmptyConfigurationHasNoHosts()
    {
        QCOMPARE(FlavorConfig::name(), QString());
        QVERIFY(!FlavorConfig::variable(hostkeys::apiHost));
    }

    void theProbeTellsTheInternalNetwork_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("logged");
        const QString internal = ServiceHosts::internalNetworkAddresses().first();
        QTest::newRow("internal address") << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), internal}}) << false << true << false;
        QTest::newRow("second internal address")
            << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), ServiceHosts::internalNetworkAddresses().last()}}) << false << true << false;
        QTest::newRow("outside address") << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), QStringLiteral("8.8.8.8")}}) << true << false << false;
        QTest::newRow("prefix of an address") << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), internal + QStringLiteral("0")}}) << true << false << false;
        QTest::newRow("no request_ip") << FakeReply::json(QJsonObject{{QStringLiteral("ip"), internal}}) << true << false << false;
        QTest::newRow("not an object") << FakeReply::json(QJsonArray{internal}) << true << false << false;
        QTest::newRow("server error keeps the flag") << FakeReply::json(QJsonObject{}, 500) << true << true << true;
    }
    void theProbeTellsTheInternalNetwork()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, before);
        QFETCH(bool, logged);
        RecordingCrashReporter crashes;
        ConsoleCapture console;
        FakeService service;
        const HostsFileOverride hosts(service);
        service.on(FakeHost::apis, "GET", QStringLiteral("/request-info"), reply);
        NetworkUtil::setDevCheck(before);

        awaitTask(NetworkUtil::checkNetwork());
        QTEST(NetworkUtil::isDevCheck(), "after");
        QCOMPARE(console.contains(QStringLiteral("Network check error")), logged);
        // A plain request: none of the shared client's headers.
        const RecordedRequest sent = service.lastRequest(FakeHost::apis, QStringLiteral("/request-info"));
        QCOMPARE(sent.method, QByteArray("GET"));
        QVERIFY(!sent.header("Show-Adult-Content"));
        QVERIFY(!sent.header("session-id"));
    }

    void aSilentProbeEndsByTimeOut()
    {
        ConsoleCapture console;
        FakeService service;
        const HostsFileOverride hosts(service);
        service.on(FakeHost::apis, "GET", QStringLiteral("/request-info"), FakeReply::stalled());
        NetworkUtil::setDevCheck(false);
        awaitTask(NetworkUtil::checkNetwork(std::chrono::milliseconds(200)));
        QVERIFY(!NetworkUtil::isDevCheck());
        QVERIFY(console.contains(QStringLiteral("Network check error")));
    }

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

QTEST_GUILESS_MAIN(TestServiceHosts)
#include "tst_service_hosts.moc"
