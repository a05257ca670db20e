// The API-environment switch drawn offscreen and tapped through its view: the radio it starts on
// for each stored environment, a tap on the selected radio that changes nothing, and a new choice
// that stores the environment, marks the developer network, empties the three reader versions,
// writes the domain cookie through the main web view and closes the client through its close path
// once the restart notice has closed. The next start off the internal network is production
// again. The switch also sits in the slot the rail drawer loads on the internal network.

#include "design/modal/dialog_presenter.h"
#include "devtools/devtools_registration.h"
#include "devtools/toggle/dev_api_toggle_state.h"
#include "service/http/flavor_config.h"
#include "service/http/network_util.h"
#include "service/http/service_hosts.h"
#include "shell/shell_context.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/close_sequence.h"
#include "storage/pref_helper.h"
#include "support/manual_clock.h"
#include "support/render_fixture.h"
#include "support/session_fakes.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using tindral::devtools::DevApiToggleState;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

namespace {

// Keeps each notice open until the test's clock moves on, so that a test sees what happened
// before and after it closed. Every notice and dialog lands in the shared call list.
class HeldPresenter final : public design::DialogPresenter
{
public:
    HeldPresenter(QStringList &calls, ManualClock &clock)
        : m_calls(calls)
        , m_clock(clock)
    {
    }

    QCoro::Task<design::ModalResult> showTextModal(design::TextModalSpec spec) override
    {
        notices.append(spec);
        m_calls.append(u"notice "_s + spec.title);
        QCoro::Task<void> waiting = m_clock.wait(1ms);
        co_await waiting;
        co_return answer;
    }

    QCoro::Task<QVariant> showModal(design::ModalSpec spec) override
    {
        m_calls.append(u"dialog "_s + spec.component.fileName());
        co_return QVariant();
    }

    design::ModalResult answer = design::ModalResult::confirmed;
    QList<design::TextModalSpec> notices;

private:
    QStringList &m_calls;
    ManualClock &m_clock;
};

// The versions the reader check compares at the next start.
const QString kEpub = u"1.0.1"_s;
const QString kPdf = u"1.0.2"_s;
const QString kSpinoff = u"1.0.3"_s;
const QString kStory = u"2.0.0"_s;
const QString kWebtoon = u"3.0.0"_s;

// The switch over a real preference store in the application-support folder the caller holds,
// with a recording web view, the held notice and the close path of a window of its own.
struct Scene
{
    // `env`: stored before the switch is made; none leaves it missing. An uninitialised store
    // answers as before the start-up opened it.
    explicit Scene(std::optional<QString> env, bool initialised = true)
    {
        prefs = &r.container.put(std::make_unique<storage::PrefHelper>());
        if (initialised) {
            prefs->init();
            if (env)
                prefs->setEnv(*env);
            prefs->setEpubZip(kEpub);
            prefs->setPdfZip(kPdf);
            prefs->setSpinoffZip(kSpinoff);
            prefs->setStoryZip(kStory);
            prefs->setWebtoonZip(kWebtoon);
        }
        r.container.registerRef<design::DialogPresenter>(presenter);
        r.container.registerRef<MainWebviewController>(web);
        devtools::registerDevtools(r.container);
        window.create();
        auto &close = r.container.read<shell::CloseSequence>();
        close.watch(&window);
        QObject::connect(&close, &shell::CloseSequence::finished, [this] { calls.append(u"close"_s); });
    }

    bool showToggle(bool dark = false)
    {
        r.setDark(dark);
        return r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Devtools\n"
                      "Rectangle {\n"
                      "  color: Theme.colors.uiBackground\n"
                      "  DevApiToggle { objectName: \"toggle\"; x: 8; y: 8 }\n"
                      "}\n",
                      QSize(200, 40))
            != nullptr;
    }

    [[nodiscard]] int selected() const
    {
        QQuickItem *toggle = r.find(u"toggle"_s);
        return toggle ? toggle->property("toggleState").value<QObject *>()->property("selectedValue").toInt() : -1;
    }
    // The radio whose dot shows, by label; empty when none or more than one does.
    [[nodiscard]] QString dotShown() const
    {
        QString shown;
        for (const QString &label : {u"LIVE"_s, u"STG"_s, u"DEV"_s}) {
            QQuickItem *radio = r.find(u"envRadio_"_s + label);
            if (radio && DesignRenderer::findIn(radio, u"radioDot"_s))
                shown = shown.isEmpty() ? label : QString();
        }
        return shown;
    }

    DesignRenderer r;
    QStringList calls;
    ManualClock clock;
    HeldPresenter presenter{calls, clock};
    RecordingWebview web{calls, u"http://web.invalid"_s};
    QWindow window;
    storage::PrefHelper *prefs = nullptr;
};

} // namespace

class TestDevApiToggle : public QObject
{
    Q_OBJECT

public:
    static void initMain() { DesignRenderer::useSoftwareRendering(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The switch closes the test's own windows; the test goes on.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void startsOnTheStoredEnvironment_data()
    {
        QTest::addColumn<std::optional<QString>>("env");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("radio");
        QTest::newRow("env missing") << std::optional<QString>() << true << 1 << u"LIVE"_s;
        QTest::newRow("stage") << std::optional(u"stage"_s) << true << 2 << u"STG"_s;
        QTest::newRow("development") << std::optional(u"development"_s) << true << 3 << u"DEV"_s;
        QTest::newRow("production") << std::optional(u"production"_s) << true << 1 << u"LIVE"_s;
        QTest::newRow("another name") << std::optional(u"qa"_s) << true << 1 << u"LIVE"_s;
        QTest::newRow("store not opened") << std::optional<QString>() << false << 1 << u"LIVE"_s;
    }

    void startsOnTheStoredEnvironment()
    {
        QFETCH(std::optional<QString>, env);
        QFETCH(bool, initialised);
        QFETCH(int, value);
        QFETCH(QString, radio);
        TempAppDir dir;
        Scene s(env, initialised);

        QVERIFY(s.showToggle());

        QCOMPARE(s.selected(), value);
        QCOMPARE(s.dotShown(), radio);
        QVERIFY(s.calls.isEmpty());
    }

    // The radios cannot be cleared: the selected one stores nothing and the client stays.
    void tappingTheSelectedRadioChangesNothing()
    {
        TempAppDir dir;
        Scene s(u"stage"_s);
        QVERIFY(s.showToggle());

        s.r.click(u"envRadio_STG"_s);
        QCoreApplication::processEvents();

        QCOMPARE(s.selected(), 2);
        QVERIFY(s.calls.isEmpty());
        QCOMPARE(s.prefs->getEnv(), u"stage"_s);
        QVERIFY(!s.prefs->getString(storage::prefkeys::isDevNetwork));
        QCOMPARE(s.prefs->getEpubZip(), std::optional(kEpub));
        QVERIFY(!s.r.container.read<shell::CloseSequence>().isRunning());
    }

    // Every new choice, LIVE included: stored, marked, readers emptied, cookie, notice, close.
    void aChoiceStoresItAndClosesAfterTheNotice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("env");
        QTest::addColumn<design::ModalResult>("closedBy");
        QTest::newRow("LIVE from STG") << u"stage"_s << u"LIVE"_s << 1 << u"production"_s
                                       << design::ModalResult::confirmed;
        QTest::newRow("STG from LIVE") << u"production"_s << u"STG"_s << 2 << u"stage"_s
                                       << design::ModalResult::confirmed;
        QTest::newRow("DEV from LIVE, notice closed beside it")
            << u"production"_s << u"DEV"_s << 3 << u"development"_s << design::ModalResult::dismissed;
    }

    void aChoiceStoresItAndClosesAfterTheNotice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, radio);
        QFETCH(int, value);
        QFETCH(QString, env);
        QFETCH(design::ModalResult, closedBy);
        TempAppDir dir;
        {
            Scene s(stored);
            s.presenter.answer = closedBy;
            QVERIFY(s.showToggle());

            s.r.click(u"envRadio_"_s + radio);

            // The new choice shows at once; the notice waits for the member.
            QCOMPARE(s.selected(), value);
            QCOMPARE(s.dotShown(), radio);
            QCOMPARE(s.calls, (QStringList{u"webview.setDomainCookie"_s, u"notice 망 변경"_s}));
            QCOMPARE(s.presenter.notices.size(), 1);
            const design::TextModalSpec &notice = s.presenter.notices.first();
            QCOMPARE(notice.subtitle, u"망 변경을 위해 프로그램을 종료합니다. 다시 시작해주세요."_s);
            QCOMPARE(notice.type, design::ModalType::primaryOneButton);
            QCOMPARE(notice.confirmButtonTitle, std::optional(u"닫기"_s));
            QCOMPARE(s.prefs->getEnv(), env);

            s.clock.advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(s.calls.size(), 3, 10000);
            QCOMPARE(s.calls.last(), u"close"_s);
        }

        // Written through to the store: a fresh start reads it.
        Container next;
        auto &prefs = next.put(std::make_unique<storage::PrefHelper>());
        prefs.init();
        QCOMPARE(prefs.getEnv(), env);
        QCOMPARE(prefs.getString(storage::prefkeys::isDevNetwork), std::optional(u"true"_s));
        QCOMPARE(prefs.getEpubZip(), std::optional(QString()));
        QCOMPARE(prefs.getPdfZip(), std::optional(QString()));
        QCOMPARE(prefs.getSpinoffZip(), std::optional(QString()));
        QCOMPARE(prefs.getStoryZip(), std::optional(kStory));
        QCOMPARE(prefs.getWebtoonZip(), std::optional(kWebtoon));
    }

    // The switch never moves the running client; the next start picks the hosts, and off the
    // internal network that is production, stored again.
    void afterDevANextStartOffTheInternalNetworkIsProduction_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("env");
        QTest::newRow("off the internal network") << false << u"production"_s;
        QTest::newRow("on the internal network") << true << u"development"_s;
    }

    void afterDevANextStartOffTheInternalNetworkIsProduction()
    {
        QFETCH(bool, internal);
        QFETCH(QString, env);
        TempAppDir dir;
        {
            Scene s(u"production"_s);
            QVERIFY(s.showToggle());
            s.r.click(u"envRadio_DEV"_s);
            s.clock.advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(s.calls.last(), u"close"_s, 10000);
        }

        Container next;
        auto &prefs = next.put(std::make_unique<storage::PrefHelper>());
        prefs.init();
        InternalNetwork network;
        network.setDevCheck(internal);
        FlavorConfig config;
        flavorInitialize(config, network, &prefs);

        QCOMPARE(config.name(), env);
        QCOMPARE(config.variable(hostkeys::apiHost), std::optional(ServiceHosts::forEnvironment(env).apiHost));
        QCOMPARE(prefs.getEnv(), env);
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        QTest::newRow("light") << false << u"dev_api_toggle"_s;
        QTest::newRow("dark") << true << u"dev_api_toggle_dark"_s;
    }

    // The selected radio's dot is drawn in the theme's primary colour.
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(QString, name);
        TempAppDir dir;
        Scene s(u"development"_s);
        QVERIFY(s.showToggle(dark));

        const QImage image = s.r.grab(name);

        QQuickItem *dot = DesignRenderer::findIn(s.r.find(u"envRadio_DEV"_s), u"radioDot"_s);
        QVERIFY(dot);
        const QColor primary = dot->property("color").value<QColor>();
        const QPoint centre = DesignRenderer::centreOf(dot);
        QVERIFY2(closeTo(image.pixel(centre), primary.rgb()), qPrintable(hex(image.pixel(centre))));
    }

    // The drawer loads the registered switch on the internal network, 4 above its logout button.
    void theDrawerHoldsTheSwitchOnTheInternalNetwork_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theDrawerHoldsTheSwitchOnTheInternalNetwork()
    {
        QFETCH(bool, dark);
        TempAppDir dir;
        Scene s(u"stage"_s);
        s.r.container.read<InternalNetwork>().setDevCheck(true);
        shell::ShellContext::attach(s.r.engine, s.r.container).setBuildString(u"1.0.0+1"_s);
        s.r.setDark(dark);
        QVERIFY(s.r.show("import QtQuick\nimport Tindral.Design\nimport Tindral.Ui\n"
                         "Rectangle {\n"
                         "  color: Theme.colors.uiBackground\n"
                         "  MainRailDrawerView { objectName: \"drawer\"; height: parent.height }\n"
                         "}\n",
                         QSize(400, 760)));

        QQuickItem *toggle = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((toggle = s.r.find(u"devApiToggle"_s)), 10000);
        QVERIFY(s.r.find(u"autoUpdateEntry"_s));
        QVERIFY(s.r.find(u"addressInput"_s));
        // On the stored environment, as on the sign-in screen.
        QVERIFY(DesignRenderer::findIn(DesignRenderer::findIn(toggle, u"envRadio_STG"_s), u"radioDot"_s));
        QQuickItem *logout = s.r.find(u"logoutButton"_s);
        QCOMPARE(toggle->mapToScene(QPointF(0, toggle->height())).y() + 4, logout->mapToScene(QPointF(0, 0)).y());

        s.r.grab(dark ? u"drawer_internal_dark"_s : u"drawer_internal_light"_s);
    }
};

QTEST_MAIN(TestDevApiToggle)
#include "tst_dev_api_toggle.moc"
