// The viewer subsystem as the client wires it: after registerViewer the neighbour interfaces of
// the reports are in the container and reach the fake service.

#include "platform/system_proxy.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/system_proxy_probe.h"
#include "service/neighbours/user_act_connect.h"
#include "shell/startup/remote_settings.h"
#include "support/await_task.h"
#include "support/fake_viewer_reports.h"
#include "support/http_harness.h"
#include "support/loopback_proxy.h"
#include "viewer/viewer_registration.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::test;

// Wires the viewer subsystem into the harness container and follows what comes of it in a single
// test. The fake answers, the remote settings and the proxy sources go in first, then
// registerViewer runs, and the neighbour interfaces are looked up by type. The probe runs before
// the reports are sent, because the crash report is also expected among the targets the loopback
// proxy has seen.
class tst_viewer_registration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsAreRegisteredAndWork()
    {
        HttpHarness h;
        h.prefs.sessionId = QStringLiteral("S-1");
        answerViewerReports(h.service, FakeViewerReports{.answerWebHome = true});
        h.service.on(FakeHost::install, "GET", QString::fromLatin1(shell::RemoteSettings::kPath),
                     FakeReply::json(QJsonObject{{QStringLiteral("proxy"), true}}));
        // The base URL is asked for inside the callback, at fetch time. The callback holds h by
        // reference, so it may not run after h is gone.
        h.container.put(std::make_unique<shell::RemoteSettings>(
            shell::RemoteSettings::httpFetch([&h] { return h.service.baseUrl(FakeHost::install); })));
        LoopbackProxy proxy;
        const QString proxyValue = proxy.value();
        // The machine's own setting is never read here.
        h.container.put(std::make_unique<platform::SystemProxySources>(platform::SystemProxySources{
            [proxyValue](const char *name) { return qstrcmp(name, "http_proxy") == 0 ? proxyValue : QString(); },
            [](const QUrl &) { return QList<QNetworkProxy>(); }}));

        viewer::registerViewer(h.container);

        CrashLogSender *crashLog = h.container.find<CrashLogSender>();
        SystemProxyProbe *probe = h.container.find<SystemProxyProbe>();
        UserActConnect *connect = h.container.find<UserActConnect>();
        // QVERIFY leaves the slot when it fails, so the pointers used below are not null.
        QVERIFY(crashLog);
        QVERIFY(probe);
        QVERIFY(connect);

        // The splash step's probe sets what the shared client follows.
        QCOMPARE(awaitTask(probe->initialize()), proxyValue);
        QCOMPARE(h.container.read<ProxyServerState>().value(), proxyValue);

        // A download failure's report reaches the service, through the proxy now.
        const BookDownloadFailException failure(QStringLiteral("B"), QString(), QStringLiteral("failed"), crashLog,
                                                QString());
        // Constructing the exception is what sends the report; nothing throws it. The request
        // arrives through the event loop, hence the polling, and the proxy's target list is read
        // only after that.
        QTRY_COMPARE(h.service.requests(FakeHost::api, QStringLiteral("/v2/log/crash")).size(), 1);
        QVERIFY(proxy.targets().last().contains(QStringLiteral("/v2/log/crash")));

        awaitTask(connect->userActConnect(QStringLiteral("T-NEW"), QStringLiteral("T-OLD")));
        const RecordedRequest sent = h.service.lastRequest(FakeHost::userAct, QStringLiteral("/"));
        QCOMPARE(sent.header("tracking-id"), QByteArray("T-NEW"));
        QCOMPARE(sent.header("previous-id"), QByteArray("T-OLD"));
    }
};

// The test needs an event loop for its loopback sockets but no window, so a core application is
// enough.
QTEST_GUILESS_MAIN(tst_viewer_registration)

#include "tst_viewer_registration.moc"
