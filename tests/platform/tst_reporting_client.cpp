#include "platform/reporting_client.h"
#include "support/http_receiver.h"
#include "support/report_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

using namespace tindral;
using namespace tindral::platform;

using Envelope = test::SentEnvelope;
using test::parseEnvelope;

class TestReportingClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ReportingClient> recordingClient(ReportingOptions options)
    {
        return std::make_unique<ReportingClient>(std::move(options),
                                                 std::make_unique<test::CapturingTransport>(m_captured));
    }

    std::shared_ptr<QList<Envelope>> m_captured = std::make_shared<QList<Envelope>>();
    QList<Envelope> &m_sent = *m_captured;

private Q_SLOTS:
    void init() { m_sent.clear(); }

    void dsnEndpoint_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("endpoint"); // empty: refused
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "https://abc@reports.example.com/42"
                               << "https://reports.example.com/api/42/envelope/"
                               << "abc";
        QTest::newRow("port and path") << "http://k@127.0.0.1:9000/base/7"
                                       << "http://127.0.0.1:9000/base/api/7/envelope/"
                                       << "k";
        QTest::newRow("secret ignored") << "https://pub:secret@h.example/3/"
                                        << "https://h.example/api/3/envelope/"
                                        << "pub";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("placeholder word") << "none"
                                          << ""
                                          << "";
        QTest::newRow("no key") << "https://h.example/3"
                                << ""
                                << "";
        QTest::newRow("no project") << "https://k@h.example/"
                                    << ""
                                    << "";
        QTest::newRow("other scheme") << "ftp://k@h.example/3"
                                      << ""
                                      << "";
    }
    void dsnEndpoint()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        const std::optional<ReportDsn> parsed = ReportDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !endpoint.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->envelopeUrl.toString(), endpoint);
            QCOMPARE(parsed->publicKey, key);
        }
        QCOMPARE(ReportingClient::forDsn(dsn, {}, QStringLiteral("test/1")) != nullptr, !endpoint.isEmpty());
    }

    void exceptionTypeNames_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("type");
        QTest::newRow("prefix") << "_AssertionError: 'x' is not true"
                                << "_AssertionError";
        QTest::newRow("bare identifier") << "StateError"
                                         << "StateError";
        QTest::newRow("sentence") << "connection refused by host"
                                  << "Error";
        QTest::newRow("empty") << ""
                               << "Error";
    }
    void exceptionTypeNames()
    {
        QFETCH(QString, error);
        QFETCH(QString, type);
        QCOMPARE(exceptionTypeName(error), type);
    }

    // End to end: the scope, a message and an exception reach the DSN's endpoint over HTTP.
    void deliversEventsToTheEndpoint()
    {
        test::HttpReceiver receiver;
        receiver.reply(QStringLiteral("POST"), QStringLiteral("/api/42/envelope/"), {200, "{}"});
        const QString dsn = QStringLiteral("http://pubkey@127.0.0.1:%1/42").arg(receiver.port());
        auto client = ReportingClient::forDsn(
            dsn, {.environment = QStringLiteral("stage"), .release = QStringLiteral("tindral@1.0.0")},
            QStringLiteral("tindral/1.0.0"));
        QVERIFY(client);
        client->setUser(QStringLiteral("AAEC"));
        client->setExtra(QStringLiteral("screen"), QStringLiteral("/splash"));
        client->setTag(QStringLiteral("os"), QStringLiteral("linux"));
        client->addBreadcrumb(QStringLiteral("navigation"), QStringLiteral("/splash -> /auth"));

        client->captureMessage(QStringLiteral("hello"));
        client->captureException(
            QStringLiteral("FormatException: bad"), QStringLiteral("#0 main"),
            [](CrashScope &scope) { scope.setExtra(QStringLiteral("book_id"), QStringLiteral("77")); });
        QTRY_COMPARE_WITH_TIMEOUT(receiver.count(QStringLiteral("/api/42/envelope/")), 2, 10000);

        QList<Envelope> received;
        for (const test::ReceivedRequest &request : receiver.requests()) {
            QCOMPARE(request.method, QStringLiteral("POST"));
            QVERIFY(
                request.headers.value(QStringLiteral("x-sentry-auth")).contains(QStringLiteral("sentry_key=pubkey")));
            received.append(parseEnvelope(request.body));
        }
        std::sort(received.begin(), received.end(), [](const Envelope &a, const Envelope &b) {
            return a.payload.contains(QStringLiteral("message")) && !b.payload.contains(QStringLiteral("message"));
        });
        const QJsonObject message = received.at(0).payload;
        QCOMPARE(received.at(0).itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(received.at(0).header.value(QStringLiteral("event_id")), message.value(QStringLiteral("event_id")));
        QCOMPARE(message.value(QStringLiteral("message")).toObject().value(QStringLiteral("formatted")).toString(),
                 QStringLiteral("hello"));
        QCOMPARE(message.value(QStringLiteral("environment")).toString(), QStringLiteral("stage"));
        QCOMPARE(message.value(QStringLiteral("release")).toString(), QStringLiteral("tindral@1.0.0"));
        QCOMPARE(message.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("AAEC"));
        QCOMPARE(message.value(QStringLiteral("extra")).toObject().value(QStringLiteral("screen")).toString(),
                 QStringLiteral("/splash"));
        QCOMPARE(message.value(QStringLiteral("tags")).toObject().value(QStringLiteral("os")).toString(),
                 QStringLiteral("linux"));
        QCOMPARE(
            message.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray().size(),
            1);

        const QJsonObject exception = received.at(1).payload;
        const QJsonObject value = exception.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
        QCOMPARE(value.value(QStringLiteral("type")).toString(), QStringLiteral("FormatException"));
        QCOMPARE(value.value(QStringLiteral("value")).toString(), QStringLiteral("FormatException: bad"));
        QVERIFY(QJsonDocument(value).toJson().contains("#0 main"));
        const QJsonObject extras = exception.value(QStringLiteral("extra")).toObject();
        QCOMPARE(extras.value(QStringLiteral("book_id")).toString(), QStringLiteral("77"));
        QCOMPARE(extras.value(QStringLiteral("screen")).toString(), QStringLiteral("/splash"));
    }

    // The per-capture scope adds to that event only, never to the shared scope.
    void captureScopeStaysWithItsEvent()
    {
        auto client = recordingClient({});
        client->captureException(QStringLiteral("E"), {},
                                 [](CrashScope &scope) { scope.setTag(QStringLiteral("t"), QStringLiteral("1")); });
        client->captureMessage(QStringLiteral("after"));
        QCOMPARE(m_sent.size(), 2);
        QVERIFY(m_sent.at(0).payload.value(QStringLiteral("tags")).toObject().contains(QStringLiteral("t")));
        QVERIFY(!m_sent.at(1).payload.contains(QStringLiteral("tags")));
    }

    void eventFilter_data()
    {
        QTest::addColumn<QString>("verdict"); // what the filter does: drop, keep, rewrite
        QTest::addColumn<int>("delivered");
        QTest::addColumn<QString>("message");
        QTest::newRow("dropped") << "drop" << 0 << "";
        QTest::newRow("kept unchanged") << "keep" << 1 << "original";
        QTest::newRow("rewritten") << "rewrite" << 1 << "rewritten";
    }
    void eventFilter()
    {
        QFETCH(QString, verdict);
        QFETCH(int, delivered);
        QFETCH(QString, message);
        auto client = recordingClient({.beforeSend = [verdict](ReportEvent event) -> std::optional<ReportEvent> {
            if (verdict == QLatin1String("drop"))
                return std::nullopt;
            if (verdict == QLatin1String("rewrite"))
                event.message = QStringLiteral("rewritten");
            return event;
        }});
        client->captureMessage(QStringLiteral("original"));
        QCOMPARE(m_sent.size(), delivered);
        if (delivered)
            QCOMPARE(m_sent.at(0)
                         .payload.value(QStringLiteral("message"))
                         .toObject()
                         .value(QStringLiteral("formatted"))
                         .toString(),
                     message);
    }

    // Transactions are sampled by the draw against the rate; a span of an unsampled one records nothing.
    void transactionSampling_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("draw");
        QTest::addColumn<bool>("sampled");
        QTest::newRow("rate 0.1, low draw") << 0.1 << 0.05 << true;
        QTest::newRow("rate 0.1, at the rate") << 0.1 << 0.1 << false;
        QTest::newRow("rate 0.1, high draw") << 0.1 << 0.9 << false;
        QTest::newRow("rate 1.0, highest draw") << 1.0 << 0.999999 << true;
        QTest::newRow("rate 0, lowest draw") << 0.0 << 0.0 << false;
    }
    void transactionSampling()
    {
        QFETCH(double, rate);
        QFETCH(double, draw);
        QFETCH(bool, sampled);
        auto client = recordingClient({.tracesSampleRate = rate});
        client->setRandomSource([draw] { return draw; });
        client->setUser(QStringLiteral("U"));

        auto transaction
            = client->startTransaction(QStringLiteral("webview_navigation_session"), QStringLiteral("webview.session"));
        QCOMPARE(transaction->isSampled(), sampled);
        transaction->setData(QStringLiteral("session_type"), QStringLiteral("webview"));
        auto span
            = transaction->startChild(QStringLiteral("webview.navigation"), QStringLiteral("https://w.example/a"));
        QCOMPARE(span->isSampled(), sampled);
        span->setData(QStringLiteral("navigation_type"), QStringLiteral("webview"));
        auto unfinished
            = transaction->startChild(QStringLiteral("webview.navigation"), QStringLiteral("never finished"));
        span->finish();
        transaction->finish();
        transaction->finish();

        QCOMPARE(m_sent.size(), sampled ? 1 : 0);
        if (!sampled)
            return;
        const QJsonObject payload = m_sent.at(0).payload;
        QCOMPARE(m_sent.at(0).itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("transaction"));
        QCOMPARE(payload.value(QStringLiteral("transaction")).toString(), QStringLiteral("webview_navigation_session"));
        QCOMPARE(payload.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("U"));
        const QJsonObject trace
            = payload.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("trace")).toObject();
        QCOMPARE(trace.value(QStringLiteral("op")).toString(), QStringLiteral("webview.session"));
        QCOMPARE(trace.value(QStringLiteral("data")).toObject().value(QStringLiteral("session_type")).toString(),
                 QStringLiteral("webview"));
        const QJsonArray spans = payload.value(QStringLiteral("spans")).toArray();
        QCOMPARE(spans.size(), 1);
        const QJsonObject child = spans.at(0).toObject();
        QCOMPARE(child.value(QStringLiteral("op")).toString(), QStringLiteral("webview.navigation"));
        QCOMPARE(child.value(QStringLiteral("description")).toString(), QStringLiteral("https://w.example/a"));
        QCOMPARE(child.value(QStringLiteral("parent_span_id")), trace.value(QStringLiteral("span_id")));
        QCOMPARE(child.value(QStringLiteral("trace_id")), trace.value(QStringLiteral("trace_id")));
        QCOMPARE(child.value(QStringLiteral("data")).toObject().value(QStringLiteral("navigation_type")).toString(),
                 QStringLiteral("webview"));
    }

    // The logging facade may report from worker threads; delivery still happens on the client's thread.
    void capturesFromAnotherThreadAreDelivered()
    {
        auto client = recordingClient({});
        QThread *worker = QThread::create([&client] { client->captureMessage(QStringLiteral("from worker")); });
        worker->start();
        QVERIFY(worker->wait(3000));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(m_sent.size(), 1, 10000);
    }
};

QTEST_GUILESS_MAIN(TestReportingClient)
#include "tst_reporting_client.moc"
