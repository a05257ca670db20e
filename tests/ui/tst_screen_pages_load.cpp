// The load report of the screens this layer hands the router, as their pages wrap them: nothing
// is reported while a page exists without a window that drew it, and the first frame of its
// window closes the route's pending measurement. Drawn offscreen with the software scene graph;
// the reporter's transactions are captured as sent.

#include "design/design_system.h"
#include "platform/reporting_client.h"
#include "service/http/network_state_notifier.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "shell/startup/remote_settings.h"
#include "support/await_task.h"
#include "support/report_capture.h"
#include "support/service_fakes.h"
#include "ui/ui_registration.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// The route tracker with tracing on, over a scripted network state and a reporting client whose
// transport keeps what it sends.
struct LoadFixture
{
    LoadFixture()
    {
        container.put<platform::ConnectivityMonitor>(std::make_unique<test::FakeConnectivityMonitor>());
        container.read<NetworkStateNotifier>();
        container.put(std::make_unique<RemoteSettings>([]() -> QCoro::Task<RemoteSettings::Reply> {
            co_return RemoteSettings::Reply{200, R"({"sentry_transaction": true})"};
        }));
        container.put(std::make_unique<platform::ReportingClient>(platform::ReportingOptions{.tracesSampleRate = 1.0},
                                                                  std::make_unique<test::CapturingTransport>(sent)));
        design::installDesignSystem(engine, container);
        ShellContext::attach(engine, container);
    }

    RouteNotifier &routes() { return container.read<RouteNotifier>(); }

    [[nodiscard]] QStringList transactions() const
    {
        QStringList names;
        for (const test::SentEnvelope &envelope : *sent) {
            if (envelope.itemType() == u"transaction"_s)
                names.append(envelope.payload.value(u"transaction"_s).toString());
        }
        return names;
    }

    std::shared_ptr<QList<test::SentEnvelope>> sent = std::make_shared<QList<test::SentEnvelope>>();
    Container container;
    QQmlEngine engine;
};

} // namespace

class TestScreenPagesLoad : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

private Q_SLOTS:
    void reportsAfterTheFirstFrame_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("location");
        QTest::newRow("dark-mode setting")
            << QString::fromLatin1(ui::kDarkModeSettingScreen) << u"/dark_mode_setting"_s;
        QTest::newRow("design system") << QString::fromLatin1(ui::kDesignSystemScreen) << u"/design"_s;
    }
    void reportsAfterTheFirstFrame()
    {
        QFETCH(QString, page);
        QFETCH(QString, location);
        LoadFixture f;
        test::awaitTask(f.routes().startScreenLoad(location));
        QCOMPARE(f.routes().currentLocation(), std::optional<QString>(location));

        QQmlComponent component(&f.engine, QUrl(page));
        std::unique_ptr<QObject> created(component.create());
        QVERIFY2(created, qPrintable(component.errorString()));
        auto *screen = qobject_cast<QQuickItem *>(created.get());
        QVERIFY(screen);
        // Whatever the page queued while it was made has run by the time this does.
        bool drained = false;
        QMetaObject::invokeMethod(
            this, [&drained] { drained = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(drained, 10000);
        QCOMPARE(f.routes().currentLocation(), std::optional<QString>(location));
        QCOMPARE(f.transactions(), QStringList());

        QQuickWindow window;
        window.resize(480, 640);
        screen->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(f.transactions(), QStringList{location}, 10000);
        QCOMPARE(f.routes().currentLocation(), std::nullopt);
        screen->setParentItem(nullptr);
    }
};

QTEST_MAIN(TestScreenPagesLoad)
#include "tst_screen_pages_load.moc"
