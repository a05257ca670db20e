// Signing in as a member does it, through the client main() assembles and the fake service: the
// sign-in screen with its terms, "동의", the subscribe button, the browser (a test launcher that
// follows the fake's login page and its redirect, then starts the built client with the link it
// ends in, as the desktop does), the running client taking the link from that second process,
// the login, and the main web view.

#include "app/app_registrations.h"
#include "app/single_instance.h"
#include "client_process.h"
#include "design/modal/modal_host.h"
#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/app_startup.h"
#include "shell/startup/env_file.h"
#include "shell/state/app_flags.h"
#include "storage/pref_helper.h"
#include "support/fake_member.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/local_service.h"
#include "support/quick_items.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Tindral_ShellPlugin)

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// The member's browser: loads the page, presses its login button (the form's action), and
// hands the address the redirect leads to over to the desktop, which starts the client with it.
class BrowserLauncher final : public platform::UrlLauncher
{
public:
    explicit BrowserLauncher(test::ClientProcesses &clients)
        : m_clients(clients)
    {
    }

    bool open(const QUrl &url) override
    {
        opened.append(url);
        QNetworkReply *page = m_network.get(QNetworkRequest(url));
        QObject::connect(page, &QNetworkReply::finished, page, [this, page, url] {
            page->deleteLater();
            static const QRegularExpression form(u"<form[^>]*action=\"([^\"]+)\""_s);
            const QRegularExpressionMatch action = form.match(QString::fromUtf8(page->readAll()));
            if (!action.hasMatch())
                return;
            QNetworkRequest press(url.resolved(QUrl(action.captured(1))));
            press.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *pressed = m_network.get(press);
            QObject::connect(pressed, &QNetworkReply::finished, pressed, [this, pressed] {
                pressed->deleteLater();
                redirectStatus = pressed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                link = QString::fromLatin1(pressed->rawHeader("Location"));
                second = &m_clients.start({link});
            });
        });
        return true;
    }

    QList<QUrl> opened;
    int redirectStatus = 0;
    QString link;
    QProcess *second = nullptr;

private:
    test::ClientProcesses &m_clients;
    QNetworkAccessManager m_network;
};

} // namespace

class TestSignInEndToEnd : public QObject
{
    Q_OBJECT

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void memberSignsInThroughTheBrowser()
    {
        test::LocalService local;
        test::FakeMember member;
        test::answerMember(local.service, member);
        test::answerWebPages(local.service);
        test::answerWebLogin(local.service, member);
        QTemporaryDir webCache;
        platform::setWebCacheDirOverride(webCache.path());
        test::ClientProcesses clients(local.service);

        auto startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        auto launcher = std::make_unique<BrowserLauncher>(clients);
        BrowserLauncher &browser = *launcher;
        startup->container().put<platform::UrlLauncher>(std::move(launcher));
        // As main() wires it, with this test's runtime folder for the link socket.
        app::installSingleInstance(*startup, clients.socketPath(), std::nullopt);
        app::addRegistrations(*startup);
        QVERIFY(QCoro::waitFor(startup->start()));
        QQuickWindow *window = startup->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Container &container = startup->container();
        AppRouter &router = *container.read<RouteNotifier>().router();

        // Signed out and online: the sign-in screen, with the terms over it.
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/auth"_s, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(container.read<design::ModalHost>().dialogs().size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(test::findQuickItem(window->contentItem(), u"agreeButton"_s), 5000);
        test::clickCentre(window, test::findQuickItem(window->contentItem(), u"agreeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(container.read<design::ModalHost>().dialogs().size(), 0, 5000);

        test::clickCentre(window, test::findQuickItem(window->contentItem(), u"subscribeButton"_s));
        QCOMPARE(browser.opened.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(browser.second, 10000);
        QCOMPARE(browser.redirectStatus, 302);
        QCOMPARE(browser.link, test::webLoginLink(member));
        const test::RecordedRequest loginPage
            = local.service.lastRequest(test::FakeHost::web, QLatin1String(test::kWebLoginPagePath));
        QCOMPARE(loginPage.queryValue(u"callback"_s).value_or(QString()), u"login"_s);
        QCOMPARE(loginPage.queryValue(u"from"_s).value_or(QString()), u"tindralpcviewer"_s);
        QVERIFY(!loginPage.queryValue(u"uid"_s).value_or(QString()).isEmpty());
        QVERIFY(loginPage.queryValue(u"ver"_s).has_value());

        // The second client hands the link over and ends; this one signs the member in.
        QTRY_COMPARE_WITH_TIMEOUT(browser.second->state(), QProcess::NotRunning, 30000);
        QCOMPARE(browser.second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(container.read<LoginState>().value(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);
        auto *prefs = container.find<storage::PrefHelper>();
        QCOMPARE(prefs->getMemberSeq().value_or(QString()), QString::number(member.memberSeq));
        QCOMPARE(prefs->getSessionId().value_or(QString()), *member.sessionAfter);

        startup.reset();
        platform::setWebCacheDirOverride({});
    }
};

QTEST_MAIN(TestSignInEndToEnd)
#include "tst_sign_in_end_to_end.moc"
