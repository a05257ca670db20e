// Signing in as a member does it, through the client main() assembles and the fake service: the
// sign-in screen with its terms, "동의", the subscribe button, the browser (a test launcher that
// follows the fake's login page and its redirect, then starts the built client with the link it
// ends in, as the desktop does), the running client taking the link from that second process,
// the login, and the main web view. Then the member's first walk through the main window: the
// home page with the member, the rail's tabs, the page's own messages, a book page and back.

#include "app/single_instance.h"
#include "client_process.h"
#include "design/modal/modal_host.h"
#include "in_process_client.h"
#include "library/download/book_download_state_notifier.h"
#include "library/state/shelf_cells.h"
#include "platform/url_launcher.h"
#include "service/enums/gnb_tab.h"
#include "service/neighbours/viewer_windows.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/pref_helper.h"
#include "support/fake_books.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/quick_items.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>
#include <optional>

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

// The login cookie a page request carried, as the page reads it.
QJsonObject loginCookie(const test::RecordedRequest &request)
{
    for (const QByteArray &part : request.header("Cookie").value_or(QByteArray()).split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith("pagora="))
            return QJsonDocument::fromJson(item.mid(7)).object();
    }
    return {};
}

} // namespace

class TestSignInEndToEnd : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void memberSignsInThroughTheBrowser()
    {
        test::InProcessClient client;
        test::LocalService &local = client.local;
        const test::FakeMember &member = client.member;
        test::answerWebPages(local.service);
        test::answerWebLogin(local.service, member);
        QTemporaryDir packages;
        const test::FakeBooks books(packages.path());
        test::answerBookDownloads(local.service, books);
        test::ClientProcesses clients(local.service);

        AppStartup &startup = client.make();
        auto launcher = std::make_unique<BrowserLauncher>(clients);
        BrowserLauncher &browser = *launcher;
        startup.container().put<platform::UrlLauncher>(std::move(launcher));
        // As main() wires it, with this test's runtime folder for the link socket.
        app::installSingleInstance(startup, clients.socketPath(), std::nullopt);
        QVERIFY(client.start());
        QQuickWindow *window = startup.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Container &container = client.container();
        AppRouter &router = client.router();

        // Signed out and online: the sign-in screen, with the terms over it.
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/auth"_s, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(container.read<design::ModalHost>().dialogs().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(test::findQuickItem(window->contentItem(), u"agreeButton"_s), 10000);
        test::clickCentre(window, test::findQuickItem(window->contentItem(), u"agreeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(container.read<design::ModalHost>().dialogs().size(), 0, 10000);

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

        // The home page, asked for with the member's session in its cookie, shows the member.
        QTRY_VERIFY_WITH_TIMEOUT(test::pageLoads(local.service, u"/"_s) >= 1, 20000);
        const QJsonObject cookie = loginCookie(local.service.lastRequest(test::FakeHost::web, u"/"_s));
        QCOMPARE(cookie.value(u"session_id"_s).toString(), *member.sessionAfter);
        QCOMPARE(cookie.value(u"mem_seq"_s).toString(), QString::number(member.memberSeq));
        auto *controller = container.find<ui::webview::WebViewControllerStateNotifier>();
        QVERIFY(controller);
        const auto pageText
            = [controller](const QString &script) { return QCoro::waitFor(controller->evaluate(script)).toString(); };
        // The screen's theme sync reloads the page meanwhile, and a script run while a load
        // replaces the document gets nothing back: the text is read again until it shows.
        const auto settledText = [&pageText](const QString &script, const QString &expected) {
            QString shown;
            // The comparison below reports what was shown last.
            (void)QTest::qWaitFor([&] { return (shown = pageText(script)) == expected; }, 15000);
            return shown;
        };
        QCOMPARE(settledText(u"document.getElementById('member').textContent"_s, u"회원 %1"_s.arg(member.memberSeq)),
                 u"회원 %1"_s.arg(member.memberSeq));

        // The rail's "내서재": the library page, the shelf tab selected.
        auto &rail = container.read<MainRailState>();
        const auto tab = [window](GnbTab tab) {
            return test::findQuickItem(window->contentItem(), u"railTab_%1"_s.arg(int(tab)));
        };
        QTRY_VERIFY_WITH_TIMEOUT(tab(GnbTab::shelf), 10000);
        test::clickCentre(window, tab(GnbTab::shelf));
        QTRY_COMPARE_WITH_TIMEOUT(rail.tab(), GnbTab::shelf, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/v4/library"_s), 1, 10000);
        QCOMPARE(router.location(), u"/main_webview"_s);

        // "투데이": the home page again.
        const int homeLoads = test::pageLoads(local.service, u"/"_s);
        test::clickCentre(window, tab(GnbTab::home));
        QTRY_COMPARE_WITH_TIMEOUT(rail.tab(), GnbTab::home, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/"_s), homeLoads + 1, 10000);

        // The page closing its library: the shelf tab and its "all" tab are selected, and while
        // connected the router keeps the web view rather than the native shelf.
        pageText(u"window.pagora.post('closeingLibrary', {})"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rail.tab(), GnbTab::shelf, 10000);
        QCOMPARE(container.read<library::MyShelfTabState>().tab(), library::MyShelfTabs::all);
        // A second message's answer comes back after whatever the first one left queued.
        const qsizetype replies = test::pageEvents(local.service, u"reply"_s).size();
        pageText(u"window.pagora.post('getFirstOpenTab', {}, function () {})"_s);
        QTRY_VERIFY_WITH_TIMEOUT(test::pageEvents(local.service, u"reply"_s).size() > replies, 10000);
        QCOMPARE(router.location(), u"/main_webview"_s);

        // A book page from the home page's link shows the back button, which leads home again.
        test::clickCentre(window, tab(GnbTab::home));
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/"_s), homeLoads + 2, 10000);
        QVERIFY(!test::findQuickItem(window->contentItem(), u"backButton"_s)->isVisible());
        pageText(u"document.querySelector('a[href^=\"/v3/bookDetail/\"]').click()"_s);
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/v3/bookDetail/200012345"_s), 1, 10000);
        QQuickItem *back = test::findQuickItem(window->contentItem(), u"backButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(back->isVisible(), 10000);
        test::clickCentre(window, back);
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/"_s), homeLoads + 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!back->isVisible(), 10000);

        // "읽기" on a book's page: the screen's handler runs the open flow, which queues the
        // download of a book the device does not have.
        const test::FakeBook &book = test::FakeBooks::all().first();
        pageText(u"location.href = '/v3/bookDetail/%1'"_s.arg(book.id));
        QTRY_COMPARE_WITH_TIMEOUT(test::pageLoads(local.service, u"/v3/bookDetail/"_s + book.id), 1, 10000);
        pageText(u"document.querySelector('button.read').click()"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!local.service.requests(test::FakeHost::apis, u"/v3/library/books/"_s).isEmpty(),
                                 15000);
        // Downloaded, it opens in a viewer window.
        auto *viewers = container.find<ViewerWindows>();
        QVERIFY(viewers);
        QTRY_VERIFY_WITH_TIMEOUT(viewers->isAnyOpen(), 30000);
    }
};

QTEST_MAIN(TestSignInEndToEnd)
#include "tst_sign_in_end_to_end.moc"
