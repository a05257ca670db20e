/*
 * Checks how crash reporting is set up at start-up and how the remote settings document then
 * changes it. configureSentryOptions turns the env file into an address and options, a
 * ReportingClient is built from them at a trace rate of 0.1, and applyListedSampleRate raises that
 * to 1.0 when the document lists the stored member in encrypted form. RemoteSettings gets the
 * document through a fetch function, which the tests point at a local HTTP receiver or replace
 * with a coroutine of their own. Other tests cover the reply's deletion and the filter for
 * assertion errors.
 */
#include "shell/startup/crash_reporter_setup.h"
#include "shell/startup/env_file.h"
#include "shell/startup/remote_settings.h"
#include "shell/startup/sentry_id.h"
#include "support/await_task.h"
#include "support/http_receiver.h"
#include "support/manual_clock.h"
#include "support/report_capture.h"

#include <QNetworkReply>
#include <QSet>
#include <QTest>

using namespace tindral;
using namespace tindral::shell;

namespace {

constexpr auto kSettingsPath = "/tindral/settings.json";
// Shared by the lists the tests encrypt and by envWith; with different keys the listed member
// would not be recognised.
const QString kKey = QStringLiteral("test-key");

// Both keys are written each time, so envWith({}) stands for an address that is present but empty,
// with the encryption key in place.
EnvFile envWith(const QString &dsn)
{
    return EnvFile({{QStringLiteral("SENTRY_DSN"), dsn}, {QStringLiteral("SENTRY_ENCRYPTION_KEY"), kKey}});
}

// A reporter as the start-up makes it: default rate, nothing sent.
std::unique_ptr<platform::ReportingClient> startedReporter()
{
    const std::optional<CrashReporterSetup> setup
        = configureSentryOptions(envWith(QStringLiteral("https://k@r.example/1")), QStringLiteral("production"),
                                 QStringLiteral("tindral@1.0.0+1"));
    return setup ? platform::ReportingClient::forDsn(setup->dsn, setup->options, QStringLiteral("tindral/test"))
                 : nullptr;
}

// Sees every network reply of the application go: through the event loop (a deferred delete) or
// straight away.
class ReplyDeletions final : public QObject
{
public:
    // On the application object the filter sees the events of all objects in its thread, so it
    // must be installed before the fetch creates the reply.
    ReplyDeletions() { QCoreApplication::instance()->installEventFilter(this); }
    ~ReplyDeletions() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Deletion events delivered to replies, which deleteLater() posts, against replies actually
    // destroyed. A plain delete raises the second count alone.
    int deferred = 0;
    int destroyed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!qobject_cast<QNetworkReply *>(watched))
            return false;
        if (event->type() == QEvent::DeferredDelete)
            ++deferred;
        // Connects once per reply; a second connection would count one destruction twice. The
        // pointers are compared, not followed, so they may outlive their objects.
        if (!m_seen.contains(watched)) {
            m_seen.insert(watched);
            connect(watched, &QObject::destroyed, this, [this] { ++destroyed; });
        }
        // Returning false lets the event go on, so watching changes nothing for the reply.
        return false;
    }

private:
    QSet<QObject *> m_seen;
};

} // namespace

class TestCrashReporterSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sampleRate_data()
    {
        // The member's id is in the list in encrypted form, behind an entry that is not one of
        // these ids: the search has to get past "zz" to reach it.
        const QByteArray listed
            = "{\"mem_seq\": [\"zz\", \"" + encryptSentryId(QStringLiteral("123"), kKey).toLatin1() + "\"]}";
        QTest::addColumn<QString>("memberSeq"); // empty: none stored
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("rate");
        QTest::newRow("listed member") << "123" << 200 << listed << 1.0;
        QTest::newRow("other member") << "456" << 200 << listed << 0.1;
        QTest::newRow("plain number not listed") << "123" << 200 << QByteArray(R"({"mem_seq": ["123"]})") << 0.1;
        QTest::newRow("no member stored") << "" << 200 << listed << 0.1;
        QTest::newRow("settings missing") << "123" << 404 << QByteArray("{}") << 0.1;
        QTest::newRow("list of another type") << "123" << 200 << QByteArray(R"({"mem_seq": "U520"})") << 0.1;
        QTest::newRow("document not an object") << "123" << 200 << QByteArray("[1]") << 0.1;
    }
    void sampleRate()
    {
        QFETCH(QString, memberSeq);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(double, rate);
        test::HttpReceiver receiver;
        receiver.reply(QStringLiteral("GET"), QLatin1String(kSettingsPath), {status, body});
        RemoteSettings settings(RemoteSettings::httpFetch([&receiver] { return receiver.baseUrl(); }));
        const std::unique_ptr<platform::ReportingClient> reporter = startedReporter();
        QVERIFY(reporter);
        // The rate before the document is read, so a row expecting 1.0 shows a real change.
        QCOMPARE(reporter->options().tracesSampleRate, 0.1);
        QCOMPARE(reporter->options().environment, QStringLiteral("production"));
        QCOMPARE(reporter->options().debug, false);

        const std::optional<QString> member = memberSeq.isEmpty() ? std::nullopt : std::optional<QString>(memberSeq);
        test::awaitTask(applyListedSampleRate(settings, reporter.get(), envWith({}), member));
        QCOMPARE(reporter->options().tracesSampleRate, rate);
        // Without a stored member there is nothing to look up, and the document is not even
        // requested.
        QCOMPARE(receiver.count(QLatin1String(kSettingsPath)), member ? 1 : 0);
    }

    // Another caller's fetch may hold the document first (the router asks for it at the splash):
    // the rate is in place before that caller goes on to start a trace.
    void listedRateLandsBeforeAnyoneSeesTheDocument()
    {
        using namespace std::chrono_literals;
        const QByteArray listed
            = "{\"mem_seq\": [\"" + encryptSentryId(QStringLiteral("123"), kKey).toLatin1() + "\"]}";
        test::ManualClock clock;
        int fetches = 0;
        // The first fetch (the reporter's) answers after the second (the router's).
        RemoteSettings settings([&clock, &fetches, listed]() -> QCoro::Task<RemoteSettings::Reply> {
            // The count tells the callers apart: the reporter's fetch answers at 200 ms, the
            // router's at 100 ms.
            const auto answerAfter = ++fetches == 1 ? 200ms : 100ms;
            co_await clock.wait(answerAfter);
            co_return RemoteSettings::Reply{200, listed};
        });
        const std::unique_ptr<platform::ReportingClient> reporter = startedReporter();
        QVERIFY(reporter);
        // A QCoro task starts running when it is called, so this takes the first fetch before the
        // router exists; the task is kept until both answers are in.
        const QCoro::Task<void> applying
            = applyListedSampleRate(settings, reporter.get(), envWith({}), QStringLiteral("123"));

        std::optional<double> rateSeen;
        // Named rather than called on the spot: the coroutine uses the lambda's captures after its
        // first suspension, so the lambda must live as long as the task.
        const auto router = [&]() -> QCoro::Task<void> {
            const std::optional<QJsonObject> document = co_await settings.fetchRemoteSettings();
            if (document)
                rateSeen = reporter->options().tracesSampleRate;
        };
        const QCoro::Task<void> routing = router();
        // At 100 ms the router has its document while the reporter's fetch is still waiting. The
        // rate must be 1.0 already, so it cannot depend on the reporter's own answer.
        clock.advance(100ms);
        QCOMPARE(rateSeen, std::optional<double>(1.0));
        // At 200 ms the late answer arrives and leaves the rate as it is; no third fetch is made.
        clock.advance(100ms);
        QCOMPARE(reporter->options().tracesSampleRate, 1.0);
        QCOMPARE(fetches, 2);
    }

    void missingAddressTurnsReportingOff() { QVERIFY(!configureSentryOptions(envWith({}), std::nullopt, {})); }

    void environmentDefaultsToDevelopment()
    {
        const auto setup = configureSentryOptions(envWith(QStringLiteral("https://k@r.example/1")), std::nullopt, {});
        QVERIFY(setup);
        QCOMPARE(setup->options.environment, QStringLiteral("development"));
    }

    // A failed fetch holds nothing, so the next caller asks again; a good one is held.
    void remoteSettingsRetryUntilHeld()
    {
        test::HttpReceiver receiver;
        receiver.reply(QStringLiteral("GET"), QLatin1String(kSettingsPath), {404, "{}"});
        RemoteSettings settings(RemoteSettings::httpFetch([&receiver] { return receiver.baseUrl(); }));
        // Two calls, two requests: the 404 is not held, whichever method asks.
        QVERIFY(!QCoro::waitFor(settings.fetchRemoteSettings()));
        QVERIFY(!QCoro::waitFor(settings.isSentryTransactionEnabled()));
        QCOMPARE(receiver.count(QLatin1String(kSettingsPath)), 2);

        receiver.reply(QStringLiteral("GET"), QLatin1String(kSettingsPath), {200, R"({"sentry_transaction": true})"});
        QVERIFY(QCoro::waitFor(settings.isSentryTransactionEnabled()));
        QVERIFY(QCoro::waitFor(settings.isSentryTransactionEnabled()));
        // The first call above makes the third request and the second call is served from the held
        // document; a fourth request would mean it was not kept.
        QCOMPARE(receiver.count(QLatin1String(kSettingsPath)), 3);
        const auto request = receiver.requests().last();
        // The document is asked for without the member's session.
        QVERIFY(!request.headers.contains(QStringLiteral("session-id")));
        QVERIFY(!request.headers.contains(QStringLiteral("session")));
    }

    // The fetch resumes inside the reply's `finished` and runs to its end there: the reply must
    // not be deleted under that signal, only from the event loop afterwards.
    void replyIsDeletedAfterItsSignal_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answered") << 200;
        QTest::newRow("failed") << 500;
    }
    void replyIsDeletedAfterItsSignal()
    {
        QFETCH(int, status);
        test::HttpReceiver receiver;
        receiver.reply(QStringLiteral("GET"), QLatin1String(kSettingsPath), {status, R"({"proxy": true})"});
        ReplyDeletions deletions;
        RemoteSettings settings(RemoteSettings::httpFetch([&receiver] { return receiver.baseUrl(); }));
        const std::optional<QJsonObject> document = test::awaitTask(settings.fetchRemoteSettings());
        QCOMPARE(document.has_value(), status == 200);
        // Waits with the event loop running, where the deferred delete is carried out.
        QTRY_COMPARE(deletions.destroyed, 1);
        QCOMPARE(deletions.deferred, 1);
    }

    void transactionFlag_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("true") << QByteArray(R"({"sentry_transaction": true})") << true;
        QTest::newRow("false") << QByteArray(R"({"sentry_transaction": false})") << false;
        // A JSON true is needed; the same word as text does not switch transactions on.
        QTest::newRow("text true") << QByteArray(R"({"sentry_transaction": "true"})") << false;
        QTest::newRow("absent") << QByteArray(R"({})") << false;
    }
    void transactionFlag()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, enabled);
        RemoteSettings settings([body]() -> QCoro::Task<RemoteSettings::Reply> {
            co_return RemoteSettings::Reply{200, body};
        });
        QCOMPARE(QCoro::waitFor(settings.isSentryTransactionEnabled()), enabled);
    }

    // The configured filter in front of real delivery: assertion failures never leave the machine.
    void assertionErrorsAreNeverSent_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("assertion") << "_AssertionError: 'x != null': is not true." << false;
        QTest::newRow("assertion inside a longer name") << "Wrapped_AssertionErrorImpl: failed" << false;
        QTest::newRow("state error") << "StateError: Bad state" << true;
        QTest::newRow("plain text") << "Network check error" << true;
    }
    void assertionErrorsAreNeverSent()
    {
        QFETCH(QString, error);
        QFETCH(bool, sent);
        test::HttpReceiver receiver;
        receiver.reply(QStringLiteral("POST"), QStringLiteral("/api/9/envelope/"), {200, "{}"});
        // The last part of the address, 9, becomes the project in the request path
        // /api/9/envelope/.
        const QString dsn = QStringLiteral("http://key@127.0.0.1:%1/9").arg(receiver.port());
        const auto setup = configureSentryOptions(envWith(dsn), QStringLiteral("stage"), {});
        QVERIFY(setup);
        const std::optional<platform::ReportDsn> endpoint = platform::ReportDsn::parse(setup->dsn);
        QVERIFY(endpoint);
        // Built as the DSN's own client is, with its transport in view.
        auto transport = std::make_unique<platform::HttpReportTransport>(*endpoint, QStringLiteral("tindral/test"));
        const platform::HttpReportTransport &delivery = *transport;
        // The client owns the transport from here on; delivery stays a valid reference as long as
        // the client lives.
        platform::ReportingClient client(setup->options, std::move(transport), endpoint->text);
        client.captureException(error, {}, {});
        client.captureMessage(QStringLiteral("marker")); // always sent: shows delivery has happened
        // Every report sent has its reply: the receiver has them all.
        QTRY_COMPARE_WITH_TIMEOUT(delivery.inFlight(), 0, 10000);
        // The marker alone makes 1, marker and error make 2. Counting the marker keeps a dropped
        // error apart from a report that is merely late.
        QCOMPARE(receiver.count(QStringLiteral("/api/9/envelope/")), sent ? 2 : 1);
        for (const auto &request : receiver.requests())
            QCOMPARE(test::parseEnvelope(request.body).payload.value(QStringLiteral("environment")).toString(),
                     QStringLiteral("stage"));
    }
};

QTEST_GUILESS_MAIN(TestCrashReporterSetup)
#include "tst_crash_reporter_setup.moc"
