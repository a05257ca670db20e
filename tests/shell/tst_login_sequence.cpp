// The login and logout sequences against the fake service, with recording stand-ins for the
// downloads, the viewer, the main web view and the library state.
//
// Sections: the login (requests, progress, reading sync, member change, failures, the refused
// session), the logout (order, data removed, what it waits for), overlapping sequences, the
// partner's app-session log, the session expiry end to end, and secrets.

#include "design/overlay/overlay_slot.h"
#include "platform/device_info.h"
#include "platform/key_value_store.h"
#include "platform/reporting_client.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/log_redaction.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "service/log/pagora_log.h"
#include "shell/router/route_notifier.h"
#include "shell/session/login_state_notifier.h"
#include "shell/session/member_state.h"
#include "shell/shell_registration.h"
#include "shell/startup/env_file.h"
#include "shell/startup/sentry_id.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "shell/window/close_sequence.h"
#include "shell/window/package_info.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/manual_clock.h"
#include "support/no_wait.h"
#include "support/report_capture.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::shell;
using test::FakeHost;
using test::FakeReply;

namespace {

// Lower case, as the preference store keeps it.
constexpr auto kDeviceUuid = "uuid-d3v1ce-7e11";
constexpr auto kModel = "Quillbook7,2";
constexpr auto kCrashKey = "crash-id-key-of-the-tests";
constexpr auto kRefreshPath = "/v3/member/session/refresh/";
constexpr auto kLogoutPath = "/v3/member/logout/";
constexpr auto kPartnerPath = "/v1/external/kovanet/log/app-session/";
const QString kNone = QStringLiteral("<none>");

// Calls `tick` once for every full period the manual clock moves on.
class ClockTicks final : public QObject
{
public:
    ClockTicks(test::ManualClock &clock, std::chrono::milliseconds period, std::function<void()> tick)
        : m_last(clock.now())
    {
        connect(&clock, &test::ManualClock::advanced, this, [this, &clock, period, tick = std::move(tick)] {
            while (clock.now() - m_last >= period) {
                m_last += period;
                tick();
            }
        });
    }

private:
    std::chrono::milliseconds m_last;
};

// Runs a task on its own; the flag says when it has ended.
std::shared_ptr<bool> started(QCoro::Task<void> task)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<void> running, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(running);
        *flag = true;
    }(std::move(task), done);
    return done;
}

// An address where nothing listens: requests there fail to connect.
QString deadUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString hostName(FakeHost host)
{
    switch (host) {
    case FakeHost::api: return QStringLiteral("api");
    case FakeHost::apis: return QStringLiteral("apis");
    case FakeHost::web: return QStringLiteral("web");
    case FakeHost::userAct: return QStringLiteral("userAct");
    case FakeHost::install: return QStringLiteral("install");
    }
    return {};
}

QStringList routeList(const QList<test::RecordedRequest> &requests)
{
    QStringList routes;
    for (const test::RecordedRequest &request : requests)
        routes.append(hostName(request.host) + QLatin1Char(' ') + QString::fromLatin1(request.method) + QLatin1Char(' ')
                      + request.path);
    return routes;
}

// The numbered progress lines ("\n8. login", "\n9-2-5." …) among what the console printed.
QStringList progressLines(const test::ConsoleCapture &console)
{
    static const QRegularExpression numbered(QStringLiteral(R"(\[INFO\] (\n\d+(?:-\d+)*\..*)$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList lines;
    for (const QString &line : console.lines()) {
        const QRegularExpressionMatch match = numbered.match(line);
        if (match.hasMatch())
            lines.append(match.captured(1));
    }
    return lines;
}

QJsonObject sessionExpiredBody()
{
    return {{QStringLiteral("errors"),
             QJsonObject{{QStringLiteral("code"), 700}, {QStringLiteral("message"), QStringLiteral("expired")}}}};
}

struct FixtureOptions
{
    // The stand-ins for the downloads, the viewer, the main web view and the library state.
    bool neighbours = true;
    // The member-info holder made before the session is stored (see SessionFixture).
    bool memberInfoHolder = true;
};

// A container wired as the client wires it for the member session: the real preference store
// and database in a temporary folder, the REST clients on the fake service (retry waits are
// immediate unless a test says otherwise), the real overlay slot and crash-report client, the
// recording stand-ins for the subsystems above the shell, and the manual clock for every wait.
struct SessionFixture
{

    explicit SessionFixture(const test::FakeMember &fakeMember = {}, FixtureOptions options = {})
        : member(fakeMember)
    {
        platform::DeviceInfo::setOverride(platform::DeviceInfo::Values{QLatin1String(kModel), QStringLiteral("내 맥")});
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(QStringLiteral("db.sqlite"))),
                    std::make_unique<platform::SettingsKeyValueStore>(dir.filePath(QStringLiteral("store.ini"))));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{3s, 3s};
        settings.retryDelay = [this](std::chrono::milliseconds wait) { return retryWait(wait); };
        container.put(std::make_unique<HttpClientSettings>(settings));
        service.configureFlavor(container.read<FlavorConfig>());
        container.read<NetworkStateNotifier>();

        overlay = &container.put(
            std::make_unique<design::OverlaySlot>([this](std::chrono::milliseconds wait) { return clock.wait(wait); }));
        overlay->attachView(true);
        container.registerRef<DialogOverlay>(*overlay);
        if (options.neighbours) {
            container.registerRef<DownloadedContent>(downloads);
            container.registerRef<ViewerWindows>(viewers);
            container.registerRef<MainWebviewController>(webview);
            container.registerRef<LibraryStateRefresh>(library);
        }
        container.put(std::make_unique<EnvFile>(
            QHash<QString, QString>{{QLatin1String(EnvFile::kSentryEncryptionKey), QLatin1String(kCrashKey)}}));
        reporter = &container.put(std::make_unique<platform::ReportingClient>(
            platform::ReportingOptions{}, std::make_unique<test::CapturingTransport>(sent)));
        container.put(std::make_unique<LoginTiming>(LoginTiming{
            [this](std::chrono::milliseconds wait) { return clock.wait(wait); },
            [this](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<QObject> {
                return std::make_unique<ClockTicks>(clock, period, std::move(tick));
            }}));

        registerShell(container);
        login = &container.read<LoginStateNotifier>();
        // Created while no session is stored, so that its own first load asks nothing and each
        // login makes exactly one member-info request.
        if (options.memberInfoHolder)
            container.read<MemberInfoNotifier>();

        test::answerMember(service, member);
        prefs->setSessionId(member.sessionBefore);
        prefs->setMemberSeq(QString::number(member.memberSeq));
        prefs->setLibrarySeq(QString::number(member.librarySeq));
        prefs->setUUID(QLatin1String(kDeviceUuid));
    }

    ~SessionFixture() { platform::DeviceInfo::setOverride(std::nullopt); }

    [[nodiscard]] QString stored(const QString &key) const { return prefs->getString(key).value_or(kNone); }
    [[nodiscard]] bool loggedIn() { return container.read<LoginState>().value(); }
    [[nodiscard]] QString webHost() const { return service.baseUrl(FakeHost::web); }
    [[nodiscard]] storage::DatabaseStateNotifier &database()
    {
        return container.read<storage::DatabaseStateNotifier>();
    }

    void storeBooks(const QStringList &ids)
    {
        for (const QString &id : ids)
            database().saveBook(BookModel(id));
    }

    // Every request to the host of `key` fails to connect from now on.
    void cutOff(const QString &key)
    {
        FlavorConfig &config = container.read<FlavorConfig>();
        QMap<QString, QString> hosts;
        for (const QString &name : {hostkeys::apiHost, hostkeys::apisHost, hostkeys::webHost, hostkeys::userActApiHost})
            hosts.insert(name, config.variable(name).value_or(QString()));
        hosts.insert(key, deadUrl());
        config.configure(config.name(), hosts);
    }

    [[nodiscard]] QStringList downloadCalls() const
    {
        return calls.filter(QRegularExpression(QStringLiteral("^downloads\\.")));
    }

    test::TempAppDir dir;
    test::FakeService service;
    test::ManualClock clock;
    test::FakeConnectivityMonitor monitor;
    QStringList calls;
    test::RecordingDownloads downloads{calls};
    test::RecordingViewerWindows viewers{calls};
    test::RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    test::RecordingLibraryState library{calls};
    std::shared_ptr<QList<test::SentEnvelope>> sent = std::make_shared<QList<test::SentEnvelope>>();
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> retryWait = test::noWait;
    test::FakeMember member;
    // Last, so that its holders go before everything they use.
    Container container;
    storage::PrefHelper *prefs = nullptr;
    design::OverlaySlot *overlay = nullptr;
    platform::ReportingClient *reporter = nullptr;
    LoginStateNotifier *login = nullptr;
};

} // namespace

class TestLoginSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- Login ----

    // A member whose session the service renews: every step in order, each on its host with the
    // session it must carry, and the state true at the end.
    void loginRunsEveryStepInOrder()
    {
        test::FakeMember member;
        member.partnerLogging = QStringLiteral("Y");
        member.freePaymentYn = QStringLiteral("Y");
        SessionFixture f(member);
        test::ConsoleCapture console;

        test::awaitTask(f.login->login());
        // The partner post is started, not awaited; the count starts once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(f.login->appSessionLogRunning(), 10000);

        QVERIFY(f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), *member.sessionAfter);
        const QList<test::RecordedRequest> requests = f.service.requests();
        QCOMPARE(routeList(requests),
                 (QStringList{
                     "api POST /v3/member/session/refresh/",
                     "apis GET /v3/member/myinfo",
                     "apis GET /v1/member/status/",
                     "api GET /v1/memberinfo/get_member_premium",
                     "api GET /v1/memberinfo/first_free_subscribe/",
                     "api POST /v1/memberinfo/pc_viewer_device",
                     "apis GET /v3/library/bookread/reading/",
                     "apis GET /contents/library/bookread/episode/reading/",
                     "apis POST /v1/external/kovanet/log/app-session/",
                 }));
        // The refresh carries the session it renews; everything after it the new one.
        for (const test::RecordedRequest &request : requests) {
            const QString expected
                = request.path == QLatin1String(kRefreshPath) ? member.sessionBefore : *member.sessionAfter;
            QCOMPARE(request.header("session-id").value_or("<none>"), expected.toLatin1());
        }

        const QString version = PackageInfo::current().version;
        const QJsonObject refreshBody = QJsonDocument::fromJson(requests.first().body).object();
        QCOMPARE(refreshBody,
                 (QJsonObject{{"chan_code", "38"},
                              {"os_div", "F"},
                              {"os_ver", "mac"},
                              {"app_ver", version},
                              {"uuid", kDeviceUuid},
                              {"model_name", kModel},
                              {"device_company", "Apple"}}));
        const test::RecordedRequest device
            = f.service.lastRequest(FakeHost::api, QStringLiteral("/v1/memberinfo/pc_viewer_device"));
        QList<QPair<QString, QString>> fields = device.formFields;
        std::sort(fields.begin(), fields.end());
        QCOMPARE(fields,
                 (QList<QPair<QString, QString>>{{"app_ver", version},
                                                 {"chan_code", "38"},
                                                 {"model_name", kModel},
                                                 {"os_div", "F"},
                                                 {"os_ver", "mac"},
                                                 {"uuid", kDeviceUuid}}));
        QCOMPARE(QJsonDocument::fromJson(requests.last().body).object(), (QJsonObject{{"session_seconds", 0}}));

        QCOMPARE(progressLines(console),
                 (QStringList{"\n8. login", "\n8-1. _updateSessionId", "\n8-2. body", "\n8-3. model",
                              "\n8-4. sessionId", "\n9. isupdated true", "\n10. getMemberInfo", "\n11. checkFileDelete",
                              "\n13. getLibraryInfo", "\n14. getMemberPremium", "\n15. postPcDevice"}));
        // Library header, cookie, last read, the page, then the shelf refresh started.
        QCOMPARE(f.calls,
                 (QStringList{"library.info", "webview.setLoginCookie", "library.lastRead",
                              "webview.openPage " + f.webHost(), "library.info"}));
        QCOMPARE(f.webview.cookies,
                 (QList<QJsonObject>{{{"session_id", *member.sessionAfter},
                                      {"library_seq", QString::number(member.librarySeq)},
                                      {"mem_seq", QString::number(member.memberSeq)},
                                      {"free_payment_target_yn", "Y"}}}));

        // The crash reporter's user is the scrambled member number.
        f.reporter->captureMessage(QStringLiteral("probe"));
        QTRY_COMPARE_WITH_TIMEOUT(f.sent->size(), 1, 10000);
        QCOMPARE(f.sent->first().payload.value("user").toObject().value("id").toString(),
                 encryptSentryId(QString::number(member.memberSeq), QLatin1String(kCrashKey)));
    }

    // Missing member values reach the cookie as null, never as a made-up text.
    void loginCookieCarriesNullForMissingValues()
    {
        test::FakeMember member;
        member.freePaymentYn.reset();
        SessionFixture f(member);
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/status/"), FakeReply::empty(500));

        test::awaitTask(f.login->login());

        QVERIFY(f.loggedIn());
        QCOMPARE(f.webview.cookies.size(), 1);
        QCOMPARE(f.webview.cookies.first().value("free_payment_target_yn"), QJsonValue(QJsonValue::Null));
        QCOMPARE(f.webview.cookies.first().value("session_id"), QJsonValue(*member.sessionAfter));
    }

    void lastReadEpisodeOpensTheStoryPage_data()
    {
        QTest::addColumn<bool>("episode");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("episode read last") << true << int(GnbTab::story) << "/v4/story/";
        QTest::newRow("book or nothing read last") << false << int(GnbTab::home) << "";
    }
    void lastReadEpisodeOpensTheStoryPage()
    {
        QFETCH(bool, episode);
        SessionFixture f;
        f.library.lastReadEpisode = episode;

        test::awaitTask(f.login->login());

        QTEST(int(f.container.read<MainRailState>().tab()), "tab");
        QFETCH(QString, page);
        QVERIFY(f.calls.contains("webview.openPage " + f.webHost() + page));
    }

    // The reading lists decide which downloads stay; a reply without its list, or a failed
    // request, removes nothing.
    void readingSyncRemovesWhatTheMemberMayNoLongerRead_data()
    {
        QTest::addColumn<QVariant>("readingBooks"); // QStringList, or invalid: the list left out
        QTest::addColumn<QVariant>("readingEpisodes");
        QTest::addColumn<QString>("failing"); // the reading list whose request fails, if any
        QTest::addColumn<QStringList>("deleted");

        // Stored: the books 101, 102 and 103, and the episodes e1 and e2 of the serial 700.
        const QVariant none;
        const QStringList everyBook{"101", "102", "103", "700"};
        const QStringList everyEpisode{"e1", "e2"};
        QTest::newRow("listed ones stay")
            << QVariant(QStringList{"102", "700"}) << QVariant(QStringList{"e1"}) << QString()
            << QStringList{"downloads.deleteBook 101 kept", "downloads.deleteBook 103 kept",
                           "downloads.deleteEpisodeFiles e2"};
        QTest::newRow("empty lists: everything goes")
            << QVariant(QStringList{}) << QVariant(QStringList{}) << QString()
            << QStringList{"downloads.deleteBook 101 kept",   "downloads.deleteBook 102 kept",
                           "downloads.deleteBook 103 kept",   "downloads.deleteBook 700 kept",
                           "downloads.deleteEpisodeFiles e1", "downloads.deleteEpisodeFiles e2"};
        QTest::newRow("books reply without its list") << none << QVariant(everyEpisode) << QString() << QStringList{};
        QTest::newRow("episodes reply without its list") << QVariant(everyBook) << none << QString() << QStringList{};
        QTest::newRow("books request fails")
            << QVariant(QStringList{}) << QVariant(everyEpisode) << "/v3/library/bookread/reading/" << QStringList{};
        QTest::newRow("episodes request fails") << QVariant(everyBook) << QVariant(QStringList{})
                                                << "/contents/library/bookread/episode/reading/" << QStringList{};
    }
    void readingSyncRemovesWhatTheMemberMayNoLongerRead()
    {
        QFETCH(QVariant, readingBooks);
        QFETCH(QVariant, readingEpisodes);
        QFETCH(QString, failing);
        test::FakeMember member;
        member.readingBooks = readingBooks.isValid() ? std::optional(readingBooks.toStringList()) : std::nullopt;
        member.readingEpisodes
            = readingEpisodes.isValid() ? std::optional(readingEpisodes.toStringList()) : std::nullopt;
        SessionFixture f(member);
        if (!failing.isEmpty())
            f.service.on(FakeHost::apis, "GET", failing, FakeReply::empty(500));
        f.storeBooks({QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")});
        for (const QString &uuid : {QStringLiteral("e1"), QStringLiteral("e2")}) {
            EpisodeModel episode;
            episode.episodeUuid = uuid;
            episode.bookId = QStringLiteral("700");
            episode.book = BookModel(QStringLiteral("700"));
            f.database().saveEpisode(episode);
        }

        test::awaitTask(f.login->login());

        QVERIFY(f.loggedIn());
        QTEST(f.downloadCalls(), "deleted");
    }

    // expiry_user_seq is the trace of an expired session: the same member keeps the downloads,
    // another member's login removes them all.
    void memberChangeDecidesTheKeptDownloads_data()
    {
        QTest::addColumn<QString>("expiryUser");
        QTest::addColumn<QStringList>("downloadCalls");
        QTest::addColumn<QString>("expiryAfter");
        QTest::newRow("no expiry recorded") << kNone << QStringList{} << kNone;
        QTest::newRow("same member again") << "41017" << QStringList{} << kNone;
        QTest::newRow("another member") << "55555" << QStringList{"downloads.deleteAll"} << kNone;
    }
    void memberChangeDecidesTheKeptDownloads()
    {
        QFETCH(QString, expiryUser);
        SessionFixture f;
        if (expiryUser != kNone)
            f.prefs->setExpiryUserSeq(expiryUser);

        test::awaitTask(f.login->login());

        QVERIFY(f.loggedIn());
        QTEST(f.downloadCalls(), "downloadCalls");
        QTEST(f.stored(storage::prefkeys::expiryUserSeq), "expiryAfter");
    }

    // Only an explicit refusal of the session logs out; a failure anywhere else leaves the
    // session, the downloads and (before the member is known) the state as they were.
    void loginFailures_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("session"); // "before" or "after" the refresh
        QTest::addColumn<bool>("expiryChecked"); // the member-change step ran
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<bool>("notice");
        // Only a 503, or a refresh that got no reply at all, marks the service unavailable: any
        // other step's failed connection may be that host's alone.
        QTest::addColumn<NetworkState>("network");

        const QStringList synced{"downloads.deleteBook 102 kept"};
        struct Step
        {
            const char *name;
            bool loggedIn;
            const char *session;
            bool expiryChecked;
            bool synced;
            bool syncedOnNetworkFailure; // a cut host also takes the reading lists down
            bool jsonReply; // the interceptor reads the expiry code only from JSON replies
        };
        const Step steps[] = {
            {"refresh", false, "before", false, false, false, true},
            {"member info", false, "after", false, false, false, true},
            {"status", true, "after", true, true, false, true},
            {"premium", true, "after", true, true, true, true},
            {"pc device", true, "after", true, true, true, false},
            {"reading books", true, "after", true, false, false, true},
            {"reading episodes", true, "after", true, true, false, true},
            {"partner log", true, "after", true, true, false, false},
        };
        for (const Step &step : steps) {
            for (const char *failure : {"network", "500", "503", "700"}) {
                if (!step.jsonReply && QLatin1String(failure) == QLatin1String("700"))
                    continue;
                const bool network = QLatin1String(failure) == QLatin1String("network");
                const bool deletes = network ? step.syncedOnNetworkFailure : step.synced;
                const bool unavailable = QLatin1String(failure) == QLatin1String("503")
                    || (network && QLatin1String(step.name) == QLatin1String("refresh"));
                QTest::addRow("%s %s", step.name, failure)
                    << step.name << failure << step.loggedIn << step.session << step.expiryChecked
                    << (deletes ? synced : QStringList{}) << (QLatin1String(failure) == QLatin1String("700"))
                    << (unavailable ? NetworkState::serviceUnavailable : NetworkState::connected);
            }
        }
    }
    void loginFailures()
    {
        QFETCH(QString, step);
        QFETCH(QString, failure);
        test::FakeMember member;
        member.partnerLogging = QStringLiteral("Y");
        member.readingBooks = QStringList{"101"};
        SessionFixture f(member);
        f.storeBooks({QStringLiteral("101"), QStringLiteral("102")});
        // The same member's downloads kept across an expiry: the member-change step only drops
        // the key.
        f.prefs->setExpiryUserSeq(QString::number(member.memberSeq));

        struct Route
        {
            FakeHost host;
            QByteArray method;
            QString path;
        };
        const QMap<QString, Route> routes{
            {"refresh", {FakeHost::api, "POST", kRefreshPath}},
            {"member info", {FakeHost::apis, "GET", "/v3/member/myinfo"}},
            {"status", {FakeHost::apis, "GET", "/v1/member/status/"}},
            {"premium", {FakeHost::api, "GET", "/v1/memberinfo/get_member_premium"}},
            {"pc device", {FakeHost::api, "POST", "/v1/memberinfo/pc_viewer_device"}},
            {"reading books", {FakeHost::apis, "GET", "/v3/library/bookread/reading/"}},
            {"reading episodes", {FakeHost::apis, "GET", "/contents/library/bookread/episode/reading/"}},
            {"partner log", {FakeHost::apis, "POST", kPartnerPath}},
        };
        const Route route = routes.value(step);
        const QString hostKey = route.host == FakeHost::api ? hostkeys::apiHost : hostkeys::apisHost;
        QMetaObject::Connection trigger;
        if (failure == QLatin1String("network")) {
            // Cut just before the step's host is first needed for it: the steps before it
            // still reach the service.
            if (step == QLatin1String("refresh") || step == QLatin1String("member info")) {
                f.cutOff(hostKey);
            } else if (step == QLatin1String("status")) {
                MemberInfoNotifier &info = f.container.read<MemberInfoNotifier>();
                trigger = connect(&info, &MemberInfoNotifier::changed, this, [&f, &info, hostKey] {
                    if (info.status() == MemberInfoStatus::loaded)
                        f.cutOff(hostKey);
                });
            } else {
                f.library.onCall = [&f, hostKey](const QString &call) {
                    if (call == QLatin1String("library.info"))
                        f.cutOff(hostKey);
                };
            }
        } else if (failure == QLatin1String("700")) {
            f.service.on(route.host, route.method, route.path, FakeReply::json(sessionExpiredBody(), 401));
        } else {
            f.service.on(route.host, route.method, route.path, FakeReply::empty(failure.toInt()));
        }

        test::awaitTask(f.login->login());
        disconnect(trigger);
        f.library.onCall = nullptr;

        QTEST(f.loggedIn(), "loggedIn");
        QFETCH(QString, session);
        QCOMPARE(f.stored(storage::prefkeys::sessionId),
                 session == QLatin1String("before") ? member.sessionBefore : *member.sessionAfter);
        QFETCH(bool, expiryChecked);
        QCOMPARE(f.stored(storage::prefkeys::expiryUserSeq), expiryChecked ? kNone : QString::number(member.memberSeq));
        // The partner post is started, not awaited: its count starts once the post has ended.
        if (f.loggedIn() && step != QLatin1String("status"))
            QTRY_VERIFY_WITH_TIMEOUT(f.login->appSessionLogRunning(), 10000);
        QTEST(f.downloadCalls(), "deleted");
        QTEST(f.overlay->kind() == design::OverlayKind::dialog, "notice");
        QTEST(f.container.read<NetworkStateNotifier>().state(), "network");
        // No logout comes from the login itself: the expiry notice carries it.
        QVERIFY(f.service.requests(FakeHost::apis, kLogoutPath).isEmpty());
        QCOMPARE(f.stored(storage::prefkeys::memberSeq), QString::number(member.memberSeq));
    }

    // A refresh reply without a session id means the stored one is no longer good: the login
    // logs out (downloads go) and, on the developer network, says so for 2 seconds.
    void refusedSessionLogsOut_data()
    {
        QTest::addColumn<bool>("devNetwork");
        QTest::newRow("member network") << false;
        QTest::newRow("developer network") << true;
    }
    void refusedSessionLogsOut()
    {
        QFETCH(bool, devNetwork);
        test::FakeMember member;
        member.sessionAfter.reset();
        SessionFixture f(member);
        if (devNetwork)
            f.prefs->setDevNetwork();
        f.container.read<LoginState>().setValue(true);
        test::ConsoleCapture console;

        test::awaitTask(f.login->login());

        QVERIFY(!f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), kNone);
        QCOMPARE(f.downloadCalls(), (QStringList{"downloads.clearAll", "downloads.deleteAll"}));
        QCOMPARE(f.service.requests(FakeHost::apis, kLogoutPath).size(), 1);
        const QStringList progress = progressLines(console);
        QVERIFY(progress.contains("\n9. isupdated false"));
        QVERIFY(progress.contains("\n9-1. logout"));
        QVERIFY(progress.contains(QStringLiteral("\n9-4. isDevNetwork ") + (devNetwork ? "true" : "false")));
        QVERIFY(!progress.contains("\n10. getMemberInfo"));
        if (!devNetwork) {
            QVERIFY(!f.overlay->isShowing());
            return;
        }
        QCOMPARE(f.overlay->kind(), design::OverlayKind::text);
        QCOMPARE(f.overlay->message(), QStringLiteral("로그인 세션 업데이트에 실패했습니다."));
        f.clock.advance(1999ms);
        QVERIFY(f.overlay->isShowing());
        f.clock.advance(1ms);
        QVERIFY(!f.overlay->isShowing());
    }

    // ---- Logout ----

    void logoutTable_data()
    {
        QTest::addColumn<bool>("isExpiry");
        QTest::addColumn<bool>("memberSeqStored");
        QTest::addColumn<bool>("logoutCallFails");
        for (const bool isExpiry : {false, true}) {
            for (const bool memberSeqStored : {true, false}) {
                for (const bool fails : {false, true}) {
                    QTest::addRow("%s, %s, logout call %s", isExpiry ? "expiry" : "plain",
                                  memberSeqStored ? "member_seq stored" : "no member_seq", fails ? "fails" : "succeeds")
                        << isExpiry << memberSeqStored << fails;
                }
            }
        }
    }
    void logoutTable()
    {
        QFETCH(bool, isExpiry);
        QFETCH(bool, memberSeqStored);
        QFETCH(bool, logoutCallFails);
        SessionFixture f;
        if (!memberSeqStored)
            f.prefs->remove(storage::prefkeys::memberSeq);
        if (logoutCallFails)
            f.service.on(FakeHost::apis, "DELETE", kLogoutPath, FakeReply::empty(500));
        // Signed in, with a subscription loaded, a page of the story tab and the drawer open.
        const MemberPremiumModel premium
            = test::awaitTask(f.container.read<MemberPremiumStateNotifier>().getMemberPremium());
        QVERIFY(premium.premiumYn.value_or(false));
        QCOMPARE(f.stored(storage::prefkeys::adultValid), QStringLiteral("true"));
        f.container.read<LoginState>().setValue(true);
        f.webview.setWebUri(f.webHost() + "/v4/story/");
        f.container.read<MainRailDrawerVisibilityState>().setVisible(true);
        test::ConsoleCapture console;

        test::awaitTask(f.login->logout(isExpiry));

        QVERIFY(!f.loggedIn());
        QStringList expectedCalls{"viewer.closeAll", "downloads.clearAll"};
        if (!isExpiry)
            expectedCalls.append("downloads.deleteAll");
        expectedCalls.append("library.reset");
        QCOMPARE(f.calls, expectedCalls);

        QStringList progress{"\n9-2-0."};
        progress << (isExpiry ? QStringList{"\n9-2. isExpiry true", "\n9-3. saveExpiryUser"}
                              : QStringList{"\n9-3. logout"});
        progress << QStringList{"\n9-2-1. logoutapicall end",
                                "\n9-2-2.",
                                "\n9-2-3.",
                                "\n9-2-5.",
                                "\n9-2-6.",
                                "\n9-2-7.",
                                "\n9-2-8.",
                                "\n9-2-9.",
                                "\n9-2-10.",
                                "\n9-2-11."};
        QCOMPARE(progressLines(console), progress);

        QCOMPARE(f.stored(storage::prefkeys::expiryUserSeq),
                 isExpiry && memberSeqStored ? QString::number(f.member.memberSeq) : kNone);
        for (const QString &key :
             {storage::prefkeys::sessionId, storage::prefkeys::memberSeq, storage::prefkeys::librarySeq,
              storage::prefkeys::uuid, storage::prefkeys::adultValid})
            QCOMPARE(f.stored(key), kNone);
        QVERIFY(!f.prefs->getUUID());
        const QList<test::RecordedRequest> logoutCalls = f.service.requests(FakeHost::apis, kLogoutPath);
        QVERIFY(!logoutCalls.isEmpty());
        QCOMPARE(logoutCalls.first().header("session-id"), f.member.sessionBefore.toLatin1());

        QCOMPARE(f.webview.webUri(), f.webHost());
        QVERIFY(!f.container.read<MainRailDrawerVisibilityState>().visible());
        QCOMPARE(f.container.read<MemberInfoNotifier>().status(), MemberInfoStatus::empty);
        QVERIFY(!f.container.read<MemberStateNotifier>().state());
        QVERIFY(!f.container.read<MemberPremiumStateNotifier>().state().premiumYn);
    }

    // The page's local storage is cleared only once the web view has shown a page.
    void localStorageClearedOnlyAfterAFirstPage_data()
    {
        QTest::addColumn<bool>("pageFinished");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no page yet") << false
                                     << QStringList{"viewer.closeAll", "downloads.clearAll", "downloads.deleteAll",
                                                    "library.reset"};
        QTest::newRow("after a first page")
            << true
            << QStringList{"viewer.closeAll", "webview.runJavaScript localStorage.clear()", "downloads.clearAll",
                           "downloads.deleteAll", "library.reset"};
    }
    void localStorageClearedOnlyAfterAFirstPage()
    {
        QFETCH(bool, pageFinished);
        SessionFixture f;
        f.webview.pageFinished = pageFinished;

        test::awaitTask(f.login->logout(false));

        QTEST(f.calls, "calls");
    }

    // What the logout waits for: the viewer is gone before anything else is touched, and the
    // running download is cancelled before any file is deleted.
    void logoutWaitsForTheViewerAndTheCancel_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("viewer close") << "viewer.closeAll";
        QTest::newRow("download cancel") << "downloads.clearAll";
    }
    void logoutWaitsForTheViewerAndTheCancel()
    {
        QFETCH(QString, held);
        SessionFixture f;
        f.viewers.hold = f.downloads.hold = {held};
        f.viewers.wait = f.downloads.wait = [&f] { return f.clock.wait(1s); };
        f.container.read<MainRailDrawerVisibilityState>().setVisible(true);
        f.container.read<LoginState>().setValue(true);
        test::ConsoleCapture console;

        const std::shared_ptr<bool> done = started(f.login->logout(false));
        QTRY_VERIFY_WITH_TIMEOUT(f.calls.contains(held), 10000);
        QCoreApplication::processEvents();

        QCOMPARE(f.calls.last(), held);
        QVERIFY(!f.calls.contains("downloads.deleteAll"));
        QVERIFY(f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), f.member.sessionBefore);
        if (held == QLatin1String("viewer.closeAll")) {
            QVERIFY(f.container.read<MainRailDrawerVisibilityState>().visible());
            QVERIFY(!progressLines(console).contains("\n9-2-0."));
            QVERIFY(f.service.requests(FakeHost::apis, kLogoutPath).isEmpty());
        }

        f.clock.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!f.loggedIn());
        QVERIFY(f.calls.indexOf("downloads.deleteAll") > f.calls.indexOf("downloads.clearAll"));
    }

    // Without the subsystems above the shell both sequences still run to their end, saying
    // which steps they skipped; another member's expiry mark stays until downloads can go.
    void sequencesRunWithoutTheHigherSubsystems()
    {
        SessionFixture f({}, {.neighbours = false});
        f.prefs->setExpiryUserSeq(QStringLiteral("55555"));
        test::ConsoleCapture console;

        test::awaitTask(f.login->login());
        QVERIFY(f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::expiryUserSeq), QStringLiteral("55555"));
        test::awaitTask(f.login->logout(false));
        QVERIFY(!f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), kNone);

        QVERIFY(f.calls.isEmpty());
        for (const char *skipped : {"deleteAll skipped: no downloads", "getLibraryInfo skipped: no library state",
                                    "setLoginCookie skipped: no main web view", "openPage skipped: no main web view",
                                    "resetWebUri skipped: no main web view", "closeViewer skipped: no viewer",
                                    "clearAll and deleteAll skipped: no downloads"})
            QVERIFY2(console.contains(QLatin1String(skipped)), skipped);
    }

    // A logout clears the member holders that exist; it does not make one (the member-info
    // holder would start a load of the session being taken down).
    void logoutMakesNoMemberHolder()
    {
        SessionFixture f({}, {.memberInfoHolder = false});

        test::awaitTask(f.login->logout(true));

        QVERIFY(!f.loggedIn());
        QVERIFY(!f.container.find<MemberInfoNotifier>());
        QVERIFY(f.service.requests(FakeHost::apis, QStringLiteral("/v3/member/myinfo")).isEmpty());
    }

    // ---- Overlapping sequences ----

    // A logout while the login waits for a reply: the reply that comes afterwards fills no
    // cleared holder, and the login ends where the logout left it, signed out without a session.
    void logoutDuringALoginWait_data()
    {
        QTest::addColumn<QString>("waitingOn");
        QTest::newRow("member info") << "member info";
        QTest::newRow("subscription") << "subscription";
    }
    void logoutDuringALoginWait()
    {
        QFETCH(QString, waitingOn);
        SessionFixture f;
        const bool memberInfo = waitingOn == QLatin1String("member info");
        // The first answer fails; its retry waits on the manual clock, so the login is held
        // there until the clock moves, and the second answer succeeds.
        const QString path
            = memberInfo ? QStringLiteral("/v3/member/myinfo") : QStringLiteral("/v1/memberinfo/get_member_premium");
        const FakeHost host = memberInfo ? FakeHost::apis : FakeHost::api;
        QList<FakeReply> replies{FakeReply::empty(500)};
        replies.append(
            memberInfo
                ? FakeReply::json(QJsonObject{{"data", QJsonObject{{"member_seq", 41017}, {"library_seq", 90321}}}})
                : FakeReply::json(QJsonObject{{"RESP_CD", 200},
                                              {"RESP_DATA", QJsonObject{{"premium_yn", "Y"}, {"adult_valid", "N"}}}}));
        f.service.on(host, "GET", path, replies);
        f.retryWait = [&f](std::chrono::milliseconds wait) { return f.clock.wait(wait); };

        const std::shared_ptr<bool> loginDone = started(f.login->login());
        QTRY_COMPARE_WITH_TIMEOUT(f.clock.waiting(), 1, 10000);
        f.retryWait = test::noWait;
        test::awaitTask(f.login->logout(false));
        QVERIFY(!f.loggedIn());

        f.clock.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(*loginDone, 10000);
        QCOMPARE(f.service.requests(host, path).size(), 2);

        QVERIFY(!f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), kNone);
        QCOMPARE(f.container.read<MemberInfoNotifier>().status(), MemberInfoStatus::empty);
        QVERIFY(!f.container.read<MemberPremiumStateNotifier>().state().premiumYn);
        QCOMPARE(f.stored(storage::prefkeys::adultValid), kNone);
        QVERIFY(f.webview.cookies.isEmpty());
        QVERIFY(!f.calls.join(',').contains("webview.openPage"));
    }

    // Two logins at once: the newer one finishes; the older one's late refresh reply neither
    // replaces the session nor runs the rest of the sequence a second time.
    void newerLoginWins()
    {
        SessionFixture f;
        auto refresh = [](const char *session) {
            return FakeReply::json(QJsonObject{{"data", QJsonObject{{"session_id", session}}}});
        };
        f.service.on(FakeHost::api, "POST", kRefreshPath,
                     {FakeReply::empty(500), refresh("S-NEWER"), refresh("S-OLDER")});
        f.retryWait = [&f](std::chrono::milliseconds wait) { return f.clock.wait(wait); };

        const std::shared_ptr<bool> older = started(f.login->login());
        QTRY_COMPARE_WITH_TIMEOUT(f.clock.waiting(), 1, 10000);
        const std::shared_ptr<bool> newer = started(f.login->login());
        QTRY_VERIFY_WITH_TIMEOUT(*newer, 10000);
        QVERIFY(f.loggedIn());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), QStringLiteral("S-NEWER"));

        f.clock.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(*older, 10000);
        QCOMPARE(f.service.requests(FakeHost::api, kRefreshPath).size(), 3);
        QCOMPARE(f.stored(storage::prefkeys::sessionId), QStringLiteral("S-NEWER"));
        QCOMPARE(f.webview.cookies.size(), 1);
        QCOMPARE(f.webview.cookies.first().value("session_id").toString(), QStringLiteral("S-NEWER"));
        QCOMPARE(f.calls.filter("webview.openPage").size(), 1);
        QCOMPARE(f.service.requests(FakeHost::apis, "/v3/member/myinfo").size(), 1);
        QVERIFY(f.loggedIn());
    }

    // A login whose refresh got no reply leaves the session for a retry once the service is back,
    // by the paths that bring the state back: a connectivity change, or the shelf's refresh (a
    // fresh reading of the platform). Only once, and only with the stored session.
    void unreachableRefreshRetriedWhenConnectedAgain_data()
    {
        QTest::addColumn<QString>("back"); // how the state returns to connected
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("retried");
        for (const char *back : {"connectivity change", "fresh reading"})
            QTest::addRow("%s", back) << back << "" << true;
        QTest::newRow("session removed meanwhile") << "connectivity change"
                                                   << "no session" << false;
        QTest::newRow("logged out meanwhile") << "connectivity change"
                                              << "logout" << false;
    }
    void unreachableRefreshRetriedWhenConnectedAgain()
    {
        QFETCH(QString, back);
        QFETCH(QString, meanwhile);
        test::FakeMember member;
        SessionFixture f(member);
        f.cutOff(hostkeys::apiHost);

        test::awaitTask(f.login->login());
        QVERIFY(!f.loggedIn());
        NetworkStateNotifier &network = f.container.read<NetworkStateNotifier>();
        QCOMPARE(network.state(), NetworkState::serviceUnavailable);
        QCOMPARE(f.stored(storage::prefkeys::sessionId), member.sessionBefore);
        QVERIFY(f.downloadCalls().isEmpty());

        if (meanwhile == QLatin1String("no session"))
            f.prefs->remove(storage::prefkeys::sessionId);
        else if (meanwhile == QLatin1String("logout"))
            test::awaitTask(f.login->logout(false));
        f.service.configureFlavor(f.container.read<FlavorConfig>());
        const qsizetype refreshes = f.service.requests(FakeHost::api, kRefreshPath).size();
        if (back == QLatin1String("connectivity change"))
            f.monitor.change({platform::ConnectionKind::ethernet});
        else
            test::awaitTask(network.refreshFromPlatform());
        QTRY_COMPARE_WITH_TIMEOUT(network.state(), NetworkState::connected, 10000);

        QFETCH(bool, retried);
        if (retried) {
            QTRY_VERIFY_WITH_TIMEOUT(f.loggedIn(), 10000);
            QCOMPARE(f.stored(storage::prefkeys::sessionId), *member.sessionAfter);
            QCOMPARE(f.service.requests(FakeHost::api, kRefreshPath).size(), refreshes + 1);
        }
        // A second return to connected starts nothing more: the member info the state's own
        // refresh asks for is the proof that the change went through.
        const qsizetype infos = f.service.requests(FakeHost::apis, "/v3/member/myinfo").size();
        f.monitor.change({platform::ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(network.state(), NetworkState::disconnected, 10000);
        f.monitor.change({platform::ConnectionKind::wifi});
        QTRY_COMPARE_WITH_TIMEOUT(network.state(), NetworkState::connected, 10000);
        if (f.prefs->getSessionId())
            QTRY_VERIFY_WITH_TIMEOUT(f.service.requests(FakeHost::apis, "/v3/member/myinfo").size() > infos, 10000);
        QCOMPARE(f.service.requests(FakeHost::api, kRefreshPath).size(), refreshes + (retried ? 1 : 0));
        QCOMPARE(f.loggedIn(), retried);
    }

    // ---- Partner app-session log ----

    void partnerLogOnlyForY_data()
    {
        QTest::addColumn<QVariant>("flag"); // invalid: the key left out
        QTest::addColumn<int>("posts");
        QTest::newRow("Y") << QVariant("Y") << 1;
        QTest::newRow("N") << QVariant("N") << 0;
        QTest::newRow("lower-case y") << QVariant("y") << 0;
        QTest::newRow("absent") << QVariant() << 0;
    }
    void partnerLogOnlyForY()
    {
        QFETCH(QVariant, flag);
        QFETCH(int, posts);
        test::FakeMember member;
        member.partnerLogging = flag.isValid() ? std::optional(flag.toString()) : std::nullopt;
        SessionFixture f(member);

        test::awaitTask(f.login->login());
        // The post is started, not awaited: a round trip to the same host afterwards gives a
        // post that was (wrongly) started the time to arrive. The logout leaves the count alone.
        test::awaitTask(f.login->logout(false));

        QTRY_COMPARE_WITH_TIMEOUT(f.service.requests(FakeHost::apis, kPartnerPath).size(), posts, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.login->appSessionLogRunning(), posts == 1, 10000);
        f.clock.advance(1s);
        f.clock.advance(1s);
        QCOMPARE(f.login->appSessionSeconds(), posts == 1 ? 2 : 0);
    }

    // Closing the main window posts the count once more, only within the first minute of the
    // log; the close path waits for it.
    void partnerLogOnClose_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<int>>("posted");
        QTest::newRow("closed after 30 s") << "Y" << 30 << QList<int>{0, 30};
        QTest::newRow("closed after 75 s") << "Y" << 75 << QList<int>{0};
        QTest::newRow("log never started") << "N" << 30 << QList<int>{};
    }
    void partnerLogOnClose()
    {
        QFETCH(QString, flag);
        QFETCH(int, seconds);
        test::FakeMember member;
        member.partnerLogging = flag;
        SessionFixture f(member);
        test::awaitTask(f.login->login());
        QTRY_COMPARE_WITH_TIMEOUT(f.login->appSessionLogRunning(), flag == QLatin1String("Y"), 10000);
        for (int i = 0; i < seconds; ++i)
            f.clock.advance(1s);

        QWindow window;
        window.show();
        CloseSequence &close = f.container.read<CloseSequence>();
        close.watch(&window);
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(close.isDone(), 10000);

        QList<int> posted;
        for (const test::RecordedRequest &request : f.service.requests(FakeHost::apis, kPartnerPath))
            posted.append(QJsonDocument::fromJson(request.body).object().value("session_seconds").toInt(-1));
        QTEST(posted, "posted");
    }

    // ---- Session expiry, end to end ----

    // The service refuses the session: the interceptor's notice shows over the real overlay,
    // its confirmation runs the one logout, which keeps the downloads and the member number,
    // and the router goes to the sign-in screen.
    void sessionExpiryKeepsDownloadsAndLeadsToSignIn()
    {
        SessionFixture f;
        f.service.on(FakeHost::api, "POST", kRefreshPath, FakeReply::json(sessionExpiredBody(), 401));
        RouteNotifier &route = f.container.read<RouteNotifier>();
        f.container.read<InitializationState>().setValue(true);
        f.container.read<LoginState>().setValue(true);
        QTRY_COMPARE_WITH_TIMEOUT(route.router()->location(), QStringLiteral("/main_webview"), 10000);

        test::awaitTask(f.login->login());

        QCOMPARE(f.overlay->kind(), design::OverlayKind::dialog);
        QVERIFY(f.loggedIn());
        QVERIFY(f.calls.isEmpty());
        QVERIFY(f.service.requests(FakeHost::apis, kLogoutPath).isEmpty());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), f.member.sessionBefore);

        f.overlay->confirmDialog();

        QTRY_COMPARE_WITH_TIMEOUT(route.router()->location(), QStringLiteral("/auth"), 10000);
        QVERIFY(!f.loggedIn());
        QCOMPARE(f.downloadCalls(), QStringList{"downloads.clearAll"});
        QCOMPARE(f.stored(storage::prefkeys::expiryUserSeq), QString::number(f.member.memberSeq));
        QCOMPARE(f.stored(storage::prefkeys::sessionId), kNone);
        QCOMPARE(f.service.requests(FakeHost::apis, kLogoutPath).size(), 1);
        QVERIFY(!f.overlay->isShowing());
    }

    // ---- Secrets ----

    // A distinctive session id and device uuid, through a login, a refresh that fails and
    // echoes them in its body (with the member's e-mail address), and a logout: none reaches
    // the console, a log file or a crash event.
    void secretsReachNoLogAndNoCrashEvent()
    {
        static constexpr auto kEmail = "reader.q81@mail.example";
        test::FakeMember member;
        member.sessionBefore = QStringLiteral("SID-b4-q81x-5ecr3t");
        member.sessionAfter = QStringLiteral("SID-af-z07k-5ecr3t");
        SessionFixture f(member);
        const QStringList secrets{member.sessionBefore, *member.sessionAfter, QLatin1String(kDeviceUuid),
                                  QLatin1String(kEmail)};
        test::ConsoleCapture console;
        test::RecordingCrashReporter crashes;

        test::awaitTask(f.login->login());
        QVERIFY(f.loggedIn());
        const QString after = *member.sessionAfter;
        const QJsonObject echo{
            {"errors",
             QJsonObject{{"code", 500}, {"message", "refresh refused for " + after + " on device " + kDeviceUuid}}},
            {"session_id", after},
            {"uuid", kDeviceUuid},
            {"received", QJsonObject{{"session", after}, {"device", kDeviceUuid}}},
            {"contact", QJsonObject{{"email", kEmail}, {"note", QStringLiteral("write to ") + kEmail}}},
        };
        f.service.on(FakeHost::api, "POST", kRefreshPath, FakeReply::json(echo, 500));
        test::awaitTask(f.login->login());
        test::awaitTask(f.login->logout(false));

        // The failure was written, so the checks below look at real lines.
        QVERIFY(console.contains(QStringLiteral("Session refresh failed, response: ")));
        QVERIFY(console.contains(QLatin1String(kRedacted)));
        QVERIFY(!crashes.events.isEmpty());

        QString files;
        QDirIterator it(PagoraLog::logFolder(), QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            files += QString::fromUtf8(file.readAll());
        }
        QVERIFY(files.contains(QStringLiteral("Session refresh failed")));

        for (const QString &secret : secrets) {
            for (const QString &line : console.lines())
                QVERIFY2(!line.contains(secret), qPrintable(line));
            QVERIFY2(!files.contains(secret), qPrintable(secret));
            for (const test::CrashEvent &event : crashes.events) {
                QString whole = event.text + event.stackTrace;
                for (const QVariant &extra : event.extras)
                    whole += extra.toString();
                for (const QString &tag : event.tags)
                    whole += tag;
                QVERIFY2(!whole.contains(secret), qPrintable(whole));
            }
        }
    }
};

QTEST_MAIN(TestLoginSequence)
#include "tst_login_sequence.moc"
