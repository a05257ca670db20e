// The rail drawer drawn offscreen (software scene graph) beside an empty page, in both themes:
// its pictures go to the build folder, its layout is checked by name and pixel, outside the
// internal network it has no developer block and no switch even with one registered, and every
// entry tapped in the view reaches its action. The notice dialog is drawn through the modal host.

#include "design/modal/modal_host.h"
#include "design/theme/theme.h"
#include "dialog_render_fixture.h"
#include "drawer_fakes.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "support/render_fixture.h"
#include "support/scripted_dialog_presenter.h"
#include "support/session_fakes.h"
#include "ui/drawer/main_rail_drawer_controller.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize kWindow{400, 760};
constexpr int kDrawerWidth = 223;
constexpr int kPadding = 24;
const QString kBuildString = u"1.0.0+1"_s;
// A location inside the rail shell that none of the entries leads to.
const QString kStartRoute = u"/b2bEmail"_s;

// A stand-in for the switch the developer tools register.
constexpr auto kToggleStandIn = R"(import QtQuick
Rectangle { objectName: "toggleStandIn"; width: 120; height: 24; color: "#3dbf7a" })";

// The drawer in a frame, over recording stand-ins for everything it drives; the container is
// the renderer's. Every effect lands in `events`, in order.
struct Scene
{
    explicit Scene(bool internal)
    {
        Container &c = r.container;
        c.read<InternalNetwork>().setDevCheck(internal);
        c.registerRef<design::DialogPresenter>(dialogs);
        c.registerRef<MainWebviewController>(web);
        c.registerRef<SessionLogout>(session);
        c.put<platform::Updater>(std::make_unique<RecordingUpdater>(events));
        shell::ShellContext::attach(r.engine, c).setBuildString(kBuildString);

        c.read<shell::InitializationState>().setValue(true);
        c.read<shell::LoginState>().setValue(true);
        shell::AppRouter &router = *c.read<shell::RouteNotifier>().router();
        router.go(kStartRoute);
        QObject::connect(&router, &shell::AppRouter::locationChanged,
                         [this, &router] { events.append(u"route "_s + router.location()); });
        auto &visibility = c.read<shell::MainRailDrawerVisibilityState>();
        visibility.setVisible(true);
        QObject::connect(&visibility, &shell::MainRailDrawerVisibilityState::changed,
                         [this, &visibility] { events.append(visibility.visible() ? u"shown"_s : u"hidden"_s); });
    }

    // A switch registered in the slot, so that its absence is the flag's doing.
    void registerToggleStandIn()
    {
        const QString path = files.filePath(u"ToggleStandIn.qml"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kToggleStandIn);
        file.close();
        r.container.read<shell::ScreenRegistry>().registerScreen(u"DevApiToggle"_s, QUrl::fromLocalFile(path));
    }

    bool show(bool dark = false, bool activate = false)
    {
        r.setDark(dark);
        return r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Ui\n"
                      "Rectangle {\n"
                      "  color: Theme.colors.uiBackground\n"
                      "  MainRailDrawerView { objectName: \"drawer\"; height: parent.height }\n"
                      "}\n",
                      kWindow, activate)
            != nullptr;
    }

    // What the taps did: the recorded effects, then the dialogs asked for.
    [[nodiscard]] QStringList outcome() const
    {
        QStringList all = events;
        for (const design::ModalSpec &spec : dialogs.modals)
            all.append(u"dialog "_s + spec.component.fileName());
        for (const design::TextModalSpec &spec : dialogs.textModals)
            all.append(u"notice "_s + spec.title);
        return all;
    }

    [[nodiscard]] QString text(const QString &name) const
    {
        QQuickItem *item = r.find(name);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }

    [[nodiscard]] QRectF rect(const QString &name) const
    {
        QQuickItem *item = r.find(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    QStringList events;
    ScriptedDialogPresenter dialogs;
    RecordingWebview web{events, u"http://web.invalid"_s};
    RecordingSession session{events};
    QTemporaryDir files;
    DesignRenderer r;
};

const QStringList kDeveloperItems{u"autoUpdateEntry"_s, u"apiTestEntry"_s, u"designSystemEntry"_s, u"addressInput"_s};

} // namespace

class TestDrawerRender : public RenderTest
{
    Q_OBJECT

private Q_SLOTS:
    // Off the internal network: the ordinary entries, no developer block, no switch.
    void outsideTheInternalNetwork_data() { theme_data(); }
    void outsideTheInternalNetwork()
    {
        QFETCH(bool, dark);
        Scene s(false);
        s.registerToggleStandIn();
        QVERIFY(s.show(dark));

        const QImage image = s.r.grab(dark ? u"drawer_outside_dark"_s : u"drawer_outside_light"_s);

        for (const QString &name : kDeveloperItems)
            QVERIFY2(!s.r.find(name), qPrintable(name));
        QVERIFY(!s.r.find(u"toggleStandIn"_s));
        QCOMPARE(s.text(u"versionEntryTitle"_s), u"버전 "_s + kBuildString);
        QCOMPARE(s.text(u"drawerAppName"_s), u"파고라문고 (Pagora)"_s);

        // The box: 223 wide and as high as the window, padded 24, the close icon at the top right,
        // the logout and the footer at the bottom.
        QCOMPARE(s.rect(u"drawer"_s), QRectF(0, 0, kDrawerWidth, kWindow.height()));
        QCOMPARE(s.rect(u"drawerClose"_s), QRectF(kDrawerWidth - kPadding - 24, kPadding, 24, 24));
        QCOMPARE(s.rect(u"drawerLogo"_s).size(), QSizeF(72, 72));
        const QRectF logout = s.rect(u"logoutButton"_s);
        QCOMPARE(logout.width(), qreal(kDrawerWidth - 2 * kPadding));
        QCOMPARE(logout.height(), 40.0);
        QCOMPARE(s.rect(u"drawerFooter"_s).bottom(), qreal(kWindow.height() - kPadding));
        QVERIFY(s.rect(u"resetEntry"_s).bottom() < logout.top());

        // The box's colour, and its shadow on the page beside it.
        const QColor box = s.r.container.read<design::Theme>().colors()->uiUp();
        const int y = int(logout.top()) - 40;
        QVERIFY2(closeTo(image.pixel(kDrawerWidth / 2, y), box.rgb()),
                 qPrintable(hex(image.pixel(kDrawerWidth / 2, y))));
        const QRgb page = image.pixel(kWindow.width() - 10, y);
        const QRgb shadow = image.pixel(kDrawerWidth + 1, y);
        QVERIFY2(qGray(shadow) < qGray(page), qPrintable(hex(shadow) + u" vs "_s + hex(page)));

        // A version that failed or is pending shows the label alone.
        shell::ShellContext::create(&s.r.engine, nullptr)->setBuildString(QString());
        QCOMPARE(s.text(u"versionEntryTitle"_s), u"버전 "_s);
    }

    // On the internal network the developer block shows; an empty slot leaves no switch and no gap.
    void internalNetworkWithAnEmptySlot()
    {
        Scene s(true);
        QVERIFY(s.show());

        for (const QString &name : kDeveloperItems)
            QVERIFY2(s.r.find(name), qPrintable(name));
        QCOMPARE(s.text(u"addressHint"_s), u"http://localhost:3000"_s);
        QQuickItem *loader = s.r.find(u"drawerToggleLoader"_s);
        QVERIFY(loader);
        QVERIFY(!loader->property("item").value<QObject *>());
        QCOMPARE(s.rect(u"logoutButton"_s).top(), s.rect(u"drawerToggleLoader"_s).bottom());
        // The developer block sits between the entries and the divider.
        QVERIFY(s.rect(u"darkModeEntry"_s).bottom() < s.rect(u"autoUpdateEntry"_s).top());
        QVERIFY(s.rect(u"addressInput"_s).bottom() < s.rect(u"drawerDivider"_s).top());
    }

    void tapsReachTheirActions_data()
    {
        const QString web = ServiceHosts::forEnvironment(envnames::production).webHost;
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QStringList>("outcome");
        QTest::newRow("close icon") << u"drawerClose"_s << false << QStringList{u"hidden"_s};
        QTest::newRow("version") << u"versionEntry"_s << false << QStringList{u"dialog VersionListModal.qml"_s};
        QTest::newRow("update history") << u"updateHistoryEntry"_s << false
                                        << QStringList{u"dialog UpdateListModal.qml"_s};
        QTest::newRow("notice") << u"noticeEntry"_s << false << QStringList{u"dialog DrawerNoticeModal.qml"_s};
        QTest::newRow("feedback") << u"feedbackEntry"_s << false
                                  << QStringList{u"hidden"_s, u"route /main_webview"_s,
                                                 u"webview.openPage "_s + web
                                                     + u"/v3/customer/qna?seq=89&nav_hidden=y"_s};
        QTest::newRow("licences") << u"licenseEntry"_s << false << QStringList{u"dialog OpenLicenseModal.qml"_s};
        QTest::newRow("dark mode") << u"darkModeEntry"_s << false
                                   << QStringList{u"hidden"_s, u"route /dark_mode_setting"_s};
        // The dialogs below are closed beside them: nothing follows.
        QTest::newRow("reset") << u"resetEntry"_s << false << QStringList{u"dialog ResetModal.qml"_s};
        QTest::newRow("logout") << u"logoutButton"_s << false << QStringList{u"notice 이용 안내"_s};
        QTest::newRow("auto update") << u"autoUpdateEntry"_s << true
                                     << QStringList{u"feed "_s + ServiceHosts::installHost()
                                                    + u"/tindral/appcast.xml"_s};
        QTest::newRow("API test") << u"apiTestEntry"_s << true << QStringList{u"hidden"_s, u"route /develop"_s};
        QTest::newRow("design system") << u"designSystemEntry"_s << true
                                       << QStringList{u"hidden"_s, u"route /design"_s};
    }

    void tapsReachTheirActions()
    {
        QFETCH(QString, entry);
        QFETCH(bool, internal);
        QFETCH(QStringList, outcome);
        Scene s(internal);
        QVERIFY(s.show());

        s.r.click(entry);
        QCoreApplication::processEvents();

        QCOMPARE(s.outcome(), outcome);
    }

    // Enter in the address field runs the location script with the typed text, quotes and all.
    void addressFieldSubmitsItsText()
    {
        Scene s(true);
        QVERIFY(s.show(false, true));
        const QString address = u"http://127.0.0.1:3000/a'b\"c"_s;

        s.r.click(u"addressInput"_s);
        for (const QChar c : address)
            QTest::keyClick(s.r.view.get(), c.toLatin1());
        QVERIFY(!s.r.find(u"addressHint"_s));
        s.r.key(Qt::Key_Return);
        QCoreApplication::processEvents();

        QCOMPARE(s.outcome(), QStringList{u"webview.runJavaScript "_s + ui::drawer::locationScript(address)});
    }

    // The notice over the modal host: title, the three steps, and "확인" closes it.
    void noticeDialog_data() { theme_data(); }
    void noticeDialog()
    {
        QFETCH(bool, dark);
        DialogRenderer r;
        r.setDark(dark);
        QVERIFY(r.show(QSize(600, 500)));

        auto shown = r.host().showModal(
            {.component = QUrl(QLatin1String(ui::drawer::MainRailDrawerController::kNoticeModal))});
        QTRY_VERIFY_WITH_TIMEOUT(r.find(u"drawerNoticeModal"_s), 10000);
        r.grab(dark ? u"drawer_notice_dark"_s : u"drawer_notice_light"_s);
        QCOMPARE(r.find(u"drawerNoticeModal"_s)->width(), 400.0);
        QCOMPARE(r.find(u"modalTitle"_s)->property("text").toString(), u"안내"_s);
        QVERIFY(!r.find(u"cancelButton"_s));

        r.click(u"confirmButton"_s);
        QVERIFY(r.closesAll());
        const QVariant result = QCoro::waitFor(std::move(shown));
        QVERIFY(result.isValid());
        QCOMPARE(result.toInt(), 0);
    }
};

QTEST_MAIN(TestDrawerRender)
#include "tst_drawer_render.moc"
