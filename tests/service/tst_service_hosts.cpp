/*
 * Checks how base URLs are chosen and how the internal network is recognised. Hosts come from
 * built-in sets per environment, a hosts file can replace them, and flavorInitialize copies the
 * chosen set into FlavorConfig. The environment depends on the stored preference and on the
 * InternalNetwork flag, which the probe sets from the address the service reports. Tests that need
 * a hosts file put it in place before the first lookup or request they want it to affect.
 */
#include "service/container/container.h"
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
#include <QTest>

using namespace tindral;
using namespace tindral::test;

class TestServiceHosts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, and for data-driven ones around
    // each row, so no row sees the app directory of the one before.
    void init()
    {
        m_appDir = std::make_unique<TempAppDir>();
        // A hosts file named in the shell that starts the tests would otherwise replace the
        // built-in hosts and upset the comparisons against them.
        qunsetenv(ServiceHosts::kHostsFileVariable);
    }
    void cleanup() { m_appDir.reset(); }

    void environmentsHaveTheirOwnHosts()
    {
        const ServiceHostSet production = ServiceHosts::forEnvironment(QStringLiteral("production"));
        const ServiceHostSet stage = ServiceHosts::forEnvironment(QStringLiteral("stage"));
        const ServiceHostSet development = ServiceHosts::forEnvironment(QStringLiteral("development"));
        QVERIFY(production.apiHost != production.apisHost);
        QVERIFY(stage.apiHost != production.apiHost && development.apiHost != production.apiHost
                && stage.apiHost != development.apiHost);
        // Stage and development share one user action host, which is the production one with
        // "/dev" appended.
        QCOMPARE(stage.userActApiHost, production.userActApiHost + QStringLiteral("/dev"));
        QCOMPARE(development.userActApiHost, production.userActApiHost + QStringLiteral("/dev"));
        // A name that is not known gives the production set, not an empty one.
        QCOMPARE(ServiceHosts::forEnvironment(QStringLiteral("unknown")), production);
        for (const ServiceHostSet &set : {production, stage, development}) {
            for (const QString &host : {set.apiHost, set.apisHost, set.webHost, set.userActApiHost}) {
                // Request paths begin with a slash, as in "/request-info", so a host that ended in
                // one would give a double slash when the two are joined.
                QVERIFY(host.startsWith(QStringLiteral("https://")));
                QVERIFY(!host.endsWith(QLatin1Char('/')));
            }
        }
        // The probe host takes no environment; without a hosts file it is the production apis
        // host.
        QCOMPARE(ServiceHosts::probeHost(), production.apisHost);
    }

    void theHostsFileReplacesEveryEnvironment()
    {
        // Each key has its own port, so a value read from the wrong key shows up as a wrong
        // number. Two of the hosts end in a slash to show that it is removed.
        const QJsonObject file{
            {QStringLiteral("apiHost"), QStringLiteral("http://127.0.0.1:24001")},
            {QStringLiteral("apisHost"), QStringLiteral("http://127.0.0.1:24002/prefix/")},
            {QStringLiteral("webHost"), QStringLiteral("http://127.0.0.1:24003")},
            {QStringLiteral("userActApiHost"), QStringLiteral("http://127.0.0.1:24004/dev")},
            {QStringLiteral("installHost"), QStringLiteral("http://127.0.0.1:24005")},
            {QStringLiteral("fontHost"), QStringLiteral("http://127.0.0.1:24006/")},
        };
        const HostsFileOverride hosts(QJsonDocument(file).toJson());
        const ServiceHostSet expected{
            QStringLiteral("http://127.0.0.1:24001"), QStringLiteral("http://127.0.0.1:24002/prefix"),
            QStringLiteral("http://127.0.0.1:24003"), QStringLiteral("http://127.0.0.1:24004/dev")};
        // The file has no level for environments, so one set answers for all three. The user
        // action host is used as written, with no further "/dev" added for stage or development.
        for (const char *env : {"production", "stage", "development"})
            QCOMPARE(ServiceHosts::forEnvironment(QLatin1String(env)), expected);
        QCOMPARE(ServiceHosts::installHost(), QStringLiteral("http://127.0.0.1:24005"));
        QCOMPARE(ServiceHosts::fontHost(), QStringLiteral("http://127.0.0.1:24006"));
        QCOMPARE(ServiceHosts::probeHost(), QStringLiteral("http://127.0.0.1:24002/prefix"));
    }

    void aPartialOrBrokenHostsFileKeepsTheBuiltInHosts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("apiReplaced");
        QTest::addColumn<QString>("logged"); // "-": no hosts-file line; empty: not checked
        QTest::newRow("only apiHost")
            << QJsonDocument(QJsonObject{{QStringLiteral("apiHost"), QStringLiteral("http://127.0.0.1:1")}}).toJson()
            << true << "-";
        // Text that does not parse and valid JSON of another shape, such as the list in the next
        // row, are reported with the same words.
        QTest::newRow("not JSON") << QByteArray("apiHost=http://127.0.0.1:1") << false << "is not a JSON object";
        QTest::newRow("a list") << QJsonDocument(QJsonArray{QStringLiteral("http://127.0.0.1:1")}).toJson() << false
                                << "is not a JSON object";
        // Only http and https are accepted as base URLs; a value with another scheme is logged and
        // ignored, and the built-in host stays.
        QTest::newRow("not a web URL")
            << QJsonDocument(QJsonObject{{QStringLiteral("apiHost"), QStringLiteral("file:///etc/passwd")}}).toJson()
            << false << "Hosts file: apiHost is not an http(s) base URL, ignored";
        QTest::newRow("not text") << QByteArray(R"({"apiHost": 24001})") << false << QString();
    }
    void aPartialOrBrokenHostsFileKeepsTheBuiltInHosts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, apiReplaced);
        QFETCH(QString, logged);
        // Read before the override is created, since later lookups would already reflect the file
        // and there would be nothing to compare with.
        const ServiceHostSet builtIn = ServiceHosts::forEnvironment(QStringLiteral("production"));
        const QString builtInInstall = ServiceHosts::installHost();
        const QString builtInFont = ServiceHosts::fontHost();
        // Capturing starts before the hosts file is in place, so a message is caught whether it is
        // logged at set-up or at the first lookup.
        ConsoleCapture console;
        const HostsFileOverride hosts(content);
        const ServiceHostSet chosen = ServiceHosts::forEnvironment(QStringLiteral("production"));
        QCOMPARE(chosen.apiHost, apiReplaced ? QStringLiteral("http://127.0.0.1:1") : builtIn.apiHost);
        QCOMPARE(chosen.apisHost, builtIn.apisHost);
        QCOMPARE(chosen.webHost, builtIn.webHost);
        QCOMPARE(chosen.userActApiHost, builtIn.userActApiHost);
        QCOMPARE(ServiceHosts::installHost(), builtInInstall);
        QCOMPARE(ServiceHosts::fontHost(), builtInFont);
        if (logged == QLatin1String("-"))
            QVERIFY2(!console.contains(QStringLiteral("Hosts file")), qPrintable(console.lines().join(u'\n')));
        else if (!logged.isEmpty())
            QVERIFY2(console.contains(logged), qPrintable(console.lines().join(u'\n')));
    }

    void flavorInitializeChoosesTheEnvironment_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("chosen");
        // Outside the internal network the stored choice does not count and production is used;
        // inside it the stored environment is taken.
        QTest::newRow("outside, stage stored") << false << "stage"
                                               << "production";
        QTest::newRow("outside, development stored") << false << "development"
                                                     << "production";
        QTest::newRow("inside, nothing stored") << true << ""
                                                << "production";
        QTest::newRow("inside, production") << true << "production"
                                            << "production";
        QTest::newRow("inside, stage") << true << "stage"
                                       << "stage";
        QTest::newRow("inside, development") << true << "development"
                                             << "development";
    }
    void flavorInitializeChoosesTheEnvironment()
    {
        QFETCH(bool, internal);
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        MemorySessionPreferences prefs;
        // With nothing to store, the preference is left unset instead of being given an empty
        // text, so the row covers a first start.
        if (!stored.isEmpty())
            prefs.env = stored;
        Container container;
        FlavorConfig &config = container.read<FlavorConfig>();
        // The flag has to be set before flavorInitialize, which decides by it whether the stored
        // environment counts. The test relies on both reads of the container giving the same
        // InternalNetwork.
        container.read<InternalNetwork>().setDevCheck(internal);

        flavorInitialize(config, container.read<InternalNetwork>(), &prefs);
        QCOMPARE(config.name(), chosen);
        // The choice is also written back: an outside start with "stage" stored leaves
        // "production" in the preferences, so a later inside start would no longer find "stage".
        QCOMPARE(prefs.env, std::optional<QString>(chosen));
        const ServiceHostSet hosts = ServiceHosts::forEnvironment(chosen);
        QCOMPARE(config.variable(hostkeys::apiHost), hosts.apiHost);
        QCOMPARE(config.variable(hostkeys::apisHost), hosts.apisHost);
        QCOMPARE(config.variable(hostkeys::webHost), hosts.webHost);
        QCOMPARE(config.variable(hostkeys::userActApiHost), hosts.userActApiHost);
    }

    // The picture for a book without a cover comes from the hosts file's image host like every
    // other host, in every environment, through the one "noThumbnailUrl" setting.
    void theNoThumbnailPictureFollowsTheImageHost_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no hosts file
        QTest::addColumn<QString>("expected");
        const QString builtIn = QStringLiteral("https://image.pagora.example/images/common/no_thumbnail.png");
        // The slash at the end of the image host is removed before the fixed path is added, which
        // gives ".../img/images/common/no_thumbnail.png" with no double slash.
        QTest::newRow("image host in the file")
            << QJsonDocument(QJsonObject{{QStringLiteral("imageHost"), QStringLiteral("http://127.0.0.1:24007/img/")}})
                   .toJson()
            << "http://127.0.0.1:24007/img/images/common/no_thumbnail.png";
        QTest::newRow("file without it")
            << QJsonDocument(QJsonObject{{QStringLiteral("apiHost"), QStringLiteral("http://127.0.0.1:1")}}).toJson()
            << builtIn;
        QTest::newRow("no file") << QByteArray() << builtIn;
    }
    void theNoThumbnailPictureFollowsTheImageHost()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // An optional lets the "no file" row create no override at all, while in the other rows
        // the file stays in place until the end of the test.
        std::optional<HostsFileOverride> hosts;
        if (!content.isEmpty())
            hosts.emplace(content);
        QCOMPARE(ServiceHosts::noThumbnailUrl(), expected);
        QCOMPARE(FlavorConfig().noThumbnailUrl(), expected); // read before start-up writes it
        for (const char *env : {"production", "stage", "development"}) {
            // Preferences and container are new for each environment, because flavorInitialize
            // writes to both and a value from the previous pass could hide a missing one.
            MemorySessionPreferences prefs;
            prefs.env = QLatin1String(env);
            Container container;
            FlavorConfig &config = container.read<FlavorConfig>();
            // Without this flag stage and development would be turned into production, and the
            // name check below would fail.
            container.read<InternalNetwork>().setDevCheck(true);
            flavorInitialize(config, container.read<InternalNetwork>(), &prefs);
            QCOMPARE(config.name(), QLatin1String(env));
            QCOMPARE(config.variable(QStringLiteral("noThumbnailUrl")), std::optional<QString>(expected));
            QCOMPARE(config.noThumbnailUrl(), expected);
        }
    }

    void aNewContainerHasNoHostsAndNoInternalNetwork()
    {
        Container container;
        // Until flavorInitialize has run there is no default environment: the name is empty and a
        // host variable gives nothing, not the production host.
        QCOMPARE(container.read<FlavorConfig>().name(), QString());
        QVERIFY(!container.read<FlavorConfig>().variable(hostkeys::apiHost));
        QVERIFY(!container.read<InternalNetwork>().isDevCheck());
    }

    void theProbeTellsTheInternalNetwork_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("logged");
        // Rows whose reply can be judged start with the opposite of the flag they expect, so a
        // probe that changed nothing would fail them.
        const QString internal = ServiceHosts::internalNetworkAddresses().first();
        QTest::newRow("internal address")
            << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), internal}}) << false << true << false;
        QTest::newRow("second internal address") << FakeReply::json(
            QJsonObject{{QStringLiteral("request_ip"), ServiceHosts::internalNetworkAddresses().last()}})
                                                 << false << true << false;
        QTest::newRow("outside address") << FakeReply::json(
            QJsonObject{{QStringLiteral("request_ip"), QStringLiteral("8.8.8.8")}})
                                         << true << false << false;
        // Adding "0" to an internal address gives a text that begins with it, so a comparison by
        // prefix would wrongly match; the whole address has to be equal.
        QTest::newRow("prefix of an address")
            << FakeReply::json(QJsonObject{{QStringLiteral("request_ip"), internal + QStringLiteral("0")}}) << true
            << false << false;
        // An answer that arrives but lacks request_ip, or is not an object, counts as outside and
        // logs nothing. That differs from a failed request, which keeps the flag and logs an
        // error.
        QTest::newRow("no request_ip") << FakeReply::json(QJsonObject{{QStringLiteral("ip"), internal}}) << true
                                       << false << false;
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
        // Sends the probe to the fake service instead of the built-in apis host, so it must exist
        // before checkNetwork starts.
        const HostsFileOverride hosts(service);
        service.on(FakeHost::apis, "GET", QStringLiteral("/request-info"), reply);
        InternalNetwork network;
        network.setDevCheck(before);

        awaitTask(NetworkUtil::checkNetwork(network));
        QTEST(network.isDevCheck(), "after");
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
        // A probe that fails leaves the flag as it was.
        InternalNetwork network;
        // A new InternalNetwork starts with the flag off, so it is switched on to tell "left as it
        // was" from "reset".
        network.setDevCheck(true);
        // The short limit of 200 ms replaces the default one, so that the stalled reply does not
        // hold up the test run.
        awaitTask(NetworkUtil::checkNetwork(network, std::chrono::milliseconds(200)));
        QVERIFY(network.isDevCheck());
        QVERIFY(console.contains(QStringLiteral("Network check error")));
        // One recorded request means that the probe is not repeated after its time-out.
        QCOMPARE(service.requests(FakeHost::apis, QStringLiteral("/request-info")).size(), 1);
    }

private:
    // Held by pointer because one test object serves all rows, while the directory is made and
    // removed for each of them.
    std::unique_ptr<TempAppDir> m_appDir;
};

QTEST_GUILESS_MAIN(TestServiceHosts)
#include "tst_service_hosts.moc"
