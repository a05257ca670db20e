// The user-action sender against the fake user-action host: the records, their markers, the
// connect record's plain body and the refusal of header values that are not printable ASCII.

#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "support/await_task.h"
#include "support/fake_viewer_reports.h"
#include "support/http_harness.h"
#include "viewer/reports/user_act_state_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

namespace {

// The ids are plain ASCII on purpose of the check: the tests compare them byte for byte with
// header values through toUtf8().
const QString kSession = QStringLiteral("S-7f3a91");
const QString kUserActId = QStringLiteral("UA-20240611-01");
// Milliseconds since the epoch, returned by every clock read in this fixture. The expected bodies
// spell the same number out as client_date 1718000000123, so changing it here means changing those
// literals too.
constexpr qint64 kNow = 1'718'000'000'123;

using Call = std::function<QCoro::Task<void>(UserActStateNotifier &)>;

// One signed-in client with its own fake service and sender. The sender is built on the harness's
// container, so h has to be declared before it: members are destroyed in reverse order, and the
// sender goes first.
struct Fixture
{
    HttpHarness h;
    std::unique_ptr<UserActStateNotifier> sender;

    Fixture()
    {
        h.prefs.sessionId = kSession;
        h.prefs.userActId = kUserActId;
        h.prefs.memberSeq = QStringLiteral("41017");
        answerViewerReports(h.service);
        // Only the second function of the clock is filled in. The first, the wait, stays empty, so
        // these tests cover calls that send without a delay.
        sender = std::make_unique<UserActStateNotifier>(h.container, ReportClock{{}, [] { return kNow; }});
    }

    // Counts only what reached the user-action host at its root path. A record sent to another
    // host or path would show up here as a missing one.
    [[nodiscard]] QList<RecordedRequest> posts() const
    {
        return h.service.requests(FakeHost::userAct, QStringLiteral("/"));
    }
};

// Four fields are set and the rest stay unset. Unset fields leave no key in the JSON, which is why
// the row with a default QueryModel expects "query":{}.
QueryModel bookmarkQuery()
{
    QueryModel query;
    query.sectionType = QStringLiteral("viewer_pcv_epub");
    query.contentType = QStringLiteral("bookmark");
    query.contentValue = QStringLiteral("Y");
    query.contentName = QStringLiteral("북마크");
    return query;
}

} // namespace

// Lets QTest columns, which carry their data as QVariant, hold this type. The macro has to stand
// outside any namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_user_acts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Bodies are compared as raw bytes, so key order and spacing count as much as the values do.
    // Each row keeps its call as a function taking the sender, because the sender exists only once
    // the test function has built its fixture.
    void recordsAndTheirMarkers_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<bool>("memberSet");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("session"); // "session-id" on the wire, or "false" for the marker

        QTest::newRow("userAct with url")
            << Call([](UserActStateNotifier &s) {
                   return s.userAct(QStringLiteral("pageview"), bookmarkQuery(),
                                    QStringLiteral("web.test/viewer/epub"));
               })
            << true
            << QByteArray(R"({"client_date":1718000000123,"div":"pcv","event":"pageview","mem_seq":"41017","os":"mac",)"
                          R"("url":"web.test/viewer/epub","query":{"section_type":"viewer_pcv_epub",)"
                          R"("content_type":"bookmark","content_value":"Y","content_name":"북마크"}})")
            << kSession.toUtf8();
        // Two absences look different on the wire: without a url the key is left out, while
        // without a member mem_seq stays as an empty string.
        QTest::newRow("userAct without url, no member")
            << Call([](UserActStateNotifier &s) { return s.userAct(QStringLiteral("click"), QueryModel{}); }) << false
            << QByteArray(
                   R"({"client_date":1718000000123,"div":"pcv","event":"click","mem_seq":"","os":"mac","query":{}})")
            << kSession.toUtf8();
        // Unlike userAct, this record carries the url key even though no url was given, as an
        // empty string placed after the query.
        QTest::newRow("userActMap")
            << Call([](UserActStateNotifier &s) {
                   return s.userActMap(
                       QStringLiteral("click"),
                       QJsonObject{{QStringLiteral("App_path"), QStringLiteral("/fpcv_highlights_detail")}});
               })
            << true
            << QByteArray(R"({"client_date":1718000000123,"div":"pcv","event":"click","mem_seq":"41017","os":"mac",)"
                          R"("query":{"App_path":"/fpcv_highlights_detail"},"url":""})")
            << kSession.toUtf8();
        // The given value is the whole body: no date, member or os is added around it, and the
        // session marker is "false" although the fixture has a session.
        QTest::newRow("userActMa") << Call([](UserActStateNotifier &s) {
            return s.userActMa(QJsonObject{{QStringLiteral("event"), QStringLiteral("click")}});
        }) << true << QByteArray(R"({"event":"click"})")
                                   << QByteArray("false");
    }

    void recordsAndTheirMarkers()
    {
        QFETCH(Call, call);
        QFETCH(bool, memberSet);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, session);

        Fixture f;
        // The reset comes after the sender was built, so the row also shows that the member is
        // read when the record is sent, not when the sender is made.
        if (!memberSet)
            f.h.prefs.memberSeq.reset();
        awaitTask(call(*f.sender));
        // Has to come before first(): a failed QCOMPARE leaves the function, so the list is never
        // read while empty.
        QCOMPARE(f.posts().size(), 1);
        const RecordedRequest sent = f.posts().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Tracking-Id"), kUserActId.toUtf8());
        // A record carries either the session id or the "false" marker. Each branch also checks
        // that the other header is absent, since sending both would make the record ambiguous.
        if (session == "false") {
            QCOMPARE(sent.header("Session"), QByteArray("false"));
            QVERIFY(!sent.header("session-id"));
        } else {
            QCOMPARE(sent.header("session-id"), session);
            QVERIFY(!sent.header("Session"));
        }
    }

    // The sent column is the number of records expected once the session id is gone: 0 for the
    // calls that need a session, 1 for those that do not.
    void loggedOutEventsAreDropped_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("sent");
        QTest::newRow("userAct") << Call([](UserActStateNotifier &s) {
            return s.userAct(QStringLiteral("click"), bookmarkQuery());
        }) << 0;
        QTest::newRow("userActMap") << Call([](UserActStateNotifier &s) {
            return s.userActMap(QStringLiteral("click"), {});
        }) << 0;
        // These two go without a session.
        QTest::newRow("userActMa") << Call([](UserActStateNotifier &s) { return s.userActMa(QJsonValue(1)); }) << 1;
        QTest::newRow("userActConnect") << Call([](UserActStateNotifier &s) {
            return s.userActConnect(QStringLiteral("T-NEW"), std::nullopt);
        }) << 1;
    }

    void loggedOutEventsAreDropped()
    {
        QFETCH(Call, call);
        QFETCH(int, sent);
        Fixture f;
        // Only the session is removed; the member and the user-action id stay set, so the missing
        // session alone decides whether a record is dropped.
        f.h.prefs.sessionId.reset();
        awaitTask(call(*f.sender)); // never fails to its caller
        QCOMPARE(f.posts().size(), sent);
    }

    void connectRecord_data()
    {
        QTest::addColumn<std::optional<QString>>("previousId");
        QTest::newRow("with previous id") << std::optional<QString>(QStringLiteral("T-OLD"));
        QTest::newRow("first id") << std::optional<QString>();
    }

    void connectRecord()
    {
        // An empty optional stands for a client that had no id before this one.
        QFETCH(std::optional<QString>, previousId);
        Fixture f;
        awaitTask(f.sender->userActConnect(QStringLiteral("T-NEW"), previousId));
        QCOMPARE(f.posts().size(), 1);
        const RecordedRequest sent = f.posts().first();
        // Plain map text, not JSON; the host system facts are empty until something fills them.
        QCOMPARE(QString::fromUtf8(sent.body),
                 QStringLiteral("{client_date: 1718000000123, div: pvc, event: connect, mem_seq: 41017, os: mac, "
                                "url: %1, brand: , model: , version: null}")
                     .arg(f.h.service.baseUrl(FakeHost::web)));
        // The id comes from the call's argument, not from the user-action id the fixture stored in
        // the preferences.
        QCOMPARE(sent.header("tracking-id"), QByteArray("T-NEW"));
        // Without a previous id the header has to be absent altogether; a header with an empty
        // value would not equal nullopt.
        QCOMPARE(sent.header("previous-id"),
                 previousId ? std::optional<QByteArray>(previousId->toUtf8()) : std::nullopt);
        QCOMPARE(sent.header("Session"), QByteArray("false"));
        QVERIFY(!sent.header("session-id"));
    }

    // Ids from a link become header values: one that could end the header is never sent.
    void connectRefusesUnsafeHeaderValues_data()
    {
        QTest::addColumn<QString>("trackingId");
        QTest::addColumn<std::optional<QString>>("previousId");
        // Each of the first two rows spoils one id and keeps the other valid, so a check that
        // looked at only one of them would fail a row.
        QTest::newRow("CR LF in tracking id")
            << QStringLiteral("T-NEW\r\nX-Injected: 1") << std::optional<QString>(QStringLiteral("T-OLD"));
        QTest::newRow("LF in previous id")
            << QStringLiteral("T-NEW") << std::optional<QString>(QStringLiteral("T-OLD\nX-Injected: 1"));
        QTest::newRow("non-ASCII") << QStringLiteral("T-새") << std::optional<QString>();
    }

    void connectRefusesUnsafeHeaderValues()
    {
        QFETCH(QString, trackingId);
        QFETCH(std::optional<QString>, previousId);
        Fixture f;
        awaitTask(f.sender->userActConnect(trackingId, previousId));
        // One bad id drops the whole record, not just its header, and the call still completes
        // normally for the caller.
        QVERIFY(f.posts().isEmpty());
    }

    // Pins the text format the connect body relies on: keys in insertion order (n, t, e, z, not
    // sorted), values without quotes, and ", " between entries. An empty string prints as nothing
    // after "e: ", while a default QJsonValue is null and prints as the word null.
    void plainMapText()
    {
        json::OrderedObject map;
        map.insert(QStringLiteral("n"), 3);
        map.insert(QStringLiteral("t"), QStringLiteral("a b"));
        map.insert(QStringLiteral("e"), QString());
        map.insert(QStringLiteral("z"), QJsonValue());
        QCOMPARE(UserActStateNotifier::plainMapText(map), QStringLiteral("{n: 3, t: a b, e: , z: null}"));
        QCOMPARE(UserActStateNotifier::plainMapText({}), QStringLiteral("{}"));
    }
};

QTEST_GUILESS_MAIN(tst_user_acts)

#include "tst_user_acts.moc"
