/*
 * Drives RouteNotifier inside a container filled with fakes and checks what comes out. Short event
 * strings change the login, start-up or network state or navigate directly; the tests then read
 * the resulting location, the notified signal, the shelf selections or the envelopes captured from
 * the reporting client. The fixture puts its replacements into the container before the notifier
 * is first read. Several tests depend on whether that first read comes before or after the state
 * changes.
 */
#include "platform/reporting_client.h"
#include "service/http/network_state_notifier.h"
#include "shell/router/offline_shelf_selection.h"
#include "shell/router/route_notifier.h"
#include "shell/startup/remote_settings.h"
#include "shell/state/app_flags.h"
#include "support/report_capture.h"
#include "support/service_fakes.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::shell;

namespace {

// Stands in for the real shelf holder and only counts requests, so a test can see that the
// redirect asked for the selection.
class RecordingShelfSelection final : public OfflineShelfSelection
{
public:
    void selectOfflineShelf() override { ++selections; }
    int selections = 0;
};

// Builds a fetch function that gives the same reply on each call without waiting for anything. The
// counter is optional; when given, it must outlive the returned function, which keeps the bare
// pointer.
RemoteSettings::Fetch answering(int status, QByteArray body, int *calls = nullptr)
{
    // The captures live in the lambda object and not in the coroutine frame, so the function
    // object must stay alive until the coroutine body has run.
    return [status, body, calls]() -> QCoro::Task<RemoteSettings::Reply> {
        if (calls)
            ++*calls;
        co_return RemoteSettings::Reply{status, body};
    };
}

// A container with the states the router reads: the real network state over a scripted
// connectivity monitor, fakes where the real holder lives in a later subsystem.
struct RouterFixture
{
    // The argument is the body of the remote settings reply. Tracing is off in the default, so
    // tests of navigation alone need not account for screen-load envelopes.
    explicit RouterFixture(QByteArray settings = R"({"sentry_transaction": false})")
    {
        auto fakeMonitor = std::make_unique<test::FakeConnectivityMonitor>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // apply() still has to steer the monitor.
        monitor = fakeMonitor.get();
        container.put<platform::ConnectivityMonitor>(std::move(fakeMonitor));
        // Listening from here on, as in the client, where start-up creates it before the router.
        container.read<NetworkStateNotifier>();
        shelf = &container.put(std::make_unique<RecordingShelfSelection>());
        // Publishes the same recorder under its interface type, so code asking for
        // OfflineShelfSelection reaches the object whose counter the tests read.
        container.registerRef<OfflineShelfSelection>(*shelf);
        container.put(std::make_unique<RemoteSettings>(answering(200, settings)));
        // A sample rate of 1.0 keeps sampling from dropping transactions, which lets the tests
        // compare exact lists. The transport is given the list that the tests read through sent.
        auto client = std::make_unique<platform::ReportingClient>(platform::ReportingOptions{.tracesSampleRate = 1.0},
                                                                  std::make_unique<test::CapturingTransport>(sent));
        reporter = &container.put(std::move(client));
    }

    RouteNotifier &notifier() { return container.read<RouteNotifier>(); }
    QString location() { return notifier().router()->location(); }
    // Translates one event word into a change at its source: the monitor for connection changes,
    // the network notifier for an unavailable service, the state holders for start-up and login.
    // Navigation takes the rest of the string as its path, so "go /auth" drops three characters
    // and "push /auth" drops five. An unknown word aborts the run, so a typing error in a data row
    // cannot pass as an event without effect.
    void apply(const QString &event)
    {
        if (event == QLatin1String("init"))
            container.read<InitializationState>().setValue(true);
        else if (event == QLatin1String("login"))
            container.read<LoginState>().setValue(true);
        else if (event == QLatin1String("logout"))
            container.read<LoginState>().setValue(false);
        else if (event == QLatin1String("offline"))
            monitor->change({platform::ConnectionKind::none});
        else if (event == QLatin1String("unavailable"))
            container.read<NetworkStateNotifier>().setServiceUnavailable();
        else if (event == QLatin1String("online"))
            monitor->change({platform::ConnectionKind::ethernet});
        else if (event.startsWith(QLatin1String("go ")))
            notifier().router()->go(event.mid(3));
        else if (event.startsWith(QLatin1String("push ")))
            notifier().router()->push(event.mid(5));
        else
            qFatal("unknown event");
    }

    Container container;
    // The three pointers are borrowed from objects handed to the container, and are usable only
    // while it lives.
    test::FakeConnectivityMonitor *monitor = nullptr;
    RecordingShelfSelection *shelf = nullptr;
    platform::ReportingClient *reporter = nullptr;
    // Default member initialisers run before the constructor body, so the list already exists when
    // the transport is built. Shared ownership lets the transport hold it as well.
    std::shared_ptr<QList<test::SentEnvelope>> sent = std::make_shared<QList<test::SentEnvelope>>();
};

// Keeps the order in which envelopes were captured. A payload without the key yields an empty
// string instead of being skipped, so an index here matches the same index in the list of
// envelopes.
QStringList transactionNames(const QList<test::SentEnvelope> &sent)
{
    QStringList names;
    for (const test::SentEnvelope &envelope : sent)
        names.append(envelope.payload.value(QStringLiteral("transaction")).toString());
    return names;
}

} // namespace

class TestRouteNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each event is followed by the location the router must show.
    void reevaluation_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("locations");
        // Until initialisation ends, neither navigation nor login moves the router off the splash
        // screen.
        QTest::newRow("held on splash before init")
            << QStringList{"go /main_webview", "push /auth", "login", "go /my_shelf/all"}
            << QStringList{"/splash", "/splash", "/splash", "/splash"};
        QTest::newRow("splash ends logged out, deep-link login follows")
            << QStringList{"init", "login"} << QStringList{"/auth", "/main_webview"};
        // The login made before initialisation is remembered: the "init" step goes straight to the
        // web view and not to "/auth".
        QTest::newRow("logout on the web view")
            << QStringList{"login", "init", "logout"} << QStringList{"/splash", "/main_webview", "/auth"};
        // Coming back online does not restore "/b2bEmail"; leaving the shelf leads to the web view
        // whatever was open before the drop.
        QTest::newRow("b2b survives until the connection drops")
            << QStringList{"login", "init", "go /b2bEmail", "offline", "online"}
            << QStringList{"/splash", "/main_webview", "/b2bEmail", "/my_shelf/all", "/main_webview"};
        // The last step takes more than one decision. From the shelf, being connected leads to
        // "/main_webview", and from there being logged out leads to "/auth", so the redirect has
        // to be applied again to its own result. The row also shows that a monitor report of a
        // connection ends the unavailable state.
        QTest::newRow("service unavailable, then back")
            << QStringList{"init", "unavailable", "online"} << QStringList{"/auth", "/my_shelf/all", "/auth"};
        // Being offline does not override the hold on splash; the shelf appears only with "init".
        QTest::newRow("offline at start, online after init")
            << QStringList{"offline", "init", "online"} << QStringList{"/splash", "/my_shelf/all", "/auth"};
        QTest::newRow("unknown location refused")
            << QStringList{"init", "login", "go /nowhere"} << QStringList{"/auth", "/main_webview", "/main_webview"};
    }
    void reevaluation()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, locations);
        RouterFixture fixture;
        // Also reads the notifier before the first event, so the events that follow act on a
        // router that already exists.
        QCOMPARE(fixture.location(), QStringLiteral("/splash"));
        // Both lists need the same length: a missing location would be read out of range, and a
        // surplus one would never be compared.
        for (qsizetype i = 0; i < events.size(); ++i) {
            fixture.apply(events.at(i));
            // A plain comparison would not say which step failed, so the message carries the event
            // and the location reached.
            QVERIFY2(fixture.location() == locations.at(i),
                     qPrintable(events.at(i) + QStringLiteral(" -> ") + fixture.location()));
        }
    }

    // Only a real change makes the router ask again.
    void notifiesOnlyOnChange_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("notifications");
        // "init-false" is handled in the test body, because apply() has no event that sets
        // initialisation to false.
        QTest::newRow("init false again") << "init-false" << 0;
        QTest::newRow("init true") << "init" << 1;
        QTest::newRow("login") << "login" << 1;
        // The fixture already starts out connected, so this report changes nothing.
        QTest::newRow("connected again") << "online" << 0;
        QTest::newRow("offline") << "offline" << 1;
    }
    void notifiesOnlyOnChange()
    {
        QFETCH(QString, event);
        QFETCH(int, notifications);
        RouterFixture fixture;
        // The spy must exist before the event, as it counts only signals emitted after it is
        // attached. Creating it also reads the notifier first.
        QSignalSpy spy(&fixture.notifier(), &RouteNotifier::notified);
        if (event == QLatin1String("init-false"))
            fixture.container.read<InitializationState>().setValue(false);
        else
            fixture.apply(event);
        QCOMPARE(spy.count(), notifications);
    }

    void offlineSelectsTheShelfTabs()
    {
        RouterFixture fixture;
        fixture.apply(QStringLiteral("init"));
        QCOMPARE(fixture.shelf->selections, 0);
        fixture.apply(QStringLiteral("offline"));
        // This is the test's first read of the notifier. Asking for the location before looking at
        // the counter ensures the decision for the shelf has been taken by then.
        QCOMPARE(fixture.location(), QStringLiteral("/my_shelf/all"));
        // A lower bound, because the redirect may be asked more than once for a single change and
        // each answer may select the shelf again.
        QVERIFY(fixture.shelf->selections >= 1);
    }

    // Follows the life of a screen load: deciding on a location opens one, currentLocation() shows
    // it while pending, and finishing it sends a transaction named after the route and clears it.
    // With the events below, splash is finished, "/auth" is replaced before it finishes, and the
    // web view is finished, which leaves two transactions.
    void screenLoadsAreTraced()
    {
        RouterFixture fixture(R"({"sentry_transaction": true})");
        RouteNotifier &notifier = fixture.notifier();
        QCOMPARE(notifier.currentLocation(), QStringLiteral("/splash"));
        notifier.finishScreenLoad(QStringLiteral("SplashScreen"));
        // The finished load must leave no pending location, otherwise splash would be reported as
        // the previous screen of the next load.
        QVERIFY(!notifier.currentLocation());

        fixture.apply(QStringLiteral("init"));
        QCOMPARE(notifier.currentLocation(), QStringLiteral("/auth"));
        fixture.apply(QStringLiteral("login"));
        notifier.finishScreenLoad(QStringLiteral("MainWebviewScreen"));
        // The main web view finishes its own load through the web-view session.
        notifier.finishScreenLoad(QStringLiteral("/main_webview"));

        const QList<test::SentEnvelope> sent = *fixture.sent;
        // Two finish calls were made for the web view but only one transaction is expected, and
        // the abandoned "/auth" load sends none.
        QCOMPARE(transactionNames(sent), (QStringList{"/splash", "/main_webview"}));
        const QJsonObject cold = sent.at(0).traceContext();
        QCOMPARE(cold.value(QStringLiteral("op")).toString(), QStringLiteral("ui.load"));
        QCOMPARE(cold.value(QStringLiteral("data")).toObject().value(QStringLiteral("start_type")).toString(),
                 QStringLiteral("cold"));
        // The time differs on each run, so only the separator between date and time is checked.
        QVERIFY(cold.value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("timestamp"))
                    .toString()
                    .contains(QLatin1Char('T')));
        // "/auth" was still pending when "/main_webview" started, so it became the previous screen.
        const QJsonObject warm = sent.at(1).traceContext().value(QStringLiteral("data")).toObject();
        QCOMPARE(warm.value(QStringLiteral("start_type")).toString(), QStringLiteral("warm"));
        QCOMPARE(warm.value(QStringLiteral("previous_screen")).toString(), QStringLiteral("/auth"));
    }

    // A refresh asks the redirect about the current location first: once a finished load has
    // cleared it, that location starts a load of its own with no previous screen.
    void previousScreenIsNoneAfterAFinishedLoad()
    {
        RouterFixture fixture(R"({"sentry_transaction": true})");
        fixture.notifier().finishScreenLoad(QStringLiteral("SplashScreen"));
        // Initialisation has not ended, so the redirect keeps the pushed route on splash and the
        // second load has the same name as the first.
        fixture.notifier().router()->push(QStringLiteral("/splash"));
        fixture.notifier().finishScreenLoad(QStringLiteral("SplashScreen"));
        QCOMPARE(transactionNames(*fixture.sent), (QStringList{"/splash", "/splash"}));
        const QJsonObject data = fixture.sent->at(1).traceContext().value(QStringLiteral("data")).toObject();
        // Only the first load of a notifier is cold; returning to the same route still counts as
        // warm.
        QCOMPARE(data.value(QStringLiteral("start_type")).toString(), QStringLiteral("warm"));
        // The absence of a previous screen is reported as the literal text "none", not as a
        // missing field.
        QCOMPARE(data.value(QStringLiteral("previous_screen")).toString(), QStringLiteral("none"));
    }

    void nothingTracedWhenSwitchedOff()
    {
        // The setting is the string "true" here, not the JSON boolean, and must not switch tracing
        // on.
        RouterFixture fixture(R"({"sentry_transaction": "true"})");
        fixture.apply(QStringLiteral("init"));
        // The location is tracked even with tracing off, so the empty list below comes from the
        // switch and not from a missing load.
        QCOMPARE(fixture.notifier().currentLocation(), QStringLiteral("/auth"));
        fixture.notifier().finishScreenLoad(QStringLiteral("AuthScreen"));
        QVERIFY(fixture.sent->isEmpty());
    }

    void webviewPagesAreTraced()
    {
        RouterFixture fixture(R"({"sentry_transaction": true})");
        // Login comes before "init" so that the router settles on the web view, the location these
        // page sessions are traced from.
        fixture.apply(QStringLiteral("login"));
        fixture.apply(QStringLiteral("init"));
        RouteNotifier &notifier = fixture.notifier();
        QCOMPARE(notifier.currentLocation(), QStringLiteral("/main_webview"));

        notifier.startWebviewNavigation(QStringLiteral("https://web.example/v4/home"));
        notifier.startWebviewNavigation(QStringLiteral("https://web.example/v4/story")); // ends the first session
        // Ends the navigation inside the open session; the session itself is closed by the next
        // call.
        notifier.finishWebviewNavigation();
        notifier.finishWebviewSession();
        notifier.finishWebviewSession(); // nothing open: nothing sent

        const QList<test::SentEnvelope> sent = *fixture.sent;
        // One session ends when the second page starts and the other through
        // finishWebviewSession(). The screen load of "/main_webview" is never finished in this
        // test, so it does not appear.
        QCOMPARE(transactionNames(sent), (QStringList{"webview_navigation_session", "webview_navigation_session"}));
        const test::SentEnvelope &second = sent.at(1);
        const QJsonObject data = second.traceContext().value(QStringLiteral("data")).toObject();
        QCOMPARE(second.traceContext().value(QStringLiteral("op")).toString(), QStringLiteral("webview.session"));
        QCOMPARE(data.value(QStringLiteral("webview_page")).toString(), QStringLiteral("https://web.example/v4/story"));
        QCOMPARE(data.value(QStringLiteral("session_type")).toString(), QStringLiteral("webview"));
        const QJsonArray spans = second.payload.value(QStringLiteral("spans")).toArray();
        // The second session holds only its own navigation; the one from the first page must not
        // carry over.
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans.at(0).toObject().value(QStringLiteral("op")).toString(), QStringLiteral("webview.navigation"));
        QCOMPARE(spans.at(0)
                     .toObject()
                     .value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("navigation_type"))
                     .toString(),
                 QStringLiteral("webview"));
    }

    void webviewNotTracedAwayFromTheWebView()
    {
        RouterFixture fixture(R"({"sentry_transaction": true})");
        // Nobody is logged in, so this leads to "/auth" and the navigation started next has no web
        // view behind it.
        fixture.apply(QStringLiteral("init"));
        fixture.notifier().startWebviewNavigation(QStringLiteral("https://web.example/"));
        fixture.notifier().finishWebviewSession();
        QVERIFY(!transactionNames(*fixture.sent).contains(QStringLiteral("webview_navigation_session")));
    }

    void navigationLeavesABreadcrumb()
    {
        RouterFixture fixture;
        // Reading the location first puts the router on splash before "init", so the later step is
        // recorded as a move away from it.
        QCOMPARE(fixture.location(), QStringLiteral("/splash"));
        fixture.apply(QStringLiteral("init"));
        // Breadcrumbs are not sent alone but travel with the next event, so a message is captured
        // to bring them out. Tracing is off in this fixture, which shows that the trail does not
        // depend on it.
        fixture.reporter->captureMessage(QStringLiteral("probe"));
        const QJsonArray crumbs = fixture.sent->last()
                                      .payload.value(QStringLiteral("breadcrumbs"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray();
        // Only the newest crumb is compared, so earlier ones may exist without breaking the test.
        QCOMPARE(crumbs.last().toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("/splash -> /auth"));
    }
};

QTEST_GUILESS_MAIN(TestRouteNotifier)
#include "tst_route_notifier.moc"
