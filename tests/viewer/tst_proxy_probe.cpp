// The system proxy probe: the remote switch, the reading of the setting (environment and desktop
// settings, both injected), the state the shared client follows, and the direct test GET.

#include "platform/system_proxy.h"
#include "service/rest/log_repository.h"
#include "shell/startup/remote_settings.h"
#include "support/await_task.h"
#include "support/fake_viewer_reports.h"
#include "support/http_harness.h"
#include "support/loopback_proxy.h"
#include "viewer/reports/proxy_server_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkProxy>
#include <QTest>

#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

using Env = QMap<QString, QString>;

// Sources that count how often they are read.
struct FakeSources
{
    Env env;
    QList<QNetworkProxy> system;
    std::shared_ptr<int> reads = std::make_shared<int>(0);

    [[nodiscard]] platform::SystemProxySources sources() const
    {
        return {[env = env, reads = reads](const char *name) {
                    ++*reads;
                    return env.value(QString::fromLatin1(name));
                },
                [system = system, reads = reads](const QUrl &) {
                    ++*reads;
                    return system;
                }};
    }
};

struct Fixture
{
    HttpHarness h;
    std::unique_ptr<ProxyServerNotifier> probe;

    // `settings` is the remote settings document; none: the install host has none.
    Fixture(const std::optional<QJsonObject> &settings, const FakeSources &sources)
    {
        h.prefs.sessionId = QStringLiteral("S-1");
        answerViewerReports(h.service, FakeViewerReports{.answerWebHome = true});
        if (settings)
            h.service.on(FakeHost::install, "GET", QString::fromLatin1(shell::RemoteSettings::kPath),
                         FakeReply::json(*settings));
        h.container.put(std::make_unique<shell::RemoteSettings>(
            shell::RemoteSettings::httpFetch([this] { return h.service.baseUrl(FakeHost::install); })));
        probe = std::make_unique<ProxyServerNotifier>(h.container, sources.sources());
    }

    [[nodiscard]] std::optional<QString> initialize() { return awaitTask(probe->initialize()); }
};

QJsonObject proxySetting(bool on) { return {{QStringLiteral("proxy"), on}}; }

// The progress lines of the probe, in order.
QStringList progressLines(const ConsoleCapture &console)
{
    QStringList lines;
    for (const QString &line : console.lines()) {
        const qsizetype at = line.indexOf(QStringLiteral("\n proxyProvider"));
        if (at >= 0)
            lines << line.mid(at);
    }
    return lines;
}

} // namespace

class tst_proxy_probe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchedOffByTheRemoteSettings_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("settings");
        QTest::newRow("false") << std::optional<QJsonObject>(proxySetting(false));
        QTest::newRow("absent") << std::optional<QJsonObject>(QJsonObject{{QStringLiteral("mem_seq"), 1}});
        QTest::newRow("text true") << std::optional<QJsonObject>(
            QJsonObject{{QStringLiteral("proxy"), QStringLiteral("true")}});
        QTest::newRow("no document") << std::optional<QJsonObject>();
    }

    void switchedOffByTheRemoteSettings()
    {
        QFETCH(std::optional<QJsonObject>, settings);
        FakeSources sources;
        sources.env.insert(QStringLiteral("http_proxy"), QStringLiteral("127.0.0.1:3128"));
        Fixture f(settings, sources);
        ConsoleCapture console;
        QCOMPARE(f.initialize(), std::optional<QString>());
        QCOMPARE(progressLines(console),
                 (QStringList{QStringLiteral("\n proxyProvider[1] initialize start."),
                              QStringLiteral("\n proxyProvider[2] _checkProxyEnabled start."),
                              QStringLiteral("\n proxyProvider[2] settings proxy false."),
                              QStringLiteral("\n proxyProvider[3] isProxyEnabled false.")}));
        QCOMPARE(*sources.reads, 0);
        QVERIFY(!f.probe->state());
        QVERIFY(f.h.service.requests(FakeHost::web, QStringLiteral("/")).isEmpty());
    }

    void environmentProxyIsSetBeforeTheTestAndFollowed()
    {
        LoopbackProxy proxy;
        FakeSources sources;
        sources.env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://") + proxy.value());
        Fixture f(proxySetting(true), sources);

        // When the state changes, the test GET has not been sent yet.
        qsizetype testsBeforeState = -1;
        QObject::connect(&f.h.container.read<ProxyServerState>(), &ProxyServerState::changed,
                         [&] { testsBeforeState = f.h.service.requests(FakeHost::web, QStringLiteral("/")).size(); });
        ConsoleCapture console;
        QCOMPARE(f.initialize(), proxy.value());
        QCOMPARE(testsBeforeState, 0);
        QCOMPARE(f.probe->state(), proxy.value());
        QVERIFY(console.contains(QStringLiteral("\n proxyProvider[3] Proxy is enabled!")));

        // The test goes straight to the web host and names the proxy in a header.
        const RecordedRequest test = f.h.service.lastRequest(FakeHost::web, QStringLiteral("/"));
        QCOMPARE(test.method, QByteArray("GET"));
        QCOMPARE(test.header("PROXY"), proxy.value().toUtf8());
        QVERIFY(!test.header("session-id"));
        QVERIFY(proxy.targets().isEmpty());

        // REST calls now go through the proxy.
        awaitTask(logRepositoryProvider(f.h.container).postCrashLog(QStringLiteral("{}")));
        QCOMPARE(proxy.targets().size(), 1);
        QVERIFY(
            proxy.targets().first().startsWith(f.h.service.baseUrl(FakeHost::api) + QStringLiteral("/v2/log/crash")));
    }

    void failedTestKeepsTheState_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("204") << 204;
        QTest::newRow("404") << 404;
    }

    void failedTestKeepsTheState()
    {
        QFETCH(int, status);
        FakeSources sources;
        sources.env.insert(QStringLiteral("HTTPS_PROXY"), QStringLiteral("proxy.example.test:8080"));
        Fixture f(proxySetting(true), sources);
        f.h.service.on(FakeHost::web, "GET", QStringLiteral("/"), FakeReply::empty(status));
        QCOMPARE(f.initialize(), std::optional<QString>());
        QCOMPARE(f.probe->state(), QStringLiteral("proxy.example.test:8080"));
        // No retry: one test GET.
        QCOMPARE(f.h.service.requests(FakeHost::web, QStringLiteral("/")).size(), 1);
    }

    void proxyCredentialsStayOut()
    {
        LoopbackProxy proxy;
        FakeSources sources;
        sources.env.insert(QStringLiteral("http_proxy"),
                           QStringLiteral("http://u:secret@127.0.0.1:%1").arg(proxy.port()));
        Fixture f(proxySetting(true), sources);
        ConsoleCapture console;
        QCOMPARE(f.initialize(), proxy.value());
        QCOMPARE(f.probe->state(), proxy.value());
        QCOMPARE(f.h.service.lastRequest(FakeHost::web, QStringLiteral("/")).header("PROXY"), proxy.value().toUtf8());
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(QStringLiteral("secret")), qPrintable(line));
    }

    void settingIsReadFromEnvironmentThenDesktop_data()
    {
        QTest::addColumn<Env>("env");
        QTest::addColumn<QList<QNetworkProxy>>("system");
        QTest::addColumn<std::optional<QString>>("read");
        QTest::addColumn<std::optional<QString>>("state");

        const QList<QNetworkProxy> none;
        const QList<QNetworkProxy> desktop{
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks.test"), 1080),
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("desk.test"), 3128)};
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };

        QTest::newRow("http only") << Env{{"http_proxy", "http://a.test:3128"}} << none << text("a.test:3128")
                                   << text("a.test:3128");
        QTest::newRow("upper case") << Env{{"HTTP_PROXY", "a.test:3128"}} << none << text("a.test:3128")
                                    << text("a.test:3128");
        QTest::newRow("lower case first") << Env{{"http_proxy", "a.test:1"}, {"HTTP_PROXY", "b.test:2"}} << none
                                          << text("a.test:1") << text("a.test:1");
        QTest::newRow("both the same") << Env{{"http_proxy", "a.test:1"}, {"https_proxy", "http://a.test:1/"}} << none
                                       << text("a.test:1") << text("a.test:1");
        QTest::newRow("two different: https chosen")
            << Env{{"http_proxy", "a.test:1"}, {"https_proxy", "b.test:2"}} << none
            << text("http=a.test:1;https=b.test:2") << text("b.test:2");
        QTest::newRow("desktop: first HTTP one")
            << Env{} << desktop << text("desk.test:3128") << text("desk.test:3128");
        QTest::newRow("environment wins")
            << Env{{"https_proxy", "e.test:9"}} << desktop << text("e.test:9") << text("e.test:9");
        QTest::newRow("unusable value, then desktop")
            << Env{{"http_proxy", "http://:0"}} << desktop << text("desk.test:3128") << text("desk.test:3128");
        QTest::newRow("nothing") << Env{} << none << std::optional<QString>() << std::optional<QString>();
    }

    void settingIsReadFromEnvironmentThenDesktop()
    {
        QFETCH(Env, env);
        QFETCH(QList<QNetworkProxy>, system);
        QFETCH(std::optional<QString>, read);
        QFETCH(std::optional<QString>, state);

        FakeSources sources{env, system};
        QCOMPARE(platform::readSystemProxy(sources.sources(), QUrl(QStringLiteral("http://web.test/"))), read);

        Fixture f(proxySetting(true), sources);
        ConsoleCapture console;
        QCOMPARE(f.probe->readSystemProxy(), state);
        QCOMPARE(f.probe->state(), state);
        if (!state)
            QVERIFY(console.contains(QStringLiteral("\n proxyProvider[3] proxyServer ProxyServer is not found.")));
    }

    void proxyValueForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QString>>("hostPort");

        const auto text = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };
        QTest::newRow("host:port") << QStringLiteral("127.0.0.1:3128") << text("127.0.0.1:3128");
        QTest::newRow("url") << QStringLiteral("http://proxy.test:8080/") << text("proxy.test:8080");
        QTest::newRow("credentials dropped")
            << QStringLiteral("http://u:secret@proxy.test:8080") << text("proxy.test:8080");
        QTest::newRow("ipv6") << QStringLiteral("http://[::1]:8080") << text("[::1]:8080");
        QTest::newRow("no port") << QStringLiteral("http://proxy.test") << text("proxy.test:1080");
        QTest::newRow("port out of range") << QStringLiteral("proxy.test:70000") << std::optional<QString>();
        QTest::newRow("no host") << QStringLiteral("http://:8080") << std::optional<QString>();
        QTest::newRow("blank") << QStringLiteral("  ") << std::optional<QString>();
    }

    void proxyValueForms()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QString>, hostPort);
        QCOMPARE(platform::proxyHostPort(value), hostPort);
    }

    void pairTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isPair");
        QTest::addColumn<QString>("picked"); // "" when picking fails

        QTest::newRow("http and https") << QStringLiteral("http=a.test:1;https=b.test:2") << true
                                        << QStringLiteral("b.test:2");
        QTest::newRow("http only") << QStringLiteral("http=a.test:1") << true << QStringLiteral("a.test:1");
        QTest::newRow("upper-case keys") << QStringLiteral("HTTP=a.test:1;HTTPS=b.test:2") << true << QString();
        QTest::newRow("https first") << QStringLiteral("https=b.test:2;http=a.test:1") << false
                                     << QStringLiteral("b.test:2");
        QTest::newRow("later key wins") << QStringLiteral("http=a.test:1;http=c.test:3") << true
                                        << QStringLiteral("c.test:3");
        QTest::newRow("blanks trimmed") << QStringLiteral(" http = a.test:1 ") << false << QStringLiteral("a.test:1");
        QTest::newRow("plain host:port") << QStringLiteral("a.test:1") << false << QString();
        QTest::newRow("other scheme") << QStringLiteral("ftp=a.test:1") << false << QString();
    }

    void pairTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, isPair);
        QFETCH(QString, picked);

        QCOMPARE(ProxyServerNotifier::isProxyPairString(text), isPair);
        try {
            QCOMPARE(ProxyServerNotifier::pickProxyFromPairs(text), picked);
        } catch (const ProxyFormatError &e) {
            QVERIFY2(picked.isEmpty(), e.what());
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Proxy string is invalid: ") + text);
        }
    }
};

QTEST_GUILESS_MAIN(tst_proxy_probe)

#include "tst_proxy_probe.moc"
