// The member, device and subscription holders against the fake service, with the real
// preference store in a temporary folder: what each load sends, which reply becomes the state,
// what a failure leaves behind, the device rule before a download, and the newest-request-wins
// rule when replies come back out of order.

#include "platform/device_info.h"
#include "service/http/flavor_config.h"
#include "service/http/http_types.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "service/neighbours/neighbour_services.h"
#include "service/neighbours/session_preferences.h"
#include "shell/session/member_state.h"
#include "shell/window/package_info.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;
using test::FakeHost;
using test::FakeReply;

namespace {

// Stored by signIn and expected back, as Latin-1 bytes, in the session-id header of the member and
// device report requests.
const QString kSession = QStringLiteral("S-member-1");
const QString kUuid = QStringLiteral("3f2b8c1e-7d4a-4e55-9a0b-1c2d3e4f5a6b");
// The model and the computer name differ on purpose: the form report has to carry the model, while
// the JSON registration has to carry the computer name. The name is not ASCII, so comparing it
// after the round trip also covers its encoding.
const QString kModel = QStringLiteral("TestBook9,1");
const QString kComputerName = QStringLiteral("책상 위 노트북");
// Passed for both timeouts in the client settings. It stays well below the 10 second limits of the
// waiting checks, so a stalled request can time out before the check gives up.
constexpr std::chrono::milliseconds kTimeout{3'000};

// The fake service is keyed by host, method and path. In these tests the device, premium and
// first-free routes are registered on the api host, while myinfo, member status and the review
// point are on apis. A reply registered on the wrong host does not answer the call.
const QString kDeviceList = QStringLiteral("/v1/device/list");
const QString kDevicePost = QStringLiteral("/v1/device/");
const QString kPcDevicePost = QStringLiteral("/v1/memberinfo/pc_viewer_device");
const QString kMyInfo = QStringLiteral("/v3/member/myinfo");
const QString kMemberStatus = QStringLiteral("/v1/member/status/");
const QString kPremium = QStringLiteral("/v1/memberinfo/get_member_premium");
const QString kFirstFree = QStringLiteral("/v1/memberinfo/first_free_subscribe/");

// Anything that is not an array goes through toObject, which gives an empty object for strings,
// numbers and null, so such a value comes out as {}.
QByteArray jsonText(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A device list of `count` devices; `currentMarked` marks the first one as this computer.
QByteArray deviceList(int count, bool currentMarked)
{
    // The ids are other-0, other-1 and so on, and do not match kUuid. The Y mark on the first
    // entry is therefore what identifies this computer, not its id. With count 5 and the mark set,
    // entry 0 says Y and entries 1 to 4 say N.
    QJsonArray devices;
    for (int i = 0; i < count; ++i)
        devices.append(QJsonObject{{"UDID", QStringLiteral("other-%1").arg(i)},
                                   {"DEVICE_TYPE", "mobile"},
                                   {"CURRRENT_DEVICE_YN", currentMarked && i == 0 ? "Y" : "N"}});
    return jsonText(QJsonObject{
        {"RESP_CD", 200},
        {"RESP_DATA",
         QJsonObject{{"DELETE_LIMIT", 3}, {"DEVICE_COUNT", count}, {"DEVICE_UDID", "other-0"}, {"DEVICES", devices}}}});
}

// "METHOD path" of every request the service saw, in order.
QStringList callsTo(const test::FakeService &service)
{
    // The host is left out of the text, so requests to both hosts end up in one list in the order
    // they were recorded. An expected list therefore checks order and number as well as paths.
    QStringList calls;
    for (const test::RecordedRequest &request : service.requests())
        calls.append(QString::fromLatin1(request.method) + u' ' + request.path);
    return calls;
}

// The container as the application wires it for these holders: the real preference store in
// the test's own folder, a connectivity monitor the test drives, recording neighbours, retries
// without waiting, and every host on the fake service (or on `singleHost` when given).
struct Fixture
{
    explicit Fixture(const std::optional<QString> &singleHost = std::nullopt)
    {
        // The store is initialised before it is handed over. After the move the container owns it,
        // so prefs is taken from the reference that put returns and is valid as long as the
        // container keeps the store.
        auto owned = std::make_unique<storage::PrefHelper>();
        owned->init();
        prefs = &container.put(std::move(owned));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<DialogOverlay>(overlay);
        container.registerRef<SessionLogout>(logout);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{kTimeout, kTimeout};
        // The delay function shares ownership of the record with the fixture, so the record exists
        // for as long as either of them needs it.
        settings.retryDelay = test::recordingDelay(delays);
        container.put(std::make_unique<HttpClientSettings>(settings));
        // With a single host both service names resolve to the same address, so one GatedHost
        // receives the calls to api and apis alike, and the fixture's fake service is not
        // configured as a target.
        if (singleHost)
            container.read<FlavorConfig>().configure(
                QStringLiteral("production"), {{hostkeys::apiHost, *singleHost}, {hostkeys::apisHost, *singleHost}});
        else
            service.configureFlavor(container.read<FlavorConfig>());
    }

    // Writes the stored session directly, without a login request. Tests that want a holder's
    // creation to send nothing read the holder first and call this afterwards. Passing false
    // leaves the uuid unwritten; it does not remove one already stored.
    void signIn(bool withUuid = true)
    {
        prefs->setSessionId(kSession);
        if (withUuid)
            prefs->setUUID(kUuid);
    }

    // Member order matters. The folder comes first so that it exists when the constructor opens
    // the preference store. The monitor, overlay, logout and service are declared before the
    // container, so they are destroyed after it and the references registered there stay valid
    // while its contents are torn down.
    test::TempAppDir appDir;
    test::FakeConnectivityMonitor monitor;
    test::RecordingOverlay overlay;
    test::RecordingLogout logout;
    std::shared_ptr<test::RecordedDelays> delays = std::make_shared<test::RecordedDelays>();
    test::FakeService service;
    Container container;
    // Not owned: it points into the container, and is set in the constructor body once the store
    // has been put there.
    storage::PrefHelper *prefs = nullptr;
};

// A loopback host that holds every request until the test answers it, so the test decides in
// which order replies arrive. Paths given to answerAtOnce are answered as they come.
class GatedHost final : public QObject
{
public:
    GatedHost()
    {
        // Port 0 lets the system pick a free port, which baseUrl then reads back, so runs in
        // parallel do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The key is the path without its query, as read() stores it. Register it before the request
    // arrives: a request that is already held is not answered by a later entry.
    void answerAtOnce(const QString &path, const QByteArray &body) { m_atOnce.insert(path, body); }
    // Counts arrivals, not open requests: answering an entry leaves it in the list. An index
    // therefore keeps naming the same request, 0 for the first held and 1 for the second, whatever
    // has been answered since.
    [[nodiscard]] qsizetype heldCount() const { return m_held.size(); }
    [[nodiscard]] QString heldPath(qsizetype index) const { return m_held.at(index).path; }
    // The index must already exist, so wait for heldCount to reach it first. If the client has
    // closed the connection and the socket is gone, the call does nothing.
    void answer(qsizetype index, const QByteArray &body) { respond(m_held.at(index).socket, body); }

private:
    struct Held
    {
        // Becomes null when the socket is deleted, which respond checks before writing. The entry
        // itself stays, so later indexes do not shift.
        QPointer<QTcpSocket> socket;
        QString path;
    };

    // Runs for each piece of data that arrives and returns early until the request is complete.
    // Only then is it answered or held, so a held request is one the client has finished sending.
    void read(QTcpSocket *socket)
    {
        // TCP may split a request anywhere, so the pieces are collected per socket. This is a
        // reference into the hash and must not be used after the entry is removed below.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return at the end of each line; trimmed()
        // drops it from the length value. The first line is the request line, so the header search
        // starts at the second.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray &line : lines.mid(1)) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(int(qstrlen("content-length:"))).trimmed().toLongLong();
        }
        // The 4 is the blank line that ends the headers. With headerEnd at 100 and a length of 20,
        // the request is complete at 124 bytes. Without a Content-Length header the length stays 0
        // and the headers alone are enough.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        // The second word of the request line is the target, cut at the question mark: from "GET
        // /a/b?x=1 HTTP/1.1" this keeps "/a/b".
        const QString path = QString::fromLatin1(lines.first().split(' ').value(1)).section(u'?', 0, 0);
        m_buffers.remove(socket);
        if (m_atOnce.contains(path))
            respond(socket, m_atOnce.value(path));
        else
            m_held.append({socket, path});
    }

    // Replies with status 200 whatever the body, so order is the only thing a GatedHost test
    // varies.
    static void respond(QTcpSocket *socket, const QByteArray &body)
    {
        if (!socket)
            return;
        // The length and the close header tell the client where the reply ends and that the
        // connection is not to be reused, so its next request opens a new one. disconnectFromHost
        // closes only after the pending bytes are written.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<Held> m_held;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QMap<QString, QByteArray> m_atOnce;
};

// One holder driven the same way for every table: its route, one load, its reset (none for
// the device list), a reply naming `n`, and its state as text.
struct LoadingHolder
{
    QString path;
    // The container builds a holder on its first read. Doing that before signIn keeps the load
    // that some holders start at creation from sending a request that a test would count.
    std::function<void(Fixture &)> create; // first read, with no session stored
    std::function<QCoro::Task<void>(Container &)> load;
    // Empty for the device list, and calling an empty std::function throws, so a table may ask for
    // a reset only of the other holders.
    std::function<QCoro::Task<void>(Container &)> reset;
    // The number has to be recognisable in the text shown gives, since that is how a test tells
    // which reply became the state.
    std::function<QByteArray(int)> reply;
    std::function<QString(Fixture &)> shown;
};

QString memberInfoShown(Fixture &f)
{
    // Reading the holder here also creates it if nothing has done so yet, which
    // memberInfoLoadsAtCreation relies on for its first check.
    const MemberInfoNotifier &holder = f.container.read<MemberInfoNotifier>();
    // Indexed by the numeric value of the status, so the names must stay in the order of the
    // enumerators.
    static const QStringList names{u"empty"_s, u"loading"_s, u"error"_s, u"loaded"_s};
    const QString &status = names.at(int(holder.status()));
    // Without member data only the status is shown. A plain "error" therefore also says that the
    // ids of an earlier load are gone. A missing id shows as -1.
    if (!holder.info())
        return status;
    return QStringLiteral("%1 member %2 library %3")
        .arg(status)
        .arg(holder.info()->memberSeq.value_or(-1))
        .arg(holder.info()->librarySeq.value_or(-1));
}

// Any name not matched by the first three branches gets the device list, including a misspelled
// one, so the names here and in the tables must agree.
LoadingHolder loadingHolder(const QString &name)
{
    if (name == u"member info")
        return {kMyInfo,
                [](Fixture &f) { (void)f.container.read<MemberInfoNotifier>(); },
                [](Container &c) -> QCoro::Task<void> {
                    // The lambda captures nothing, which matters for a coroutine: captures live in
                    // the lambda object, not in the coroutine frame. The container is passed by
                    // reference and must outlive the returned task.
                    QCoro::Task<void> task = c.read<MemberInfoNotifier>().getMemberInfo();
                    co_await std::move(task);
                },
                [](Container &c) -> QCoro::Task<void> {
                    QCoro::Task<void> task = c.read<MemberInfoNotifier>().logout();
                    co_await std::move(task);
                },
                [](int n) {
                    // The library id is ten times the member id, so two swapped ids would show: 4
                    // gives member 4 and library 40.
                    return jsonText(QJsonObject{{"data", QJsonObject{{"member_seq", n}, {"library_seq", n * 10}}}});
                },
                memberInfoShown};
    if (name == u"member status")
        return {kMemberStatus,
                [](Fixture &f) { (void)f.container.read<MemberStateNotifier>(); },
                [](Container &c) -> QCoro::Task<void> {
                    QCoro::Task<void> task = c.read<MemberStateNotifier>().getMemberStatus();
                    co_await std::move(task);
                },
                [](Container &c) -> QCoro::Task<void> {
                    QCoro::Task<void> task = c.read<MemberStateNotifier>().clear();
                    co_await std::move(task);
                },
                [](int n) {
                    // Only the free flag tells the replies apart: 1 gives "free N logging Y" and 2
                    // gives "free Y logging Y".
                    return jsonText(
                        QJsonObject{{"free_payment_yn", n == 2 ? "Y" : "N"}, {"is_kovanet_mediapack_logging", "Y"}});
                },
                [](Fixture &f) {
                    // An absent state shows as "none", while a state whose flags are missing shows
                    // a dash for each, so the two cases cannot be confused.
                    const auto &state = f.container.read<MemberStateNotifier>().state();
                    return state ? QStringLiteral("free %1 logging %2")
                                       .arg(state->freePaymentYn.value_or(u"-"_s),
                                            state->isKovanetMediapackLogging.value_or(u"-"_s))
                                 : u"none"_s;
                }};
    if (name == u"premium")
        return {kPremium,
                [](Fixture &f) { (void)f.container.read<MemberPremiumStateNotifier>(); },
                [](Container &c) -> QCoro::Task<void> {
                    // The load returns the model, which is dropped here to fit the common
                    // signature; the tests look at the holder's state instead.
                    QCoro::Task<MemberPremiumModel> task = c.read<MemberPremiumStateNotifier>().getMemberPremium();
                    co_await std::move(task);
                },
                [](Container &c) -> QCoro::Task<void> {
                    // The reset is an ordinary call that is finished when it returns. co_return
                    // makes the lambda a coroutine so that it can be awaited like the other
                    // resets.
                    c.read<MemberPremiumStateNotifier>().reset();
                    co_return;
                },
                [](int n) {
                    // The grade names the reply, and adult_valid is Y for 1 but N for 2. A stale
                    // reply can thus be noticed in the stored preference as well as in the state.
                    return jsonText(QJsonObject{
                        {"RESP_CD", 200},
                        {"RESP_DATA",
                         QJsonObject{{"premium_yn", "Y"}, {"premium_grade", n}, {"adult_valid", n == 1 ? "Y" : "N"}}}});
                },
                [](Fixture &f) {
                    // Shows the preference beside the state because a load writes both, and a
                    // dropped reply must change neither.
                    const MemberPremiumModel &state = f.container.read<MemberPremiumStateNotifier>().state();
                    return QStringLiteral("grade %1, adult_valid stored %2")
                        .arg(state.premiumGrade ? QString::number(*state.premiumGrade) : u"-"_s,
                             f.prefs->getString(storage::prefkeys::adultValid).value_or(u"-"_s));
                }};
    // The device list loads at creation: its first read, without a session, is refused before
    // anything is sent.
    return {kDeviceList,
            [](Fixture &f) {
                // The capture has to start before the holder is created, or the message could be
                // missed. Waiting for it means the creation load has ended before signIn stores a
                // session, so it cannot turn into an extra request.
                test::ConsoleCapture console;
                (void)f.container.read<MyDevicesStateNotifier>();
                QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"getDevices failed"_s), 10000);
            },
            [](Container &c) -> QCoro::Task<void> {
                QCoro::Task<void> task = c.read<MyDevicesStateNotifier>().getDevices();
                co_await std::move(task);
            },
            {},
            [](int n) { return deviceList(n, false); },
            [](Fixture &f) {
                // The number given to the reply is its device count, so the reply for 2 shows as
                // "count 2".
                return QStringLiteral("count %1")
                    .arg(f.container.read<MyDevicesStateNotifier>().state().deviceCount.value_or(-1));
            }};
}

} // namespace

// Each test that talks to a service builds its own Fixture, with its own folder, container and
// fake. The device override is the one piece of state set up for the whole run.
class TestMemberState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The override is static, so it reaches code that gets no fixture object. It replaces the real
    // machine's model and name, which would make the expected records differ from one computer to
    // the next, and cleanupTestCase takes it away again.
    void initTestCase() { platform::DeviceInfo::setOverride(platform::DeviceInfo::Values{kModel, kComputerName}); }
    void cleanupTestCase() { platform::DeviceInfo::setOverride(std::nullopt); }

    void memberInfoLoadsAtCreation_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("whileWaiting");
        QTest::addColumn<QString>("settled");
        QTest::newRow("signed in") << true << "loading"
                                   << "loaded member 4 library 40";
        QTest::newRow("no session: nothing asked") << false << "empty"
                                                   << "empty";
    }
    void memberInfoLoadsAtCreation()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, whileWaiting);
        QFETCH(QString, settled);
        Fixture f;
        // The session and the reply have to be in place before the first read, because creating
        // the holder is what starts the load.
        if (signedIn)
            f.signIn();
        f.service.on(FakeHost::apis, "GET", kMyInfo, FakeReply::rawJson(loadingHolder(u"member info"_s).reply(4)));

        // This call creates the holder and looks at it before the event loop has run, so a
        // signed-in load is still waiting for its reply and shows "loading".
        QCOMPARE(memberInfoShown(f), whileWaiting);
        QTRY_COMPARE_WITH_TIMEOUT(memberInfoShown(f), settled, 10000);
        // Exactly one request shows that creation loads once. In the signed-out row the count is
        // 0, which separates "not asked" from an empty answer.
        QCOMPARE(f.service.requests().size(), signedIn ? 1 : 0);
        if (signedIn)
            QCOMPARE(f.service.lastRequest(FakeHost::apis, kMyInfo).header("session-id"),
                     std::optional(kSession.toLatin1()));
    }

    // After a first successful load, the next load's outcome replaces it: a failure of the
    // member information is its error state, never empty, and a failure of the status is empty.
    void memberLoadOutcomes_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");

        QTest::newRow("info: ids in data")
            << "member info" << true << 200 << QByteArray(R"({"data": {"member_seq": 7, "library_seq": 9}})")
            << "loaded member 7 library 9";
        QTest::newRow("info: no session") << "member info" << false << 200 << QByteArray("{}") << "empty";
        // The ids are present but at the top level. Only an object under "data" counts, so this is
        // an error and not a member with the ids 7 and 9.
        QTest::newRow("info: reply without data")
            << "member info" << true << 200 << QByteArray(R"({"member_seq": 7, "library_seq": 9})") << "error";
        QTest::newRow("info: data not an object")
            << "member info" << true << 200 << QByteArray(R"({"data": "7"})") << "error";
        QTest::newRow("info: server error") << "member info" << true << 500 << QByteArray("{}") << "error";
        QTest::newRow("info: refused") << "member info" << true << 403 << QByteArray("{}") << "error";

        QTest::newRow("status: flags") << "member status" << true << 200
                                       << QByteArray(R"({"free_payment_yn": "N", "is_kovanet_mediapack_logging": "N"})")
                                       << "free N logging N";
        QTest::newRow("status: no session") << "member status" << false << 200 << QByteArray("{}") << "none";
        QTest::newRow("status: server error") << "member status" << true << 500 << QByteArray("{}") << "none";
        QTest::newRow("status: not an object") << "member status" << true << 200 << QByteArray("[1]") << "none";
    }
    void memberLoadOutcomes()
    {
        QFETCH(QString, holder);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        const LoadingHolder h = loadingHolder(holder);
        Fixture f;
        // Created while signed out, then signed in, so the first successful load is the explicit
        // one below.
        h.create(f);
        f.signIn();
        f.service.on(FakeHost::apis, "GET", h.path, FakeReply::rawJson(h.reply(1)));
        test::awaitTask(h.load(f.container));
        const QString first = h.shown(f);
        // Guards the row itself: if the first load already showed the expected text, the second
        // could do nothing and still pass. For the flags row the first state is "free N logging Y"
        // and the expected one "free N logging N".
        QVERIFY2(first != shown, qPrintable(first));

        // Registering the route again puts the row's reply in place of the first one. The request
        // list is cleared as well, so the checks below see only the second load.
        f.service.on(FakeHost::apis, "GET", h.path, FakeReply::rawJson(reply, status));
        f.service.clearRequests();
        if (!signedIn)
            f.prefs->remove(storage::prefkeys::sessionId);
        test::awaitTask(h.load(f.container));

        QCOMPARE(h.shown(f), shown);
        // Checks whether anything was sent, not how often, so repeated attempts after a failure do
        // not matter. Without a session nothing may go out.
        QCOMPARE(f.service.requests().isEmpty(), !signedIn);
        for (const test::RecordedRequest &request : f.service.requests())
            QCOMPARE(request.header("session-id"), std::optional(kSession.toLatin1()));
    }

    void premiumLoad_data()
    {
        QTest::addColumn<int>("premiumStatus");
        QTest::addColumn<QByteArray>("premiumReply");
        QTest::addColumn<int>("firstFreeStatus");
        QTest::addColumn<QByteArray>("firstFreeReply");
        QTest::addColumn<bool>("applied"); // false: the state and adult_valid stay as the first load left them
        QTest::addColumn<QByteArray>("state"); // the model's JSON when applied
        QTest::addColumn<QString>("adultValid");

        // The two replies disagree on both fields. The unsubscribe flag comes from the second (Y
        // over N), while premium_yn stays with the first (Y, although the second says N).
        QTest::newRow("unsubscribe flag from the second reply")
            << 200 << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {"premium_yn": "Y", "is_free_unsubscribe": "N",
                                     "adult_valid": "N", "premium_grade": 3}})")
            << 200 << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {"is_free_unsubscribe": "Y", "premium_yn": "N"}})")
            << true << QByteArray(R"({"premium_yn":"Y","is_free_unsubscribe":"Y","adult_valid":"N","premium_grade":3})")
            << "false";
        // The first reply says Y, but the flag is missing from the expected state: the second
        // reply decides it even when it has no data.
        QTest::newRow("second reply without data empties the flag")
            << 200 << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {"premium_yn": "Y", "is_free_unsubscribe": "Y",
                                     "adult_valid": "N"}})")
            << 200 << QByteArray(R"({"RESP_CD": 200})") << true << QByteArray(R"({"premium_yn":"Y","adult_valid":"N"})")
            << "false";
        QTest::newRow("no adult_valid stores true")
            << 200 << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {"premium_yn": "N"}})") << 200
            << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {}})") << true << QByteArray(R"({"premium_yn":"N"})")
            << "true";
        QTest::newRow("first reply without data")
            << 200 << QByteArray(R"({"RESP_CD": 200})") << 200 << QByteArray(R"({"RESP_CD": 200})") << false
            << QByteArray() << "false";
        QTest::newRow("first call fails")
            << 500 << QByteArray("{}") << 200 << QByteArray(R"({"RESP_CD": 200})") << false << QByteArray() << "false";
        // The first reply would have been usable and, having no adult_valid, would have stored
        // "true". The expected "false" shows that nothing of it is applied until the second call
        // has succeeded.
        QTest::newRow("second call fails") << 200 << QByteArray(R"({"RESP_CD": 200, "RESP_DATA": {"premium_yn": "N"}})")
                                           << 403 << QByteArray("{}") << false << QByteArray() << "false";
    }
    void premiumLoad()
    {
        QFETCH(int, premiumStatus);
        QFETCH(QByteArray, premiumReply);
        QFETCH(int, firstFreeStatus);
        QFETCH(QByteArray, firstFreeReply);
        QFETCH(bool, applied);
        QFETCH(QByteArray, state);
        QFETCH(QString, adultValid);
        Fixture f;
        f.signIn();
        auto &holder = f.container.read<MemberPremiumStateNotifier>();
        // The first load leaves a state a failure must keep, and adult_valid "false" (a later
        // write of the default would read "true").
        f.service.on(FakeHost::api, "GET", kPremium,
                     FakeReply::rawJson(R"({"RESP_CD": 200, "RESP_DATA": {"premium_yn": "Y", "adult_valid": "N",
                                            "mem_minor": "N"}})"));
        f.service.on(FakeHost::api, "GET", kFirstFree, FakeReply::rawJson(R"({"RESP_CD": 200})"));
        test::awaitTask(holder.getMemberPremium());
        // Kept as text, so the comparisons cover the order of the fields and the absence of unset
        // ones as well as the values.
        const QByteArray first = holder.state().toJson().toText();
        QCOMPARE(first, QByteArray(R"({"premium_yn":"Y","adult_valid":"N","mem_minor":"N"})"));

        f.service.on(FakeHost::api, "GET", kPremium, FakeReply::rawJson(premiumReply, premiumStatus));
        f.service.on(FakeHost::api, "GET", kFirstFree, FakeReply::rawJson(firstFreeReply, firstFreeStatus));
        // Attached after the first load, so it counts only the signals of the load under test.
        QSignalSpy changes(&holder, &MemberPremiumStateNotifier::changed);
        const MemberPremiumModel result = test::awaitTask(holder.getMemberPremium());

        QCOMPARE(holder.state().toJson().toText(), applied ? state : first);
        // A failed load does not throw here: it returns the state it kept, and the caller gets the
        // same model the holder has.
        QCOMPARE(result.toJson().toText(), holder.state().toJson().toText());
        // The signal follows the state: at least one when the replies were applied, none when the
        // earlier state was kept.
        QCOMPARE(changes.isEmpty(), !applied);
        QCOMPARE(f.prefs->getString(storage::prefkeys::adultValid), std::optional(adultValid));
    }

    // Each holder keeps the reply of its newest load: an older reply that arrives last, or a
    // reply that started before a reset (the logout's), is dropped.
    void newestRequestWins_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("resetMeanwhile"); // else a newer load is answered first
        QTest::addColumn<QString>("shown");
        QTest::newRow("member info, older reply last") << "member info" << false << "loaded member 2 library 20";
        QTest::newRow("member info, logout during the load") << "member info" << true << "empty";
        QTest::newRow("member status, older reply last") << "member status" << false << "free Y logging Y";
        QTest::newRow("member status, clear during the load") << "member status" << true << "none";
        QTest::newRow("premium, older reply last") << "premium" << false << "grade 2, adult_valid stored false";
        // No premium load finished before the reset, so both dashes mean that the late reply wrote
        // neither the state nor the preference.
        QTest::newRow("premium, reset during the wait") << "premium" << true << "grade -, adult_valid stored -";
        QTest::newRow("devices, older reply last") << "devices" << false << "count 2";
    }
    void newestRequestWins()
    {
        QFETCH(QString, holder);
        QFETCH(bool, resetMeanwhile);
        QFETCH(QString, shown);
        const LoadingHolder h = loadingHolder(holder);
        GatedHost gate;
        // A premium load also asks the first-free route. Answering that at once leaves only the
        // main route held, so the indexes and counts below mean the same for every holder.
        gate.answerAtOnce(kFirstFree, R"({"RESP_CD": 200, "RESP_DATA": {"is_free_unsubscribe": "N"}})");
        Fixture f(gate.baseUrl());
        h.create(f);
        f.signIn();

        QCoro::Task<void> older = h.load(f.container);
        // The older request must have arrived before the newer one starts. Only then is index 0
        // certain to be the older and index 1 the newer.
        QTRY_COMPARE_WITH_TIMEOUT(gate.heldCount(), 1, 10000);
        QCOMPARE(gate.heldPath(0), h.path);
        if (resetMeanwhile) {
            // The reset is awaited while the older request is still held, so it is complete before
            // that request's reply can arrive.
            test::awaitTask(h.reset(f.container));
        } else {
            QCoro::Task<void> newer = h.load(f.container);
            QTRY_COMPARE_WITH_TIMEOUT(gate.heldCount(), 2, 10000);
            // The newer load is answered and finished first, leaving its reply as the state that
            // the older one must not replace.
            gate.answer(1, h.reply(2));
            test::awaitTask(std::move(newer));
        }
        // The reply for 1 arrives last. Awaiting the older task makes sure the holder has dealt
        // with it before the state is read; checking earlier would pass without testing anything.
        gate.answer(0, h.reply(1));
        test::awaitTask(std::move(older));

        QCOMPARE(h.shown(f), shown);
    }

    // The device rule before a download.
    void checkDeviceRegistration_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("uuid");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<QString>("outcome");
        // The whole expected traffic in order, so a row also fails on an extra request or a
        // missing one.
        QTest::addColumn<QStringList>("calls");

        const QString get = u"GET "_s + kDeviceList;
        // Being offline is decided before the session is looked at: the answer is true without a
        // session, a uuid or a request.
        QTest::newRow("offline, signed out")
            << false << false << false << QByteArray() << 200 << "true" << QStringList();
        QTest::newRow("offline, every slot taken")
            << false << true << true << deviceList(5, false) << 200 << "true" << QStringList();
        QTest::newRow("no device uuid") << true << true << false << deviceList(4, false) << 200
                                        << "Session 정보가 없습니다." << QStringList();
        QTest::newRow("no session") << true << false << true << deviceList(4, false) << 200
                                    << "Session 정보가 없습니다." << QStringList();
        // Four devices leave a slot free. The computer is registered, reported through the second
        // route, and the list is then read again, which gives the second GET.
        QTest::newRow("free slot: registers this computer")
            << true << true << true << deviceList(4, false) << 200 << "true"
            << QStringList{get, u"POST "_s + kDevicePost, u"POST "_s + kPcDevicePost, get};
        // Five devices are the full number: the answer is false and no registration is sent. The
        // next row shows that six are treated the same way.
        QTest::newRow("every slot taken")
            << true << true << true << deviceList(5, false) << 200 << "false" << QStringList{get};
        QTest::newRow("more devices than slots")
            << true << true << true << deviceList(6, false) << 200 << "false" << QStringList{get};
        // The same five devices as in the full case, but one is marked as this computer, so the
        // answer is true and nothing has to be registered.
        QTest::newRow("this computer marked current")
            << true << true << true << deviceList(5, true) << 200 << "true" << QStringList{get};
        QTest::newRow("list refused") << true << true << true << QByteArray("{}") << 403 << "request failure"
                                      << QStringList{get};
    }
    void checkDeviceRegistration()
    {
        QFETCH(bool, online);
        QFETCH(bool, session);
        QFETCH(bool, uuid);
        QFETCH(QByteArray, list);
        QFETCH(int, listStatus);
        QFETCH(QString, outcome);
        QFETCH(QStringList, calls);
        Fixture f;
        if (session)
            f.prefs->setSessionId(kSession);
        if (uuid)
            f.prefs->setUUID(kUuid);
        if (!online) {
            // The notifier is created before the monitor changes, and the wait runs the event loop
            // until it reports the new state. Otherwise the rule could still see a connection.
            NetworkStateNotifier &network = f.container.read<NetworkStateNotifier>();
            f.monitor.change({platform::ConnectionKind::none});
            QTRY_COMPARE_WITH_TIMEOUT(network.state(), NetworkState::disconnected, 10000);
        }
        // The other rows expect no request at all, and creating the device holder with a session
        // would send one, so it is created here only when the rule will get as far as the list.
        if (online && session && uuid) {
            // The list's first load, at the holder's creation, settles before the rule runs.
            f.service.on(FakeHost::api, "GET", kDeviceList, FakeReply::rawJson(deviceList(1, false)));
            // The count of 1 belongs to the creation load and occurs in no row. Once it shows,
            // that load is over and its request can be cleared from the record.
            auto &devices = f.container.read<MyDevicesStateNotifier>();
            QTRY_COMPARE_WITH_TIMEOUT(devices.state().deviceCount, std::optional<qint64>(1), 10000);
            f.service.clearRequests();
        }
        // After a registration the service marks this computer.
        f.service.on(FakeHost::api, "GET", kDeviceList,
                     {FakeReply::rawJson(list, listStatus), FakeReply::rawJson(deviceList(5, true))});
        f.service.on(FakeHost::api, "POST", kDevicePost, FakeReply::rawJson(R"({"RESP_CD": 200})"));
        f.service.on(FakeHost::api, "POST", kPcDevicePost, FakeReply::text("ok"));

        QString result;
        try {
            // The qualifier is needed because the test slot of the same name hides the free
            // function inside this class.
            result = test::awaitTask(shell::checkDeviceRegistration(f.container)) ? u"true"_s : u"false"_s;
        } catch (const MissingSessionError &e) {
            // The message itself is the expected outcome in the two rows without a session or
            // uuid, so its wording is part of what is checked.
            result = QString::fromUtf8(e.what());
        } catch (const HttpRequestError &) {
            result = u"request failure"_s;
        }

        QCOMPARE(result, outcome);
        QCOMPARE(callsTo(f.service), calls);
        if (calls.contains(u"POST "_s + kDevicePost)) {
            // The device writer's record of this computer, named as the member named it.
            const QJsonObject sent
                = QJsonDocument::fromJson(f.service.lastRequest(FakeHost::api, kDevicePost).body).object();
            // The extra parentheses keep the commas inside the braces from being read as macro
            // arguments. model_name holds the computer's name here, unlike the form report, which
            // sends the model.
            QCOMPARE(sent,
                     (QJsonObject{
                         {"udid", kUuid}, {"device_type", "pc"}, {"device_os", "mac"}, {"model_name", kComputerName}}));
            // Five comes from the second reply, against four in the first, so the holder has taken
            // over the list read after the registration.
            QCOMPARE(f.container.read<MyDevicesStateNotifier>().state().deviceCount, std::optional<qint64>(5));
        }
    }

    // One text field per written entry of this computer's record.
    void postPcDeviceSendsTheRecordAsForm_data()
    {
        QTest::addColumn<bool>("uuid");
        QTest::addColumn<int>("status");
        QTest::newRow("with the device uuid") << true << 200;
        QTest::newRow("without a device uuid") << false << 200;
        QTest::newRow("service error is swallowed") << true << 500;
    }
    void postPcDeviceSendsTheRecordAsForm()
    {
        QFETCH(bool, uuid);
        QFETCH(int, status);
        Fixture f;
        f.signIn(uuid);
        f.service.on(FakeHost::api, "POST", kPcDevicePost, FakeReply::text("ok", status));

        const QString result = test::awaitTask(f.container.read<PCDeviceStateNotifier>().postPcDevice());

        // The result is empty in all rows: neither the "ok" of a success nor the service's error
        // reaches the caller.
        QCOMPARE(result, QString());
        const QString version = PackageInfo::current().version;
        // The report carries the plain version, so the expected value is checked first to be
        // present and to have no plus sign in it.
        QVERIFY(!version.isEmpty() && !version.contains(u'+'));
        QList<QPair<QString, QString>> expected{
            {u"chan_code"_s, u"38"_s}, {u"os_div"_s, u"F"_s}, {u"os_ver"_s, u"mac"_s}, {u"app_ver"_s, version}};
        // Without a uuid the field is left out altogether; an empty uuid field would fail the
        // comparison.
        if (uuid)
            expected.append({u"uuid"_s, kUuid});
        expected.append({u"model_name"_s, kModel});
        const test::RecordedRequest sent = f.service.lastRequest(FakeHost::api, kPcDevicePost);
        // The fake hands the fields back by name.
        QList<QPair<QString, QString>> received = sent.formFields;
        // Both lists are sorted by name and then value, so the order of the fields is not tested,
        // but a missing, extra or duplicate field still shows.
        std::ranges::sort(received);
        std::ranges::sort(expected);
        QCOMPARE(received, expected);
        QCOMPARE(sent.header("session-id"), std::optional(kSession.toLatin1()));

        // The session refresh's record is the same one with the maker named.
        json::OrderedObject refresh = buildPcDevice(f.container, true).toJson();
        QCOMPARE(refresh.value(u"device_company"_s).toString(), u"Apple"_s);
        refresh.remove(u"device_company"_s);
        QCOMPARE(refresh, buildPcDevice(f.container, false).toJson());
    }

    void hasReview_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reviewed");
        QTest::newRow("review found") << 200 << true;
        QTest::newRow("not found") << 404 << false;
        QTest::newRow("server error") << 500 << false;
    }
    void hasReview()
    {
        QFETCH(int, status);
        QFETCH(bool, reviewed);
        Fixture f;
        f.signIn();
        // The product id passed to hasReview is part of the path, followed by a slash. The fake is
        // registered for exactly this path, so a different form would not find the reply.
        const QString path = QStringLiteral("/v3/review/point/B-12/");
        // The body is the same in all rows, so the status alone decides: even a complete review is
        // not counted when it comes with 404 or 500.
        f.service.on(FakeHost::apis, "GET", path,
                     FakeReply::rawJson(R"({"review_seq": 5, "content_point": 4})", status));

        QCOMPARE(test::awaitTask(f.container.read<ReviewPointStateNotifier>().hasReview(u"B-12"_s)), reviewed);
        // Shows that the service was asked, so a false result cannot come from a call that was not
        // sent.
        QVERIFY(!f.service.requests(FakeHost::apis, path).isEmpty());
    }

    // The device uuid is a secret: failed registrations and reports go to the console, the log
    // file and the crash reporter without it.
    void deviceUuidStaysOutOfLogs()
    {
        Fixture f;
        f.signIn();
        // The capture and the reporter are set up before the device holder exists, so its first
        // requests are covered too.
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        // Four devices leave a slot free, which makes the rule go on to the registration POST.
        // With a full list it would stop before sending the uuid.
        f.service.on(FakeHost::api, "GET", kDeviceList, FakeReply::rawJson(deviceList(4, false)));
        f.service.on(FakeHost::api, "POST", kDevicePost, FakeReply::rawJson(R"({"detail": "down"})", 500));
        f.service.on(FakeHost::api, "POST", kPcDevicePost, FakeReply::text("down", 500));
        auto &devices = f.container.read<MyDevicesStateNotifier>();
        QTRY_COMPARE_WITH_TIMEOUT(devices.state().deviceCount, std::optional<qint64>(4), 10000);

        QString failure;
        // Any standard exception is accepted, since only its text matters here. The check that the
        // text is not empty also fails the test if the registration did not throw.
        try {
            test::awaitTask(shell::checkDeviceRegistration(f.container));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        QVERIFY(!failure.isEmpty());
        (void)test::awaitTask(f.container.read<PCDeviceStateNotifier>().postPcDevice());
        // The searches below prove something only if the failures happened, so the report must
        // have been sent and the reporter must hold events before the texts are examined.
        QVERIFY(!f.service.requests(FakeHost::api, kPcDevicePost).isEmpty());
        QVERIFY2(!reporter.events.isEmpty(), "the failed requests reach the crash reporter");

        // The searches ignore case because a uuid written in capitals is the same uuid.
        QVERIFY(!failure.contains(kUuid, Qt::CaseInsensitive));
        for (const QString &line : console.lines())
            QVERIFY2(!line.contains(kUuid, Qt::CaseInsensitive), qPrintable(line));
        // An event can carry the value in its text, its extras or its tags, so each of them is
        // searched.
        for (const test::CrashEvent &event : reporter.events) {
            QVERIFY2(!event.text.contains(kUuid, Qt::CaseInsensitive), qPrintable(event.text));
            for (const QVariant &extra : event.extras)
                QVERIFY2(!extra.toString().contains(kUuid, Qt::CaseInsensitive), qPrintable(extra.toString()));
            for (const QString &tag : event.tags)
                QVERIFY(!tag.contains(kUuid, Qt::CaseInsensitive));
        }
        // The file is searched only if it can be opened; the console and reporter checks above do
        // not depend on it.
        QFile logFile(PagoraLog::getLogFile());
        if (logFile.open(QIODevice::ReadOnly))
            QVERIFY(!QString::fromUtf8(logFile.readAll()).contains(kUuid, Qt::CaseInsensitive));
    }

    void deviceInfoReadsTheModelFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"product_name"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Blanks on both sides and a line break at the end, all of which must be gone from the
        // result. The file is closed before the read so that the buffered text is on disk.
        file.write("  TestBook9,1 \n");
        file.close();
        QCOMPARE(platform::DeviceInfo::readTrimmedFile(file.fileName()), u"TestBook9,1"_s);
        // A missing file gives an empty string and not an error, so a caller can go on without a
        // model name.
        QCOMPARE(platform::DeviceInfo::readTrimmedFile(dir.filePath(u"missing"_s)), QString());
    }
};

// Runs the tests under a QCoreApplication: sockets and the waiting checks need an event loop, but
// no display. The moc include below is needed because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestMemberState)
#include "tst_member_state.moc"
