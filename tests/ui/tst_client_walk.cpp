// A newcomer's walk through the client as main() assembles it, against the fake service, one
// picture per step (build/screenshots/walk_<nn>_<step>_<theme>.png), in the light and the dark
// theme: the splash, the terms and the sign-in screen, the home page, a book page with its back
// button, the drawer and its logout question, the download panel with a book, the library tab,
// the dark-mode setting and the design system.

#include "design/theme/theme_mode_notifier.h"
#include "library/download/book_download_state_notifier.h"
#include "service/enums/gnb_tab.h"
#include "service/models/book/book_model.h"
#include "shell/router/route_notifier.h"
#include "shell/state/main_rail_state.h"
#include "support/fake_service.h"
#include "support/fake_web_pages.h"
#include "support/quick_items.h"
#include "support/running_client.h"
#include "ui/web_view/web_view_controller_state_notifier.h"

#include <QDir>
#include <QJsonObject>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPageTimeoutMs = 15000;

class Walk
{
public:
    Walk(RunningClient &client, QString theme)
        : m_client(client)
        , m_theme(std::move(theme))
    {
    }

    // Saves the window as the next step's picture; false when the picture is empty.
    bool shoot(const QString &step)
    {
        // What the step changed, on screen with its fades and slides done.
        QTest::qWait(400);
        const QImage picture = m_client.window()->grabWindow();
        QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
        const QString name = u"walk_%1_%2_%3.png"_s.arg(++m_step, 2, 10, QLatin1Char('0')).arg(step, m_theme);
        return !picture.isNull() && picture.save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/") + name);
    }

private:
    RunningClient &m_client;
    QString m_theme;
    int m_step = 0;
};

} // namespace

class TestClientWalk : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void walk_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void walk()
    {
        QFETCH(bool, dark);
        RunningClient client;
        answerWebPages(client.local.service);
        QVERIFY(client.start());
        Container &container = client.container();
        container.read<design::ThemeModeNotifier>().select(dark ? design::dark_mode::DarkModeType::dark
                                                                : design::dark_mode::DarkModeType::light);
        QQuickWindow *window = client.window();
        Walk walk(client, dark ? u"dark"_s : u"light"_s);
        QVERIFY(walk.shoot(u"splash"_s));

        // Signed out: the terms over the sign-in screen, then the screen itself.
        design::ModalHost &dialogs = container.read<design::ModalHost>();
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.dialogs().isEmpty(), RunningClient::kTermsTimeoutMs);
        QVERIFY(walk.shoot(u"terms"_s));
        QVERIFY(client.agreeToTerms());
        shell::AppRouter &router = *container.read<shell::RouteNotifier>().router();
        QCOMPARE(router.location(), shell::routes::auth);
        QVERIFY(walk.shoot(u"sign_in"_s));

        // Signed in: the rail around the home page, which names the member from the login cookie
        // (set here as the login sets it; this walk skips the browser).
        auto *controller = container.find<ui::webview::WebViewControllerStateNotifier>();
        QVERIFY(controller);
        awaitTask(controller->setLoginCookie(QJsonObject{{u"session_id"_s, u"S-WALK"_s},
                                                         {u"library_seq"_s, u"11"_s},
                                                         {u"mem_seq"_s, u"1234"_s},
                                                         {u"free_payment_target_yn"_s, u"N"_s}}));
        client.markSignedIn();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::mainWebview, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pageLoads(client.local.service, u"/"_s) >= 1, kPageTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"viewArea"_s), 10000);
        QVERIFY(walk.shoot(u"home"_s));

        // The screen's theme sync may reload the home page meanwhile, and a navigation asked for
        // while that load replaces the document goes with it: asked again until the page is served.
        const auto bookPageServed
            = [&client] { return pageLoads(client.local.service, u"/v3/bookDetail/20001"_s) >= 1; };
        QVERIFY(QTest::qWaitFor(
            [&] {
                awaitTask(controller->evaluate(
                    u"if (location.pathname !== '/v3/bookDetail/20001') location.href = '/v3/bookDetail/20001'"_s));
                return QTest::qWaitFor(bookPageServed, 3000);
            },
            kPageTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"backButton"_s), 10000);
        QVERIFY(walk.shoot(u"book_page"_s));

        clickCentre(window, client.find(u"drawerToggle"_s));
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"mainRailDrawer"_s), 10000);
        QVERIFY(walk.shoot(u"drawer"_s));
        clickCentre(window, client.find(u"logoutButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.dialogs().isEmpty(), 10000);
        QVERIFY(walk.shoot(u"logout_question"_s));
        // Not now: the member stays.
        dialogs.finish(dialogs.dialogs().constLast().toMap().value(u"id"_s).toInt(), QVariant());
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.dialogs().isEmpty(), 10000);
        container.read<shell::MainRailDrawerVisibilityState>().setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!client.find(u"mainRailDrawer"_s), 10000);

        auto book = std::make_shared<BookModel>(u"20001"_s);
        book->contentName = u"바람의 서재"_s;
        container.read<library::BookDownloadStateNotifier>().updateState(BookDownloadState::downloading, book, 0.4);
        QTRY_VERIFY_WITH_TIMEOUT(client.find(u"downloadPanelBox"_s), 10000);
        // The panel slides in over 250 ms.
        QTest::qWait(400);
        QVERIFY(walk.shoot(u"download_panel"_s));
        container.read<library::BookDownloadStateNotifier>().updateState(BookDownloadState::done, book, 1.0);

        clickCentre(window, client.find(u"railTab_%1"_s.arg(int(GnbTab::shelf))));
        QTRY_COMPARE_WITH_TIMEOUT(pageLoads(client.local.service, u"/v4/library"_s), 1, kPageTimeoutMs);
        QVERIFY(walk.shoot(u"library"_s));

        QVERIFY(router.push(shell::routes::darkModeSetting));
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::darkModeSetting, 10000);
        QVERIFY(walk.shoot(u"dark_mode_setting"_s));
        router.pop();
        QVERIFY(router.push(shell::routes::design));
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), shell::routes::design, 10000);
        QVERIFY(walk.shoot(u"design_system"_s));
    }
};

QTEST_MAIN(TestClientWalk)
#include "tst_client_walk.moc"
