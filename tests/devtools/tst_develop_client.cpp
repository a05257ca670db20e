// The developer screen in the client as main() assembles it, as a developer meets it: the fake
// service's probe places the client on the internal network, a new member signs in, the rail's
// drawer shows "API 테스트", which opens the developer screen beside the rail, and the
// crash-report id tool turns a member number into its identifier and back.

#include "design/modal/modal_host.h"
#include "service/http/network_state_notifier.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"
#include "shell/state/main_rail_state.h"
#include "support/fake_devtools.h"
#include "support/quick_items.h"
#include "support/running_client.h"
#include "viewer/server/local_server_state_notifier.h"
#include "viewer/window/viewer_web_view_state_notifier.h"
#include "viewer/window/viewer_window.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// Types ASCII text as key presses into the window's focused item.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Whether every routed page under `item` has finished fading in.
bool pagesSettled(QQuickItem *item)
{
    if (item->objectName() == u"routedPage" && !item->property("settled").toBool())
        return false;
    const QList<QQuickItem *> children = item->childItems();
    return std::all_of(children.begin(), children.end(), [](QQuickItem *child) { return pagesSettled(child); });
}

} // namespace

class TestDevelopClient : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void drawerOpensTheDeveloperScreen()
    {
        RunningClient client;
        client.local.service.on(
            FakeHost::apis, "GET", QLatin1String(NetworkUtil::kProbePath),
            FakeReply::json(QJsonObject{{u"request_ip"_s, ServiceHosts::internalNetworkAddresses().value(0)}}));
        QVERIFY(client.start());
        QVERIFY(client.container().read<InternalNetwork>().isDevCheck());
        QVERIFY(client.signIn());
        QQuickWindow *window = client.window();
        Container &container = client.container();
        shell::AppRouter &router = *container.read<shell::RouteNotifier>().router();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::mainWebview, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"mainRailScreen"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"drawerToggle"_s), 10000);

        // Taps go to the pages once they have faded in.
        QTRY_VERIFY_WITH_TIMEOUT(pagesSettled(window->contentItem()), 10000);
        clickCentre(window, client.find(u"drawerToggle"_s));
        QTRY_VERIFY_WITH_TIMEOUT(container.read<shell::MainRailDrawerVisibilityState>().visible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"mainRailDrawer"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"apiTestEntry"_s), 10000);
        clickCentre(window, client.find(u"apiTestEntry"_s));

        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::develop, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"developScreen"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!client.find(u"mainRailDrawer"_s), 10000);
        // Beside the rail, not in place of it.
        QVERIFY(client.find(u"mainRailScreen"_s));
        QQuickItem *screen = client.find(u"developScreen"_s);
        QVERIFY(screen->mapToScene(QPointF(0, 0)).x() > 0);
        QVERIFY(client.find(u"memberView"_s));
        QVERIFY(client.find(u"memberInfoView"_s));
        QObject *report = screen->findChild<QObject *>(u"developScreenLoadReport"_s);
        QVERIFY(report);
        QTRY_VERIFY_WITH_TIMEOUT(report->property("reported").toBool(), 10000);

        // The crash-report id tool over the screen, with the client's own key.
        design::ModalHost &host = container.read<design::ModalHost>();
        clickCentre(window, client.find(u"devButton_Sentry ID 복호화"_s));
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"sentryDecryptDialog"_s), 10000);
        QCOMPARE(host.dialogs().size(), 1);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        clickCentre(window, client.find(u"sentryField"_s));
        typeText(window, u"424242"_s);
        clickCentre(window, client.find(u"runButton"_s));
        const QString identifier
            = shell::encryptSentryId(u"424242"_s, shell::crashIdKey(container.read<shell::EnvFile>()));
        QTRY_COMPARE_WITH_TIMEOUT(client.find(u"resultText"_s)->property("text").toString(), identifier, 10000);

        clickCentre(window, client.find(u"decryptModeButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!client.find(u"resultBox"_s), 10000);
        clickCentre(window, client.find(u"sentryField"_s));
        typeText(window, identifier);
        clickCentre(window, client.find(u"runButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(client.find(u"resultText"_s)->property("text").toString(), u"424242"_s, 10000);

        clickCentre(window, client.find(u"closeButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(host.dialogs().isEmpty(), 10000);
        QCOMPARE(router.location(), shell::routes::develop);
    }

    // The developer's other path in the local run: "open Webtoon viewer" opens the bare test
    // window on the webtoon reader, and "503" sends the client to the offline shelf.
    void developerOpensTheTestWindowThenTheOfflineShelf()
    {
        RunningClient client;
        client.local.service.on(
            FakeHost::apis, "GET", QLatin1String(NetworkUtil::kProbePath),
            FakeReply::json(QJsonObject{{u"request_ip"_s, ServiceHosts::internalNetworkAddresses().value(0)}}));
        // The hosts file as the local run's fake service writes it.
        QJsonObject hostsObject = QJsonDocument::fromJson(client.local.service.hostsJson()).object();
        answerDevtools(client.local.service, hostsObject);
        HostsFileOverride hosts(QJsonDocument(hostsObject).toJson());
        QVERIFY(client.start());
        QVERIFY(client.signIn());
        Container &container = client.container();
        shell::AppRouter &router = *container.read<shell::RouteNotifier>().router();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::mainWebview, 10000);
        QVERIFY(router.push(shell::routes::develop));
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"viewerView"_s), 10000);

        // The views' buttons lie below the fold of the scrolling column: pressed as their tap would.
        const auto press = [&client](const QString &title) {
            QQuickItem *button = client.find(u"devButton_"_s + title);
            return button && QMetaObject::invokeMethod(button, "pressed");
        };
        auto &viewers = container.read<viewer::ViewerWebViewStateNotifier>();
        QVERIFY(press(u"open Webtoon viewer"_s));
        QTRY_VERIFY_WITH_TIMEOUT(viewers.window(), 10000);
        QCOMPARE(viewers.window()->window()->title(), u"test"_s);
        QTRY_COMPARE_WITH_TIMEOUT(viewers.window()->currentUrl().port(),
                                  container.read<viewer::LocalServerStateNotifier>().port(viewer::PortKey::webtoon),
                                  10000);

        // The 503 is retried on the real back-off (1 + 2 + 3 s) before it marks the service down.
        QVERIFY(press(u"503"_s));
        QTRY_COMPARE_WITH_TIMEOUT(container.read<NetworkStateNotifier>().state(), NetworkState::serviceUnavailable,
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::myShelfAll, 10000);
        QCoro::Task<void> closing = viewers.closeViewer();
        awaitTask(std::move(closing));
        QVERIFY(!viewers.window());
    }
};

QTEST_MAIN(TestDevelopClient)
#include "tst_develop_client.moc"
