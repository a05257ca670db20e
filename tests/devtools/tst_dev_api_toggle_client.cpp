// The switch in the client as main() assembles it, as a developer meets it: the fake service's
// probe places the client on the internal network, the sign-in screen shows the registered
// switch at its bottom right, and choosing STG stores it and closes the client through its
// close path once the restart notice is confirmed.

#include "design/modal/modal_host.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "support/running_client.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

qreal shownOpacity(const QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

void click(RunningClient &client, QQuickItem *target)
{
    QVERIFY(target);
    QTest::mouseClick(client.window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

} // namespace

class TestDevApiToggleClient : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    void signInScreenSwitchOnTheInternalNetwork()
    {
        RunningClient client;
        client.local.service.on(
            FakeHost::apis, "GET", QLatin1String(NetworkUtil::kProbePath),
            FakeReply::json(QJsonObject{{u"request_ip"_s, ServiceHosts::internalNetworkAddresses().value(0)}}));
        QVERIFY(client.start());
        QVERIFY(client.container().read<InternalNetwork>().isDevCheck());

        // The terms come first on a new member's sign-in screen: "동의".
        design::ModalHost &host = client.container().read<design::ModalHost>();
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"agreeButton"_s), RunningClient::kTermsTimeoutMs);
        click(client, client.find(u"agreeButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(host.dialogs().isEmpty(), 10000);

        QQuickItem *toggle = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((toggle = client.find(u"devApiToggle"_s)), 10000);
        const QPointF bottomRight = toggle->mapToScene(QPointF(toggle->width(), toggle->height()));
        QCOMPARE(bottomRight, QPointF(client.window()->width() - 6, client.window()->height() - 6));
        QVERIFY(DesignRenderer::findIn(client.find(u"envRadio_LIVE"_s), u"radioDot"_s));
        // The picture once the screen has faded in.
        QTRY_COMPARE_WITH_TIMEOUT(shownOpacity(toggle), 1.0, 10000);
        QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
        client.window()->grabWindow().save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/auth_screen_dev_api_toggle.png"));

        QSignalSpy closed(&client.container().read<shell::CloseSequence>(), &shell::CloseSequence::finished);
        QQuickItem *stage = client.find(u"envRadio_STG"_s);
        click(client, stage);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"confirmButton"_s), 10000);
        QCOMPARE(client.find(u"modalTitle"_s)->property("text").toString(), u"망 변경"_s);
        QCOMPARE(client.container().find<storage::PrefHelper>()->getEnv(), u"stage"_s);
        QCOMPARE(closed.count(), 0);
        click(client, client.find(u"confirmButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    }
};

QTEST_MAIN(TestDevApiToggleClient)
#include "tst_dev_api_toggle_client.moc"
