// The screen-load report of every top-level screen: after the first frame its window draws, it
// closes the route's pending load measurement through the route tracker, once. Drawn offscreen
// with the software scene graph; the reporter's transactions are captured as sent.

#include "design/design_system.h"
#include "platform/reporting_client.h"
#include "service/http/network_state_notifier.h"
#include "shell/router/route_notifier.h"
#include "shell/shell_context.h"
#include "shell/startup/remote_settings.h"
#include "support/await_task.h"
#include "support/report_capture.h"
#include "support/service_fakes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// The client's pieces the tracker reads: the network state over a scripted monitor, the remote
// settings answering as told, and a reporting client whose transport keeps what it sends.
struct LoadFixture
{
    explicit LoadFixture(bool tracing)
    {
        container.put<platform::ConnectivityMonitor>(std::make_unique<test::FakeConnectivityMonitor>());
        container.read<NetworkStateNotifier>();
        const QByteArray settings = tracing ? R"({"sentry_transaction": true})" : R"({"sentry_transaction": false})";
        container.put(std::make_unique<RemoteSettings>([settings]() -> QCoro::Task<RemoteSettings::Reply> {
            co_return RemoteSettings::Reply{200, settings};
        }));
        container.put(std::make_unique<platform::ReportingClient>(platform::ReportingOptions{.tracesSampleRate = 1.0},
                                                                  std::make_unique<test::CapturingTransport>(sent)));
        design::installDesignSystem(engine, container);
        ShellContext::attach(engine, container);
    }

    RouteNotifier &routes() { return container.read<RouteNotifier>(); }

    // Opens the load measurement of `location` as a route change does, and waits until it is pending.
    void startLoad(const QString &location)
    {
        test::awaitTask(routes().startScreenLoad(location));
        QCOMPARE(routes().currentLocation(), std::optional<QString>(location));
    }

    // Shows the screens in a new window and waits until it has drawn.
    [[nodiscard]] QQuickItem *show(const QByteArray &qml)
    {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->resize(200, 200);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tindral.Shell\n" + qml, QUrl(u"qrc:/screen_load_test.qml"_s));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        view->setContent(component.url(), &component, component.create());
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view->rootObject();
    }

    // Makes the window draw one more frame and waits for it.
    [[nodiscard]] bool drawAgain(QQuickItem *root, int round)
    {
        QSignalSpy swapped(view.get(), &QQuickWindow::frameSwapped);
        root->setProperty("color", round % 2 ? QColor(Qt::red) : QColor(Qt::blue));
        return swapped.wait(2000);
    }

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
    std::unique_ptr<QQuickView> view;
};

} // namespace

class TestScreenLoad : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

private Q_SLOTS:
    // Without the remote setting nothing is measured: screens appear and nothing is sent.
    void tracingOffSendsNothing()
    {
        LoadFixture f(false);
        f.startLoad(u"/auth"_s);
        QQuickItem *root
            = f.show("Rectangle { ScreenLoadReport { objectName: \"report\"; screenName: \"AuthScreen\" } }");
        QVERIFY(root);
        QTRY_VERIFY_WITH_TIMEOUT(root->findChild<QObject *>(u"report"_s)->property("reported").toBool(), 10000);
        QVERIFY(f.drawAgain(root, 1));
        QVERIFY(f.sent->isEmpty());
    }

    // The first frame closes the pending load; a screen drawn again and again reports no more, so
    // the next route's measurement stays open for its own screen.
    void reportsOnceAfterFirstFrame()
    {
        LoadFixture f(true);
        f.startLoad(u"/auth"_s);
        QQuickItem *root = f.show("Rectangle { property int builds: 0\n"
                                  "  ScreenLoadReport { screenName: \"AuthScreen\" } }");
        QVERIFY(root);
        QTRY_COMPARE_WITH_TIMEOUT(f.transactions(), QStringList{u"/auth"_s}, 10000);
        QCOMPARE(f.routes().currentLocation(), std::nullopt);

        f.startLoad(u"/b2bEmail"_s);
        for (int round = 1; round <= 5; ++round)
            QVERIFY(f.drawAgain(root, round));
        QCOMPARE(f.transactions(), QStringList{u"/auth"_s});
        QCOMPARE(f.routes().currentLocation(), std::optional<QString>(u"/b2bEmail"_s));

        // A screen made later does report, and closes it.
        QQmlComponent late(&f.engine);
        late.setData("import Tindral.Shell\nScreenLoadReport { screenName: \"B2BEmailScreen\" }\n",
                     QUrl(u"qrc:/screen_load_late.qml"_s));
        std::unique_ptr<QObject> created(late.create());
        QVERIFY(created);
        qobject_cast<QQuickItem *>(created.get())->setParentItem(root);
        QVERIFY(f.drawAgain(root, 6));
        QTRY_COMPARE_WITH_TIMEOUT(f.transactions(), (QStringList{u"/auth"_s, u"/b2bEmail"_s}), 10000);
    }

    // Two screens in the same first frame (the rail and its page) close one transaction between
    // them; the second finds nothing pending.
    void twoScreensOneFrame()
    {
        LoadFixture f(true);
        f.startLoad(u"/main_webview"_s);
        QQuickItem *root = f.show("Rectangle {\n"
                                  "  ScreenLoadReport { objectName: \"rail\"; screenName: \"MainRailScreen\" }\n"
                                  "  ScreenLoadReport { objectName: \"page\"; screenName: \"MyShelfScreen\" }\n"
                                  "}\n");
        QVERIFY(root);
        QTRY_VERIFY_WITH_TIMEOUT(root->findChild<QObject *>(u"page"_s)->property("reported").toBool(), 10000);
        QVERIFY(root->findChild<QObject *>(u"rail"_s)->property("reported").toBool());
        QVERIFY(f.drawAgain(root, 1));
        QCOMPARE(f.transactions(), QStringList{u"/main_webview"_s});
    }
};

QTEST_MAIN(TestScreenLoad)
#include "tst_screen_load.moc"
