// The client as main() assembles it, started cold on the fake service: the splash sequence runs
// through every registered neighbour and the router leaves the splash screen for the route the
// member's situation calls for.

#include "in_process_client.h"
#include "platform/connectivity_monitor.h"
#include "shell/state/app_flags.h"
#include "storage/pref_helper.h"
#include "support/service_fakes.h"

#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

// Feeds the same start three combinations of connectivity and stored session and checks where the
// router ends up. Each row builds its own client, prepares the stored session and the connection
// state, and only then starts it.
class tst_splash_cold_start : public QObject
{
    Q_OBJECT

public:
    // QTest calls this before it creates the application object, and WebEngine has to be
    // initialized by then.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void leavesSplashForTheMembersRoute_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<QString>("route");
        QTest::newRow("offline with a stored session") << false << true << u"/my_shelf/all"_s;
        QTest::newRow("online without a session") << true << false << u"/auth"_s;
        QTest::newRow("online with the member's stored session") << true << true << u"/main_webview"_s;
    }

    void leavesSplashForTheMembersRoute()
    {
        QFETCH(bool, online);
        QFETCH(bool, storedSession);
        QFETCH(QString, route);

        test::InProcessClient client;
        // Written before make(), so the session is already stored however early the client reads
        // it.
        if (storedSession) {
            storage::PrefHelper prefs;
            prefs.init();
            prefs.setSessionId(client.member.sessionBefore);
        }

        AppStartup &startup = client.make();
        auto monitor = std::make_unique<test::FakeConnectivityMonitor>();
        if (!online)
            monitor->current = {platform::ConnectionKind::none};
        // Belongs between make(), which supplies the container, and start(). The move empties
        // monitor, so its state is set beforehand.
        startup.container().put<platform::ConnectivityMonitor>(std::move(monitor));
        QVERIFY(client.start());

        // Waiting for the initialization first keeps a slow start from using up the route's own
        // ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(client.container().read<InitializationState>().value(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(client.router().location(), route, 10000);
    }
};

QTEST_MAIN(tst_splash_cold_start)

#include "tst_splash_cold_start.moc"
