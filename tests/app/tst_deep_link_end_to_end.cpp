// An "open" link reaches the signed-in client from a second start of the built client, as the
// desktop hands it over, and the book flow runs on it against the fake service: the client as
// main() assembles it, signed in by a login link the same way, then asked for a book.

#include "app/app_registrations.h"
#include "app/single_instance.h"
#include "client_process.h"
#include "platform/app_paths.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "shell/state/app_flags.h"
#include "support/fake_member.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/local_service.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tindral_ShellPlugin)

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kBookId = "70123";
constexpr auto kSummaryPath = "/v3/content/summary/book/70123/";

// Starts a second client with `link` and waits until it has handed the link over and ended.
bool forward(test::ClientProcesses &clients, const QString &link)
{
    QProcess &second = clients.start({link});
    if (!second.waitForFinished(30000))
        return false;
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

} // namespace

class TestDeepLinkEndToEnd : public QObject
{
    Q_OBJECT

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void openLinkFromASecondStartRunsTheBookFlow()
    {
        test::LocalService local;
        test::FakeMember member;
        test::answerMember(local.service, member);
        test::answerWebPages(local.service);
        QTemporaryDir webCache;
        platform::setWebCacheDirOverride(webCache.path());
        test::ClientProcesses clients(local.service);

        auto startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        app::installSingleInstance(*startup, clients.socketPath(), std::nullopt);
        app::addRegistrations(*startup);
        QVERIFY(QCoro::waitFor(startup->start()));
        QVERIFY(QTest::qWaitForWindowExposed(startup->mainWindow()));
        Container &container = startup->container();
        AppRouter &router = *container.read<RouteNotifier>().router();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/auth"_s, 30000);

        // Signed in the way the browser login ends.
        QVERIFY(forward(clients, test::webLoginLink(member)));
        QTRY_VERIFY_WITH_TIMEOUT(container.read<LoginState>().value(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);

        // The book: the flow asks the service to describe it, with the member's session.
        QVERIFY(forward(clients, u"tindralpcviewer://open/"_s + QLatin1String(kBookId)));
        QTRY_VERIFY_WITH_TIMEOUT(!local.service.requests(test::FakeHost::apis, QLatin1String(kSummaryPath)).isEmpty(),
                                 15000);
        const test::RecordedRequest summary
            = local.service.lastRequest(test::FakeHost::apis, QLatin1String(kSummaryPath));
        QCOMPARE(summary.header("session-id").value_or("<none>"), member.sessionAfter->toLatin1());

        // A book id that would name a folder outside its own starts nothing; the link after it,
        // handled in arrival order, shows that it has been looked at.
        local.service.clearRequests();
        QVERIFY(forward(clients, u"tindralpcviewer://open/%2E%2E"_s));
        QVERIFY(forward(clients, u"tindralpcviewer://open/70124"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            !local.service.requests(test::FakeHost::apis, u"/v3/content/summary/book/70124/"_s).isEmpty(), 15000);
        for (const test::RecordedRequest &request : local.service.requests()) {
            if (request.path.contains(u"/summary/book/"_s))
                QCOMPARE(request.path, u"/v3/content/summary/book/70124/"_s);
        }

        startup.reset();
        platform::setWebCacheDirOverride({});
    }
};

QTEST_MAIN(TestDeepLinkEndToEnd)
#include "tst_deep_link_end_to_end.moc"
