// The sign-in screen as the running client reaches it: the splash leaves for "/auth" on a
// member with no session, the terms dialog comes over the first frame and stays until one of its
// buttons, the intro picture covers the window either way, both actions open the web login in
// the browser with a toast, and the bottom strip holds the environment toggle only on the
// internal network. Each look is kept as a picture in the build folder's screenshots.

#include "design/modal/modal_host.h"
#include "design/overlay/overlay_slot.h"
#include "platform/url_launcher.h"
#include "service/http/network_util.h"
#include "shell/auth/auth_screen_state.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "shell/shell_registration.h"
#include "shell/startup/app_startup.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "support/local_service.h"
#include "support/quick_items.h"
#include "support/recording_launcher.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    QDir().mkpath(QStringLiteral(TINDRAL_SCREENSHOT_DIR));
    window->grabWindow().save(QStringLiteral(TINDRAL_SCREENSHOT_DIR "/%1.png").arg(name));
}

// A stand-in for the environment toggle the developer tools register.
constexpr auto kToggleStandIn = R"(import QtQuick
Rectangle { objectName: "toggleStandIn"; width: 120; height: 32; radius: 16; color: "#3dbf7a" })";

} // namespace

class TestAuthScreen : public QObject
{
    Q_OBJECT

public:
    static void initMain() { qputenv("QT_QUICK_BACKEND", "software"); }

private:
    int m_argc = 1;
    char m_arg0[8] = "tindral";
    char *m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<test::LocalService> m_local;
    std::unique_ptr<AppStartup> m_startup;
    QQuickWindow *m_window = nullptr;
    test::RecordingLauncher *m_launcher = nullptr;

    Container &container() { return m_startup->container(); }
    design::ModalHost &modals() { return container().read<design::ModalHost>(); }
    storage::PrefHelper &prefs() { return *container().find<storage::PrefHelper>(); }
    QQuickItem *item(const QString &name) { return test::findQuickItem(m_window->contentItem(), name); }

    void click(QQuickItem *target) { test::clickCentre(m_window, target); }

    void resize(int width, int height)
    {
        m_window->resize(width, height);
        QTRY_COMPARE_WITH_TIMEOUT(item(u"authScreen"_s)->size(), QSizeF(width, height), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_local = std::make_unique<test::LocalService>();
        m_startup = std::make_unique<AppStartup>(m_argc, m_argv, EnvFile());
        auto launcher = std::make_unique<test::RecordingLauncher>();
        m_launcher = launcher.get();
        container().put<platform::UrlLauncher>(std::move(launcher));
        m_startup->addRegistration(registerShell);
        QVERIFY(QCoro::waitFor(m_startup->start()));
        m_window = m_startup->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        m_startup.reset();
        m_local.reset();
    }

    // Online without a session: the splash leads here, and the screen is the registered one.
    void splashLeadsToTheSignInScreen()
    {
        QTRY_COMPARE_WITH_TIMEOUT(container().read<RouteNotifier>().router()->location(), u"/auth"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"authScreen"_s), 10000);
    }

    // With the agreement due, the terms come over the first frame and a click beside them does
    // not close them.
    void termsDialogStaysUntilAButton()
    {
        QTRY_COMPARE_WITH_TIMEOUT(modals().dialogs().size(), 1, 10000);
        const QVariantMap entry = modals().dialogs().first().toMap();
        QCOMPARE(entry.value(u"component"_s).toUrl(), QUrl(QLatin1String(auth::AuthScreenState::kAgreeScreen)));
        QCOMPARE(entry.value(u"barrierDismissible"_s).toBool(), false);

        resize(1000, 650);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"agreeScreen"_s), 10000);
        QCOMPARE(item(u"agreeScreen"_s)->size(), QSizeF(900, 585));
        saveScreenshot(m_window, u"auth-agreement-dialog"_s);

        modals().barrierClicked(entry.value(u"id"_s).toInt());
        click(item(u"modalBarrier"_s));
        QCOMPARE(modals().dialogs().size(), 1);
    }

    // "동의" records the agreement and closes the dialog; it is not due again.
    void agreeRecordsTheAgreement()
    {
        click(item(u"agreeButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(modals().dialogs().size(), 0, 10000);
        QCOMPARE(prefs().getString(storage::prefkeys::showAgreePopup).value_or(u"<none>"_s), u"false"_s);

        auth::AuthScreenState state(container());
        QVERIFY(!state.agreementDue());
        state.showAgreementIfDue();
        QCoreApplication::processEvents();
        QCOMPARE(modals().dialogs().size(), 0);
    }

    // The picture spans the width up to the picture's proportions (0.65) and the height beyond.
    void introPictureCoversTheWindow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("toWidth");
        QTest::newRow("1000x650") << 650 << true;
        QTest::newRow("1000x651") << 651 << false;
    }

    void introPictureCoversTheWindow()
    {
        QFETCH(int, height);
        QFETCH(bool, toWidth);
        resize(1000, height);
        QQuickItem *intro = item(u"introImage"_s);
        QVERIFY(intro);
        if (toWidth) {
            QCOMPARE(intro->width(), 1000.0);
            QVERIFY(intro->height() >= height);
        } else {
            QCOMPARE(intro->height(), qreal(height));
            QVERIFY(intro->width() > 1000.0);
        }
        // Centred (to the pixel): the overflow is cut evenly on both sides.
        const QPointF topLeft = intro->mapToScene(QPointF(0, 0));
        QVERIFY(qAbs(topLeft.x() * 2 + intro->width() - 1000) <= 1);
        QVERIFY(qAbs(topLeft.y() * 2 + intro->height() - height) <= 1);
        saveScreenshot(m_window, u"auth-screen-"_s + QLatin1String(QTest::currentDataTag()));
    }

    // Both actions open the web login in the browser and say so in a toast.
    void bothActionsOpenTheBrowserLogin_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("subscribe button") << u"subscribeButton"_s;
        QTest::newRow("sign-in link") << u"signInLink"_s;
    }

    void bothActionsOpenTheBrowserLogin()
    {
        QFETCH(QString, action);
        m_launcher->opened.clear();
        auto &overlay = container().read<design::OverlaySlot>();
        overlay.hideLoadingOverlay();

        click(item(action));

        QCOMPARE(m_launcher->opened.size(), 1);
        const QString address = m_launcher->opened.first().toString(QUrl::FullyEncoded);
        QVERIFY2(address.startsWith(m_local->service.baseUrl(test::FakeHost::web)
                                    + u"/v3/logout/?callback=login&from=tindralpcviewer&uid="_s),
                 qPrintable(address));
        QCOMPARE(overlay.kind(), design::OverlaySlot::Kind::toast);
        QCOMPARE(overlay.message(), u"웹브라우저를 통해\n로그인/회원가입 페이지로 이동합니다"_s);
    }

    // Outside the internal network the strip stays empty, even with a toggle registered.
    void bottomStripEmptyOutsideTheInternalNetwork()
    {
        QVERIFY(!container().read<InternalNetwork>().isDevCheck());
        QQuickItem *loader = item(u"devApiToggleLoader"_s);
        QVERIFY(loader);
        QVERIFY(!loader->property("item").value<QObject *>());
    }

    // On the internal network the strip holds the registered toggle 6 from the bottom-right.
    void bottomStripHoldsTheToggleOnTheInternalNetwork()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ToggleStandIn.qml"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kToggleStandIn);
        file.close();
        container().read<ScreenRegistry>().registerScreen(u"DevApiToggle"_s, QUrl::fromLocalFile(path));
        container().read<InternalNetwork>().setDevCheck(true);
        resize(1000, 650);

        // A screen made now reads the network as it stands.
        QQmlComponent component(m_startup->engine(), QUrl(QLatin1String(auth::AuthScreenState::kAuthScreen)));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *screen = qobject_cast<QQuickItem *>(made.get());
        screen->setParentItem(m_window->contentItem());
        screen->setSize(m_window->size());

        QQuickItem *toggle = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((toggle = test::findQuickItem(screen, u"toggleStandIn"_s)), 10000);
        const QPointF bottomRight = toggle->mapToScene(QPointF(toggle->width(), toggle->height()));
        QCOMPARE(bottomRight, QPointF(1000 - 6, 650 - 6));
        saveScreenshot(m_window, u"auth-screen-internal-toggle"_s);

        made.reset();
        container().read<InternalNetwork>().setDevCheck(false);
    }

    // Last: "동의 안함" closes the client and stores nothing, so the terms are due next time.
    void disagreeClosesWithoutStoring()
    {
        prefs().removeShowAgreePopup();
        auth::AuthScreenState state(container());
        state.showAgreementIfDue();
        QTRY_VERIFY_WITH_TIMEOUT(item(u"disagreeButton"_s), 10000);
        QSignalSpy closed(&container().read<CloseSequence>(), &CloseSequence::finished);

        click(item(u"disagreeButton"_s));

        QVERIFY(container().read<CloseSequence>().isRunning() || closed.count() == 1);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QVERIFY(!prefs().getString(storage::prefkeys::showAgreePopup));
    }
};

QTEST_MAIN(TestAuthScreen)
#include "tst_auth_screen.moc"
