// The client as main() assembles it, started cold on the fake service: the splash sequence runs
// through every registered neighbour and the router leaves the splash screen for the route the
// member's situation calls for.

#include "app/app_registrations.h"
#include "platform/app_paths.h"
#include "platform/connectivity_monitor.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "shell/state/app_flags.h"
#include "storage/pref_helper.h"
#include "support/fake_member.h"
#include "support/local_service.h"
#include "support/service_fakes.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tindral_ShellPlugin)

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

class tst_splash_cold_start : public QObject
{
    Q_OBJECT

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};

public:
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

        test::LocalService local;
        test::FakeMember member;
        test::answerMember(local.service, member);
        QTemporaryDir webCache;
        platform::setWebCacheDirOverride(webCache.path());
        if (storedSession) {
            storage::PrefHelper prefs;
            prefs.init();
            prefs.setSessionId(member.sessionBefore);
        }

        auto startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        auto monitor = std::make_unique<test::FakeConnectivityMonitor>();
        if (!online)
            monitor->current = {platform::ConnectionKind::none};
        startup->container().put<platform::ConnectivityMonitor>(std::move(monitor));
        app::addRegistrations(*startup);
        QVERIFY(QCoro::waitFor(startup->start()));

        AppRouter &router = *startup->container().read<RouteNotifier>().router();
        QTRY_VERIFY_WITH_TIMEOUT(startup->container().read<InitializationState>().value(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), route, 10000);

        startup.reset();
        platform::setWebCacheDirOverride({});
    }
};

QTEST_MAIN(tst_splash_cold_start)

#include "tst_splash_cold_start.moc"
