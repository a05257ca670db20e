/*
 * Drives the library header and last-read book holders, and the shelf that fronts them, through
 * real HTTP requests to a fake service. A test scripts replies by route, starts a load and then
 * compares the held state, the change signals, the stored nickname, the log lines and the requests
 * that were sent. Most of the cases concern when a reply may replace the state: not offline, not
 * after a failure, not after a reset and not once a newer load has landed. HolderProbe lets one
 * test body serve both holders, and RetryGate fixes the order in which replies finish.
 */
#include "library/library_registration.h"
#include "library/state/library_state.h"
#include "library/state/shelf_cells.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/neighbours/neighbour_services.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/loopback_proxy.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using platform::ConnectionKind;

namespace {

const QString kInfoPath = QStringLiteral("/v3/library/info/");
const QString kLastReadPath = QStringLiteral("/v3/library/bookread/last_readed/");
const QString kLibrarySeq = QStringLiteral("77");

// Holds every retry of the HTTP client until opened, so a test decides when a reply that met a
// server error lands: the way to make an older load finish after a newer one.
class RetryGate final : public QObject
{
    Q_OBJECT
public:
    // Suspends the caller until opened() is emitted, or passes straight through once the gate is
    // open. The counter rises before the suspension, so a test that sees waiting at 1 knows that a
    // retry is being held.
    QCoro::Task<void> wait()
    {
        ++waiting;
        if (!m_open) {
            auto opening = qCoro(this, &RetryGate::opened);
            co_await std::move(opening);
        }
        --waiting;
    }
    void open()
    {
        // The flag is set before the signal, so a retry that begins while the waiters resume does
        // not wait for a signal that has already gone. The gate cannot be closed again.
        m_open = true;
        Q_EMIT opened();
    }
    int waiting = 0;

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// The client as it runs: real preferences in a temporary folder, the real network state over
// a scripted connectivity monitor, the real HTTP client against the fake service, and the
// library registered through its registration function.
struct Fixture
{
    // The members declared below are built before this body runs, so the container can be given
    // references to the monitor and the preferences while they are alive. The container is
    // declared after the monitor and the service and is therefore destroyed before them.
    Fixture()
    {
        // The container owns the preferences, and prefs is a plain pointer into it, valid for as
        // long as the container lives.
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init();
        prefs->setSessionId(QStringLiteral("S1"));
        prefs->setLibrarySeq(kLibrarySeq);
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{.connectTimeout = std::chrono::seconds(3),
                                    .transferTimeout = std::chrono::seconds(3)};
        // Replaces the timed delay between attempts with the gate, whatever delay is asked for.
        // The lambda holds its own share of the gate, so copies of the settings keep it alive.
        settings.retryDelay = [gate = gate](std::chrono::milliseconds) { return gate->wait(); };
        container.put(std::make_unique<HttpClientSettings>(settings));
        service.configureFlavor(container.read<FlavorConfig>());
        // Read for its creation alone, so that the network state is there before a test changes
        // the connection.
        container.read<NetworkStateNotifier>();
        registerLibrary(container);
    }
    // Releases retries that are still held before the members are destroyed, so they are not left
    // suspended on a gate that no one will open.
    ~Fixture() { gate->open(); }

    LibraryInfoStateNotifier &info() { return container.read<LibraryInfoStateNotifier>(); }
    LibraryLastReadBookStateNotifier &lastRead() { return container.read<LibraryLastReadBookStateNotifier>(); }
    MyShelfStateNotifier &shelf() { return container.read<MyShelfStateNotifier>(); }
    void goOffline() { monitor.change({ConnectionKind::none}); }
    void goOnline() { monitor.change({ConnectionKind::wifi}); }

    TempAppDir appDir;
    FakeConnectivityMonitor monitor;
    std::shared_ptr<RetryGate> gate = std::make_shared<RetryGate>();
    FakeService service;
    Container container;
    storage::PrefHelper *prefs = nullptr;
};

// The messages of the info lines PagoraLog printed, without their time and level.
QStringList infoMessages(const ConsoleCapture &console)
{
    // The text after this marker is the message. A line without the marker is skipped, so other
    // levels do not disturb the exact list comparisons below.
    const QString marker = QStringLiteral("] [INFO] ");
    QStringList messages;
    for (const QString &line : console.lines()) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            messages.append(line.mid(at + marker.size()));
    }
    return messages;
}

QJsonObject header(const QString &nickname)
{
    return {{QStringLiteral("library_seq"), 77}, {QStringLiteral("member_nickname"), nickname}};
}

// Passing QJsonValue() writes content_info as an explicit null, which is a different case from
// leaving the key out.
QJsonObject lastReadReply(const QJsonValue &content)
{
    return {{QStringLiteral("timestamp"), 1}, {QStringLiteral("content_info"), content}};
}

QJsonObject book(const QString &id) { return {{QStringLiteral("book_id"), id}}; }

// One of the two loading holders, seen the same way: its route, a reply carrying a marker, a
// load, and the marker its state holds now.
struct HolderProbe
{
    QString path;
    std::function<QJsonObject(const QString &)> replyWith;
    std::function<QCoro::Task<void>(Fixture &)> load;
    std::function<std::optional<QString>(Fixture &)> marker;
    std::function<QObject *(Fixture &)> holder;
};

// The nickname of the held library header, and the id of the held last-read book; none when
// the holder holds nothing.
std::optional<QString> heldNickname(Fixture &f)
{
    const auto &state = f.info().state();
    return state ? state->memberNickname : std::nullopt;
}

std::optional<QString> lastReadBookId(Fixture &f)
{
    const auto &state = f.lastRead().state();
    return state ? state->bookId : std::nullopt;
}

HolderProbe infoProbe()
{
    return {kInfoPath, header, [](Fixture &f) { return f.info().getLibraryInfo(); }, heldNickname,
            [](Fixture &f) -> QObject * { return &f.info(); }};
}

HolderProbe lastReadProbe()
{
    return {kLastReadPath, [](const QString &id) { return lastReadReply(book(id)); },
            [](Fixture &f) { return f.lastRead().libraryLastBookReadRead(); }, lastReadBookId,
            [](Fixture &f) -> QObject * { return &f.lastRead(); }};
}

void addHolderRows()
{
    QTest::addColumn<HolderProbe>("probe");
    QTest::newRow("library header") << infoProbe();
    QTest::newRow("last-read book") << lastReadProbe();
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace that holds
// the struct.
Q_DECLARE_METATYPE(HolderProbe)

class TestLibraryState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraryHeaderIsLoadedWithTheLibrarySeqAndStoresTheNickname_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("storedNickname");
        QTest::newRow("nickname") << header(QStringLiteral("책벌레")) << QStringLiteral("책벌레");
        // With no nickname in the reply, whether missing or null, the stored one is expected to
        // become empty instead of keeping the previous member's.
        QTest::newRow("no nickname") << QJsonObject{{QStringLiteral("library_seq"), 77}} << QString();
        QTest::newRow("null nickname") << QJsonObject{{QStringLiteral("member_nickname"), QJsonValue()}} << QString();
    }
    void libraryHeaderIsLoadedWithTheLibrarySeqAndStoresTheNickname()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, storedNickname);
        Fixture f;
        // Seeds an old value, so the rows without a nickname prove that the load overwrites it.
        // With an empty store they would show nothing.
        f.prefs->setMemberNickname(QStringLiteral("previous member"));
        f.service.on(FakeHost::apis, "GET", kInfoPath, FakeReply::json(reply));
        QSignalSpy changed(&f.info(), &LibraryInfoStateNotifier::changed);
        ConsoleCapture console;

        awaitTask(f.info().getLibraryInfo());

        const RecordedRequest sent = f.service.lastRequest(FakeHost::apis, kInfoPath);
        QCOMPARE(sent.queryValue(QStringLiteral("library_seq")), kLibrarySeq);
        QCOMPARE(sent.header("session-id"), QByteArray("S1"));
        QVERIFY(f.info().state());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.prefs->getMemberNickname(), storedNickname);
        // The whole list is compared, so an additional info line would fail the test too. A
        // connected load prints 12-1-1 and then 12-1-2, while the offline test below expects
        // 12-1-3 in second place.
        QCOMPARE(infoMessages(console),
                 (QStringList{QStringLiteral("\n12-1-1. networkstate NetworkState.connected"),
                              QStringLiteral("\n12-1-2. networkstate NetworkState.connected")}));
    }

    void offlineLoadsSendNothingAndKeepTheState_data()
    {
        QTest::addColumn<NetworkState>("network");
        QTest::newRow("disconnected") << NetworkState::disconnected;
        QTest::newRow("service unavailable") << NetworkState::serviceUnavailable;
    }
    void offlineLoadsSendNothingAndKeepTheState()
    {
        QFETCH(NetworkState, network);
        Fixture f;
        f.service.on(FakeHost::apis, "GET", kInfoPath, FakeReply::json(header(QStringLiteral("kept"))));
        f.service.on(FakeHost::apis, "GET", kLastReadPath, FakeReply::json(lastReadReply(book(QStringLiteral("B1")))));
        // Both holders are filled while still connected, so there is a state to keep. Clearing the
        // requests afterwards makes the later emptiness check cover the offline loads alone.
        awaitTask(f.info().getLibraryInfo());
        awaitTask(f.lastRead().libraryLastBookReadRead());
        f.service.clearRequests();
        // The monitor can report a lost connection, but an unavailable service is not a connection
        // kind, so that state is set directly on the notifier.
        if (network == NetworkState::disconnected)
            f.goOffline();
        else
            f.container.read<NetworkStateNotifier>().setServiceUnavailable();
        QCOMPARE(f.container.read<NetworkStateNotifier>().state(), network);
        QSignalSpy infoChanged(&f.info(), &LibraryInfoStateNotifier::changed);
        QSignalSpy lastReadChanged(&f.lastRead(), &LibraryLastReadBookStateNotifier::changed);
        ConsoleCapture console;

        awaitTask(f.info().getLibraryInfo());
        const QString text = enumText(network, "NetworkState");
        // Read before the last-read load starts, because the capture is still running and would
        // add that load's lines to the list. The two spaces after networkstate in the second
        // message are part of the expected text.
        QCOMPARE(infoMessages(console),
                 (QStringList{QStringLiteral("\n12-1-1. networkstate ") + text,
                              QStringLiteral("\n12-1-3. networkstate  ") + text}));
        awaitTask(f.lastRead().libraryLastBookReadRead());

        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(infoChanged.size(), 0);
        QCOMPARE(lastReadChanged.size(), 0);
        QCOMPARE(heldNickname(f), QStringLiteral("kept"));
        QCOMPARE(lastReadBookId(f), QStringLiteral("B1"));
    }

    void missingLibrarySeqIsLoggedAndSendsNothing_data()
    {
        // An absent key and a stored empty text have to be treated alike: both count as having no
        // library seq.
        QTest::addColumn<bool>("stored");
        QTest::newRow("absent") << false;
        QTest::newRow("empty") << true;
    }
    void missingLibrarySeqIsLoggedAndSendsNothing()
    {
        QFETCH(bool, stored);
        Fixture f;
        f.service.on(FakeHost::apis, "GET", kInfoPath, FakeReply::json(header(QStringLiteral("kept"))));
        awaitTask(f.info().getLibraryInfo());
        f.service.clearRequests();
        if (stored)
            f.prefs->setLibrarySeq(QString());
        else
            f.prefs->remove(storage::prefkeys::librarySeq);
        ConsoleCapture console;

        awaitTask(f.info().getLibraryInfo());

        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(heldNickname(f), QStringLiteral("kept"));
        const QStringList messages = infoMessages(console);
        // The first message is the network line and the second is the error. The size check also
        // protects last(), which must not be called on an empty list.
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.last().startsWith(QStringLiteral("getLibraryInfo error: ")), qPrintable(messages.last()));
        QVERIFY(messages.last().contains(QStringLiteral("library_seq")));
        QVERIFY(messages.last().contains(QStringLiteral("\nStack: ")));
    }

    void failedLoadIsLoggedAndKeepsTheState_data()
    {
        QTest::addColumn<HolderProbe>("probe");
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<QString>("logPrefix");
        // The refusal is a 400 because a server error would be retried, and the closed gate would
        // then hold the load for good. The array row covers the other kind of failure, a
        // successful reply with valid JSON of the wrong shape.
        QTest::newRow("library header, refused")
            << infoProbe() << FakeReply::json(QJsonObject{}, 400) << QStringLiteral("getLibraryInfo error: ");
        QTest::newRow("library header, not an object")
            << infoProbe() << FakeReply::json(QJsonArray{1}) << QStringLiteral("getLibraryInfo error: ");
        QTest::newRow("last-read book, refused") << lastReadProbe() << FakeReply::json(QJsonObject{}, 400)
                                                 << QStringLiteral("libraryLastBookReadRead error: ");
        QTest::newRow("last-read book, not an object")
            << lastReadProbe() << FakeReply::json(QJsonArray{1}) << QStringLiteral("libraryLastBookReadRead error: ");
    }
    void failedLoadIsLoggedAndKeepsTheState()
    {
        QFETCH(HolderProbe, probe);
        QFETCH(FakeReply, failure);
        QFETCH(QString, logPrefix);
        Fixture f;
        // Replies are used in the order given: the first load receives the kept marker and the
        // second receives the failure.
        f.service.on(FakeHost::apis, "GET", probe.path,
                     {FakeReply::json(probe.replyWith(QStringLiteral("kept"))), failure});
        awaitTask(probe.load(f));
        ConsoleCapture console;

        awaitTask(probe.load(f)); // never throws to its caller

        // Two requests for two loads show that the failing one really went out and was not
        // repeated.
        QCOMPARE(f.service.requests(FakeHost::apis, probe.path).size(), 2);
        QCOMPARE(probe.marker(f), QStringLiteral("kept"));
        QVERIFY(std::ranges::any_of(infoMessages(console),
                                    [&](const QString &message) { return message.startsWith(logPrefix); }));
    }

    void lastReadReplyWithoutContentKeepsTheBook_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        // A reply without content is a success, not a failure, yet it must neither clear the held
        // book nor emit a change.
        QTest::newRow("no content_info") << QJsonObject{{QStringLiteral("timestamp"), 2}};
        QTest::newRow("null content_info") << lastReadReply(QJsonValue());
    }
    void lastReadReplyWithoutContentKeepsTheBook()
    {
        QFETCH(QJsonObject, reply);
        Fixture f;
        f.service.on(FakeHost::apis, "GET", kLastReadPath,
                     {FakeReply::json(lastReadReply(book(QStringLiteral("B1")))), FakeReply::json(reply)});
        awaitTask(f.lastRead().libraryLastBookReadRead());
        QSignalSpy changed(&f.lastRead(), &LibraryLastReadBookStateNotifier::changed);

        awaitTask(f.lastRead().libraryLastBookReadRead());

        QCOMPARE(f.service.requests(FakeHost::apis, kLastReadPath).size(), 2);
        QCOMPARE(lastReadBookId(f), QStringLiteral("B1"));
        QCOMPARE(changed.size(), 0);
    }

    void lastReadIsEpisodeFollowsTheHeldBook_data()
    {
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<bool>("isEpisode");
        // Undefined marks the row that loads nothing, so the answer is asked of an empty holder.
        // It differs from QJsonValue(), which is a JSON null.
        QTest::newRow("nothing loaded") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("book") << QJsonValue(book(QStringLiteral("B1"))) << false;
        // An episode key holding null still means a book, so testing for the key alone would give
        // the wrong answer.
        QTest::newRow("null episode") << QJsonValue(
            QJsonObject{{QStringLiteral("book_id"), QStringLiteral("B1")}, {QStringLiteral("episode"), QJsonValue()}})
                                      << false;
        QTest::newRow("episode") << QJsonValue(QJsonObject{
            {QStringLiteral("book_id"), QStringLiteral("B1")},
            {QStringLiteral("episode"), QJsonObject{{QStringLiteral("episode_uuid"), QStringLiteral("E1")}}}})
                                 << true;
    }
    void lastReadIsEpisodeFollowsTheHeldBook()
    {
        QFETCH(QJsonValue, content);
        QFETCH(bool, isEpisode);
        Fixture f;
        LibraryStateRefresh *refresh = f.container.find<LibraryStateRefresh>();
        QVERIFY(refresh);
        if (!content.isUndefined()) {
            f.service.on(FakeHost::apis, "GET", kLastReadPath, FakeReply::json(lastReadReply(content)));
            awaitTask(refresh->libraryLastBookReadRead());
            QVERIFY(f.lastRead().state());
        }
        QCOMPARE(refresh->lastReadIsEpisode(), isEpisode);
        // Resetting has to turn the answer back to false, which matters in the episode row, where
        // it was true.
        refresh->reset();
        QVERIFY(!refresh->lastReadIsEpisode());
    }

    void shelfResetClearsBothUntilTheNextLoad()
    {
        Fixture f;
        // One scripted reply is enough for the loads before and after the reset, because the last
        // reply of a route is served again.
        f.service.on(FakeHost::apis, "GET", kInfoPath, FakeReply::json(header(QStringLiteral("first"))));
        f.service.on(FakeHost::apis, "GET", kLastReadPath, FakeReply::json(lastReadReply(book(QStringLiteral("B1")))));
        awaitTask(f.shelf().refresh());
        awaitTask(f.shelf().libraryLastBookReadRead());
        QVERIFY(f.info().state());
        QVERIFY(f.lastRead().state());
        QSignalSpy infoChanged(&f.info(), &LibraryInfoStateNotifier::changed);
        QSignalSpy lastReadChanged(&f.lastRead(), &LibraryLastReadBookStateNotifier::changed);

        f.shelf().reset();
        QVERIFY(!f.info().state());
        QVERIFY(!f.lastRead().state());
        // Exactly one signal from each holder: both are told of the reset, and neither is told
        // twice.
        QCOMPARE(infoChanged.size(), 1);
        QCOMPARE(lastReadChanged.size(), 1);

        awaitTask(f.shelf().refresh());
        QCOMPARE(heldNickname(f), QStringLiteral("first"));
        QVERIFY(!f.lastRead().state()); // refresh loads the header only
        awaitTask(f.shelf().libraryLastBookReadRead());
        QCOMPARE(lastReadBookId(f), QStringLiteral("B1"));
    }

    void replyStartedBeforeResetDoesNotRefill_data() { addHolderRows(); }
    void replyStartedBeforeResetDoesNotRefill()
    {
        QFETCH(HolderProbe, probe);
        Fixture f;
        f.service.on(FakeHost::apis, "GET", probe.path,
                     {FakeReply::empty(500), FakeReply::json(probe.replyWith(QStringLiteral("logged-out member")))});
        // The task runs at once up to its first suspension, so the request is already under way
        // without being awaited. It meets the 500 and stops at the gate.
        QCoro::Task<void> before = probe.load(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.gate->waiting, 1, 10000);

        // The order matters: the reset comes while the load is held, and opening the gate then
        // lets the retry bring back the old member's data.
        f.shelf().reset();
        f.gate->open();
        awaitTask(std::move(before));

        // The 500 and its retry make two requests. This proves that the good reply did arrive, so
        // the empty state comes from dropping it and not from a load that stalled.
        QCOMPARE(f.service.requests(FakeHost::apis, probe.path).size(), 2);
        QVERIFY(!probe.marker(f));
        QVERIFY(!f.prefs->getMemberNickname());
        // A fresh load must still fill the holder, so the reset may shut out loads begun before it
        // but not later ones. The open gate and the repeated last reply let this one finish at
        // once.
        awaitTask(probe.load(f));
        QCOMPARE(probe.marker(f), QStringLiteral("logged-out member"));
    }

    void olderReplyLandingLastIsDropped_data() { addHolderRows(); }
    void olderReplyLandingLastIsDropped()
    {
        QFETCH(HolderProbe, probe);
        Fixture f;
        // Replies go out by order of request, not by load. The older load takes the 500, the
        // second load takes newer, and the older load's retry takes the third reply, older.
        f.service.on(FakeHost::apis, "GET", probe.path,
                     {FakeReply::empty(500), FakeReply::json(probe.replyWith(QStringLiteral("newer"))),
                      FakeReply::json(probe.replyWith(QStringLiteral("older")))});
        QCoro::Task<void> older = probe.load(f);
        QTRY_COMPARE_WITH_TIMEOUT(f.gate->waiting, 1, 10000);

        awaitTask(probe.load(f));
        QCOMPARE(probe.marker(f), QStringLiteral("newer"));
        // The probe returns a plain QObject, which has no changed member to point to, so the
        // signal is named by text. The spy starts after the newer reply has landed and should stay
        // empty.
        QSignalSpy changed(probe.holder(f), SIGNAL(changed()));
        f.gate->open();
        awaitTask(std::move(older));

        QCOMPARE(f.service.requests(FakeHost::apis, probe.path).size(), 3);
        QCOMPARE(probe.marker(f), QStringLiteral("newer"));
        QCOMPARE(changed.size(), 0);
        // Of the two holders, the header is the one that stores a nickname. Dropping the old reply
        // must also keep it from overwriting this preference.
        if (probe.path == kInfoPath)
            QCOMPARE(f.prefs->getMemberNickname(), QStringLiteral("newer"));
    }

    void loadsFollowAProxyChosenAfterTheHolderWasMade_data() { addHolderRows(); }
    void loadsFollowAProxyChosenAfterTheHolderWasMade()
    {
        QFETCH(HolderProbe, probe);
        Fixture f;
        LoopbackProxy proxy;
        f.service.on(FakeHost::apis, "GET", probe.path, FakeReply::json(probe.replyWith(QStringLiteral("direct"))));
        // The direct load makes the holder and sends a request before the proxy is chosen, so a
        // proxy setting read once at creation would fail the second half.
        awaitTask(probe.load(f));
        QVERIFY(proxy.targets().isEmpty());

        f.container.read<ProxyServerState>().setValue(proxy.value());
        awaitTask(probe.load(f));

        // One target means that the second load alone passed through the proxy. An HTTP proxy is
        // given the full address, hence the comparison with base URL and path together.
        QCOMPARE(proxy.targets().size(), 1);
        QVERIFY2(proxy.targets().first().startsWith(f.service.baseUrl(FakeHost::apis) + probe.path),
                 qPrintable(proxy.targets().first()));
    }

    void registrationServesTheReconnectionRefresh()
    {
        Fixture f;
        // The refresh interface has to lead to the shelf object itself. The cast gives the address
        // of that base part, which may differ from the address of the whole object.
        QCOMPARE(f.container.find<LibraryStateRefresh>(), static_cast<LibraryStateRefresh *>(&f.shelf()));
        f.service.on(FakeHost::apis, "GET", kInfoPath, FakeReply::json(header(QStringLiteral("again"))));
        f.service.on(FakeHost::apis, "GET", kLastReadPath, FakeReply::json(lastReadReply(book(QStringLiteral("B2")))));
        // Going offline first makes the later goOnline a real change of state. No load is called
        // by hand here, so whatever arrives comes from the reconnection.
        f.goOffline();
        QVERIFY(f.service.requests().isEmpty());

        f.goOnline();

        // The two loads finish in their own time, so the wait lasts until both states are filled,
        // for at most ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(f.info().state() && f.lastRead().state(), 10000);
        QCOMPARE(heldNickname(f), QStringLiteral("again"));
        QCOMPARE(lastReadBookId(f), QStringLiteral("B2"));
        QCOMPARE(f.prefs->getMemberNickname(), QStringLiteral("again"));
    }

    void shelfCellsStartAtTheirInitialValues()
    {
        // A bare container is enough, because these cells are created when first read and need
        // neither preferences nor a service.
        Container container;
        MyShelfTabState &tab = container.read<MyShelfTabState>();
        QCOMPARE(tab.tab(), MyShelfTabs::all);
        QCOMPARE(enumText(tab.tab(), "MyShelfTabs"), QStringLiteral("MyShelfTabs.all"));
        QVERIFY(container.read<ReadingBookSeqState>().value().isEmpty());
        QCOMPARE(container.read<OfflineBookCountState>().value(), 0);

        ReadingBookSeqState &percents = container.read<ReadingBookSeqState>();
        QSignalSpy percentsChanged(&percents, &ReadingBookSeqState::changed);
        ReadingBookSeqState::Percents copy = percents.value();
        copy.insert(QStringLiteral("B1"), 40);
        // An entry without a percentage differs from a missing entry, so the last check asks
        // whether E1 is contained and not what its value is.
        copy.insert(QStringLiteral("E1"), std::nullopt);
        percents.setValue(copy);
        // Setting an equal value again must stay silent: two calls, one signal.
        percents.setValue(copy);
        QCOMPARE(percentsChanged.size(), 1);
        QCOMPARE(container.read<ReadingBookSeqState>().value().value(QStringLiteral("B1")), 40);
        QVERIFY(container.read<ReadingBookSeqState>().value().contains(QStringLiteral("E1")));
    }
};

// The moc output included below serves RetryGate as well as the test class, since both declare
// Q_OBJECT in this source file.
QTEST_GUILESS_MAIN(TestLibraryState)
#include "tst_library_state.moc"
