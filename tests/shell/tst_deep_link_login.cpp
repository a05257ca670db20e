// The login link as it arrives while the client runs: the payload checked before anything is
// stored, the four values stored together or not at all, another member's link taking the
// previous member out through the logout first, and the three schemes taken alike in every
// environment. The login it starts is the real sequence against the fake service's member.

#include "design/overlay/overlay_slot.h"
#include "platform/key_value_store.h"
#include "platform/link_source.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/service_hosts.h"
#include "shell/links/deep_link_util.h"
#include "shell/links/link_source_provider.h"
#include "shell/links/login_link.h"
#include "shell/session/login_state_notifier.h"
#include "shell/shell_registration.h"
#include "shell/startup/env_file.h"
#include "shell/state/app_flags.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_member.h"
#include "support/fake_service.h"
#include "support/manual_clock.h"
#include "support/no_wait.h"
#include "support/service_fakes.h"
#include "support/session_fakes.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <variant>

// Lets a QList of replies travel in a QVariant, which is how the data columns reach the tests. The
// macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(tindral::test::FakeReply)

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;
using test::FakeHost;

namespace {

constexpr auto kRefreshPath = "/v3/member/session/refresh/";
constexpr auto kLogoutPath = "/v3/member/logout/";
// Stands for a value that is not stored, so a comparison tells it apart from an empty string.
const QString kNone = u"<none>"_s;

// The signed-in member of the rows that have one.
const QString kSignedInMember = u"41017"_s;
// The member number written into the payloads of the other member's links; both must agree.
const QString kOtherMember = u"55555"_s;

// URL-safe alphabet with the = padding kept, which the parser insists on. The text is bytes rather
// than a QString so that rows can carry invalid UTF-8.
QString encodePayload(const QByteArray &text)
{
    return QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding));
}

QString loginLink(const QString &scheme, const QString &payload) { return scheme + u"://login/"_s + payload; }

// The platform store that can be told to refuse writes, as a full disk or a locked file does.
class FailingKeyValueStore final : public platform::KeyValueStore
{
public:
    explicit FailingKeyValueStore(const QString &path)
        : m_store(path)
    {
    }
    std::optional<QString> getString(const QString &key) override { return m_store.getString(key); }
    void setString(const QString &key, const QString &value) override
    {
        // Throws before the inner store is touched, so the old value stays. Reads and removals
        // still go through.
        if (failWrites)
            throw std::runtime_error("the store refused the write");
        m_store.setString(key, value);
    }
    void remove(const QString &key) override { m_store.remove(key); }

    // Off while a fixture writes its starting values, switched on for the write under test.
    bool failWrites = false;

private:
    platform::SettingsKeyValueStore m_store;
};

// The member session as the client wires it: the real preference store, the REST clients on the
// fake member, the overlay slot, recording stand-ins above the shell, the shell's registration.
struct LinkFixture
{
    explicit LinkFixture(const QString &environment = envnames::production)
    {
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        auto store = std::make_unique<FailingKeyValueStore>(dir.filePath(u"store.ini"_s));
        // Taken before the store is moved into the preferences, which own it from then on; the
        // pointer is for switching failWrites.
        keyValueStore = store.get();
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(u"db.sqlite"_s)), std::move(store));
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{3s, 3s};
        settings.retryDelay = test::noWait;
        container.put(std::make_unique<HttpClientSettings>(settings));
        FlavorConfig &config = container.read<FlavorConfig>();
        // The fake service writes its host addresses into the configuration; they are then read
        // back and set again together with the row's environment, since configure() takes both in
        // one call.
        service.configureFlavor(config);
        QMap<QString, QString> hosts;
        for (const QString &key : {hostkeys::apiHost, hostkeys::apisHost, hostkeys::webHost, hostkeys::userActApiHost})
            hosts.insert(key, config.variable(key).value_or(QString()));
        config.configure(environment, hosts);
        container.read<NetworkStateNotifier>();

        // The overlay waits on the manual clock, which no test here advances, so a toast stays up
        // until it has been checked.
        overlay = &container.put(
            std::make_unique<design::OverlaySlot>([this](std::chrono::milliseconds wait) { return clock.wait(wait); }));
        overlay->attachView(true);
        container.registerRef<DialogOverlay>(*overlay);
        container.registerRef<Overlays>(*overlay);
        container.registerRef<DownloadedContent>(downloads);
        container.registerRef<ViewerWindows>(viewers);
        container.registerRef<MainWebviewController>(webview);
        container.registerRef<LibraryStateRefresh>(library);
        container.put(std::make_unique<EnvFile>());
        // Login pauses use the same clock. The second function returns a bare object and drops the
        // callback, so work scheduled through it does not run in these tests.
        container.put(std::make_unique<LoginTiming>(
            LoginTiming{[this](std::chrono::milliseconds wait) { return clock.wait(wait); },
                        [](std::chrono::milliseconds, std::function<void()>) { return std::make_unique<QObject>(); }}));
        registerShell(container);
        test::answerMember(service, member);
    }

    // Puts a finished login in place without running one: no request reaches the service, so the
    // request lists begin with what the link causes. Session, library and uuid differ from those
    // in the links, so a stray write shows.
    void signIn(const QString &memberSeq)
    {
        prefs->setSessionId(u"S-SIGNED-IN"_s);
        prefs->setMemberSeq(memberSeq);
        prefs->setLibrarySeq(u"777"_s);
        prefs->setUUID(u"uuid-signed-in"_s);
        container.read<LoginState>().setValue(true);
    }

    [[nodiscard]] QString stored(const QString &key) const { return prefs->getString(key).value_or(kNone); }
    [[nodiscard]] QString storedUuid() const { return prefs->getUUID().value_or(kNone); }
    // Kind and text must both match, because the same slot shows other notices.
    [[nodiscard]] bool toastShown() const
    {
        return overlay->kind() == design::OverlaySlot::Kind::toast
            && overlay->message() == u"로그인 정보가 올바르지 않습니다. 다시 로그인해주세요."_s;
    }
    // Positions in the one list the service keeps for all its hosts, so positions of different
    // paths can be compared to tell which request came first.
    [[nodiscard]] QList<qsizetype> requestIndices(const QString &path) const
    {
        QList<qsizetype> found;
        const QList<test::RecordedRequest> all = service.requests();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).path == path)
                found.append(i);
        }
        return found;
    }
    // The first position, or -1 when the path was not requested.
    [[nodiscard]] qsizetype requestIndex(const QString &path) const
    {
        const QList<test::RecordedRequest> all = service.requests();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).path == path)
                return i;
        }
        return -1;
    }

    // Declaration order matters: the folder and everything registered by reference from these
    // members stand above the container, so they outlive it, and calls stands above the recorders
    // that write to it.
    test::TempAppDir dir;
    test::FakeService service;
    test::ManualClock clock;
    test::FakeConnectivityMonitor monitor;
    test::FakeMember member;
    QStringList calls;
    test::RecordingDownloads downloads{calls};
    test::RecordingViewerWindows viewers{calls};
    test::RecordingWebview webview{calls, service.baseUrl(FakeHost::web)};
    test::RecordingLibraryState library{calls};
    Container container;
    // These three pointers own nothing: the container keeps the preferences and the overlay, and
    // the preferences keep the store.
    storage::PrefHelper *prefs = nullptr;
    FailingKeyValueStore *keyValueStore = nullptr;
    design::OverlaySlot *overlay = nullptr;
};

} // namespace

class TestDeepLinkLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The payload as the parser reads it, apart from any sequence.
    void payloadIsCheckedBeforeUse_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("error"); // -1: accepted
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("uuid");

        // Below the enum's values, so one int column can hold both outcomes; this relies on no
        // error being negative.
        const int ok = -1;
        const auto error = [](links::LoginPayloadError e) { return int(e); };
        // Fields are split at the dots: "x" is ignored, then come session id S1, member 41017,
        // library 90321 and uuid-a.
        QTest::newRow("five fields") << encodePayload("x.S1.41017.90321.uuid-a") << ok << u"S1"_s << u"uuid-a"_s;
        QTest::newRow("six fields: the sixth ignored")
            << encodePayload("x.S1.41017.90321.uuid-a.extra") << ok << u"S1"_s << u"uuid-a"_s;
        // Digits are not demanded: text passes for member and library, and field 0 may be empty.
        QTest::newRow("field 0 empty, member number not digits")
            << encodePayload(".S1.member-a.lib-b.uuid-a") << ok << u"S1"_s << u"uuid-a"_s;
        QTest::newRow("four fields") << encodePayload("x.S1.41017.90321")
                                     << error(links::LoginPayloadError::tooFewParts) << QString() << QString();
        QTest::newRow("session id empty") << encodePayload("x..41017.90321.uuid-a")
                                          << error(links::LoginPayloadError::invalidField) << QString() << QString();
        QTest::newRow("member number empty") << encodePayload("x.S1..90321.uuid-a")
                                             << error(links::LoginPayloadError::invalidField) << QString() << QString();
        QTest::newRow("library number empty")
            << encodePayload("x.S1.41017..uuid-a") << error(links::LoginPayloadError::invalidField) << QString()
            << QString();
        QTest::newRow("uuid empty") << encodePayload("x.S1.41017.90321.")
                                    << error(links::LoginPayloadError::invalidField) << QString() << QString();
        // The session id is sent as a request header, where a line break would end that header and
        // begin another.
        QTest::newRow("session id with CR/LF")
            << encodePayload("x.S1\r\nX-Injected: 1.41017.90321.uuid-a")
            << error(links::LoginPayloadError::invalidField) << QString() << QString();
        QTest::newRow("session id not ASCII")
            << encodePayload("x.세션.41017.90321.uuid-a") << error(links::LoginPayloadError::invalidField) << QString()
            << QString();
        QTest::newRow("not base64") << u"!!!!"_s << error(links::LoginPayloadError::undecodable) << QString()
                                    << QString();
        // The bytes "1?>" encode to "MT8+", where the URL-safe form is "MT8-". The text is 12
        // bytes long and needs no padding, so the alphabet is the one thing wrong with it.
        QTest::newRow("standard alphabet") << QString::fromLatin1(QByteArray("x.S1?>.1.2.u").toBase64())
                                           << error(links::LoginPayloadError::undecodable) << QString() << QString();
        QByteArray unpadded = QByteArray("x.S1.41017.90321.uuid-abc").toBase64(QByteArray::Base64UrlEncoding);
        // Guards the row itself: 25 bytes leave one over the groups of three, which gives two =
        // signs to chop. With a length divisible by three there would be none, and the row would
        // test nothing.
        QVERIFY(unpadded.endsWith('='));
        while (unpadded.endsWith('='))
            unpadded.chop(1);
        QTest::newRow("padding missing") << QString::fromLatin1(unpadded)
                                         << error(links::LoginPayloadError::undecodable) << QString() << QString();
        // The base64 is correct here; the bytes ff and fe cannot occur in UTF-8, so decoding fails
        // one step later.
        QTest::newRow("not UTF-8") << encodePayload("x.S1.41017.90321.\xff\xfe")
                                   << error(links::LoginPayloadError::undecodable) << QString() << QString();
    }

    void payloadIsCheckedBeforeUse()
    {
        QFETCH(QString, payload);
        QFETCH(int, error);
        QFETCH(QString, sessionId);
        QFETCH(QString, uuid);

        const auto parsed = links::parseLoginLink(u"tindralpcviewer://login/"_s + payload);
        // The variant is tested before std::get, which would throw on the other alternative
        // instead of giving a readable failure.
        if (error < 0) {
            QVERIFY(std::holds_alternative<links::LoginFields>(parsed));
            QCOMPARE(std::get<links::LoginFields>(parsed).sessionId, sessionId);
            QCOMPARE(std::get<links::LoginFields>(parsed).uuid, uuid);
        } else {
            QVERIFY(std::holds_alternative<links::LoginPayloadFailure>(parsed));
            QCOMPARE(int(std::get<links::LoginPayloadFailure>(parsed).error), error);
        }
    }

    // The whole link through the shell's listener: what is stored, the toast, the logout before
    // the login, and whether the login starts.
    void loginLinkSignsIn_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("signedInAs"); // empty: nobody
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<bool>("logout");

        const QString prod = envnames::production;
        const QString scheme = u"tindralpcviewer"_s;
        // Names the member that kSignedInMember is; the next payload differs from it in the member
        // alone, which decides whether a logout comes first.
        const QString good = encodePayload("x.S-BEFORE-7f3a.41017.90321.uuid-new");
        const QString other = encodePayload("x.S-BEFORE-7f3a.55555.90321.uuid-new");

        QTest::newRow("signed out, five fields") << prod << scheme << good << QString() << true << false << false;
        QTest::newRow("six fields") << prod << scheme << encodePayload("x.S-BEFORE-7f3a.41017.90321.uuid-new.more")
                                    << QString() << true << false << false;
        QTest::newRow("four fields") << prod << scheme << encodePayload("x.S-BEFORE-7f3a.41017.90321") << QString()
                                     << false << true << false;
        QTest::newRow("an empty field") << prod << scheme << encodePayload("x.S-BEFORE-7f3a..90321.uuid-new")
                                        << QString() << false << true << false;
        QTest::newRow("session id with CR/LF")
            << prod << scheme << encodePayload("x.S\r\nX-Injected: 1.41017.90321.uuid-new") << QString() << false
            << true << false;
        // A payload that cannot be decoded is dropped in silence, unlike the readable ones with a
        // bad field above, which show the toast.
        QTest::newRow("not base64: no toast") << prod << scheme << u"!!!!"_s << QString() << false << false << false;
        // Any page can hand over a link in any of the three schemes: each environment takes all of them alike.
        for (const QString &environment : {prod, envnames::stage, envnames::development}) {
            // Three schemes in three environments make nine rows, each with a name of its own.
            for (const QString &linkScheme : {scheme, u"devtindralpcviewer"_s, u"stgtindralpcviewer"_s}) {
                QTest::addRow("%s in %s", qPrintable(linkScheme), qPrintable(environment))
                    << environment << linkScheme << good << QString() << true << false << false;
            }
        }
        QTest::newRow("another scheme: ignored")
            << prod << u"tindral"_s << good << QString() << false << false << false;
        QTest::newRow("signed in as the same member")
            << prod << scheme << good << kSignedInMember << true << false << false;
        QTest::newRow("signed in as another member: logout first")
            << prod << scheme << other << kSignedInMember << true << false << true;
        // The fields are checked before the members are compared, so a broken link cannot sign
        // anyone out.
        QTest::newRow("another member, bad payload: no logout")
            << prod << scheme << encodePayload("x.S-BEFORE-7f3a.55555.90321") << kSignedInMember << false << true
            << false;
    }

    void loginLinkSignsIn()
    {
        QFETCH(QString, environment);
        QFETCH(QString, scheme);
        QFETCH(QString, payload);
        QFETCH(QString, signedInAs);
        QFETCH(bool, stored);
        QFETCH(bool, toast);
        QFETCH(bool, logout);

        LinkFixture f(environment);
        if (!signedInAs.isEmpty())
            f.signIn(signedInAs);
        // Read after signIn, so a refused link is compared with what the member had, or with kNone
        // when nobody was signed in.
        const QString before = f.stored(storage::prefkeys::sessionId);
        const QString beforeMember = f.stored(storage::prefkeys::memberSeq);
        // Starts after the set-up, so the captured lines belong to the link.
        test::ConsoleCapture console;

        test::awaitTask(f.container.read<links::DeepLinkUtil>().handleLink(loginLink(scheme, payload)));

        // The expected values come from the parser, which has its own test above; std::get throws
        // if it rejects a payload that the row calls stored.
        const auto parsed = links::parseLoginLink(payload);
        if (stored) {
            const auto &fields = std::get<links::LoginFields>(parsed);
            // The session id is left out here: the login started by the link replaces it, and its
            // final value is compared further down.
            QCOMPARE(f.stored(storage::prefkeys::memberSeq), fields.memberSeq);
            QCOMPARE(f.stored(storage::prefkeys::librarySeq), fields.librarySeq);
            QCOMPARE(f.storedUuid(), fields.uuid);
        } else {
            QCOMPARE(f.stored(storage::prefkeys::sessionId), before);
            QCOMPARE(f.stored(storage::prefkeys::memberSeq), beforeMember);
        }
        QCOMPARE(f.toastShown(), toast);
        // Started, not awaited: its first line is out by the time the link is handled.
        QCOMPARE(console.contains(u"\n8. login"_s), stored);

        // A logout shows in two places, the deleted downloads and the request to the service; both
        // must agree with the row.
        QCOMPARE(f.calls.contains(u"downloads.deleteAll"_s), logout);
        QCOMPARE(f.requestIndex(QLatin1String(kLogoutPath)) >= 0, logout);
        if (logout) {
            // Not the expiry path: nothing is kept for a later login to compare with.
            QCOMPARE(f.stored(storage::prefkeys::expiryUserSeq), kNone);
        }
        if (stored) {
            // The login renewed the link's session and signed the member in.
            QTRY_COMPARE_WITH_TIMEOUT(f.stored(storage::prefkeys::sessionId), *f.member.sessionAfter, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(f.container.read<LoginState>().value(), 10000);
            // The first refresh carries the link's own session id. Without a logout it is the
            // login's request; with one it is the check that precedes the logout.
            const qsizetype refresh = f.requestIndex(QLatin1String(kRefreshPath));
            QVERIFY(refresh >= 0);
            QCOMPARE(f.service.requests().at(refresh).header("session-id").value_or("<none>"), "S-BEFORE-7f3a");
            if (logout) {
                // The link's session was asked about before the previous member left; the login
                // then renewed what that check handed out.
                const QList<qsizetype> refreshes = f.requestIndices(QLatin1String(kRefreshPath));
                // Expected order: refresh with S-BEFORE-7f3a, logout, refresh with the id the
                // first one returned. A logout ahead of the first refresh would sign the member
                // out before the link had proved good.
                QCOMPARE(refreshes.size(), 2);
                const qsizetype loggedOut = f.requestIndex(QLatin1String(kLogoutPath));
                QVERIFY(refreshes.first() < loggedOut);
                QVERIFY(loggedOut < refreshes.last());
                QCOMPARE(f.service.requests().at(refreshes.last()).header("session-id").value_or("<none>"),
                         f.member.sessionAfter->toLatin1());
            }
        } else {
            // A refused link costs no refresh request, not even the check of its session.
            QCOMPARE(f.requestIndex(QLatin1String(kRefreshPath)), -1);
        }
    }

    // Another member's link, as any page can hand one over: the signed-in member leaves only once
    // the service took the link's session, asked with that session's own id; a refusal, an expiry
    // answer or no usable answer changes nothing and shows the invalid-login toast.
    void anotherMembersLinkWaitsForTheService_data()
    {
        QTest::addColumn<QList<test::FakeReply>>("check"); // the service's answers to the link's session
        QTest::addColumn<bool>("taken");

        // Wraps the data the way a refresh answer comes, so these rows differ in the session id
        // alone.
        const auto refresh = [](const QJsonObject &data) {
            return test::FakeReply::json(QJsonObject{{u"data"_s, data}, {u"host"_s, u"fake"_s}});
        };
        const QJsonObject expired{{u"errors"_s, QJsonObject{{u"code"_s, 700}}}};
        // Complete, this body would hand out a usable id. It ends after 4 bytes, at {"da, so the
        // cut alone makes the row fail.
        test::FakeReply cut = test::FakeReply::stream("{\"data\": {\"session_id\": \"S-LINK-NEW\"}}", {});
        cut.streamed->cutAfterBytes = 4;

        QTest::newRow("taken") << QList{refresh({{u"session_id"_s, u"S-LINK-NEW"_s}})} << true;
        QTest::newRow("no session id") << QList{refresh({})} << false;
        QTest::newRow("empty session id") << QList{refresh({{u"session_id"_s, u""_s}})} << false;
        // Well-formed JSON with an id that is unusable: it would be sent as a header in later
        // requests.
        QTest::newRow("session id with a line break")
            << QList{refresh({{u"session_id"_s, u"S\r\nX-Injected: 1"_s}})} << false;
        QTest::newRow("expired") << QList{test::FakeReply::json(expired, 401)} << false;
        QTest::newRow("server error") << QList{test::FakeReply::json(QJsonObject{}, 500)} << false;
        QTest::newRow("not JSON") << QList{test::FakeReply::text("<html>portal</html>")} << false;
        QTest::newRow("cut off") << QList{cut} << false;
    }

    void anotherMembersLinkWaitsForTheService()
    {
        QFETCH(QList<test::FakeReply>, check);
        QFETCH(bool, taken);
        LinkFixture f;
        f.signIn(kSignedInMember);
        // The link's session is answered as scripted; the session the check hands out, as the
        // member's usual refresh.
        f.service.setOverride(FakeHost::api, [check](const test::RecordedRequest &request) {
            // No value hands the request on to the fake's usual answers; this includes the login's
            // refresh, which carries S-LINK-NEW.
            if (request.path != QLatin1String(kRefreshPath) || request.header("session-id") != "S-LINK")
                return std::optional<test::FakeReply>();
            // The same answer at each attempt, so a retry cannot turn a failed check into a good
            // one.
            return std::optional(check.first());
        });
        test::ConsoleCapture console;

        test::awaitTask(f.container.read<links::DeepLinkUtil>().handleLink(
            loginLink(u"tindralpcviewer"_s, encodePayload("x.S-LINK.55555.6.uuid-link"))));

        QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(FakeHost::api, QLatin1String(kRefreshPath)).isEmpty(), 10000);
        const QList<test::RecordedRequest> checks = f.service.requests(FakeHost::api, QLatin1String(kRefreshPath));
        // Sent with the link's session and device, not the member's.
        QCOMPARE(checks.first().header("session-id").value_or("<none>"), "S-LINK");
        QCOMPARE(QJsonDocument::fromJson(checks.first().body).object().value(u"uuid"_s).toString(), u"uuid-link"_s);
        if (taken) {
            // LoginState is true from signIn already and proves nothing by itself; the stored
            // member number shows that the new login has taken over.
            QTRY_VERIFY_WITH_TIMEOUT(f.container.read<LoginState>().value()
                                         && f.stored(storage::prefkeys::memberSeq) == kOtherMember,
                                     10000);
            QVERIFY(f.calls.contains(u"downloads.deleteAll"_s));
            QVERIFY(f.requestIndex(QLatin1String(kLogoutPath)) >= 0);
            // The id the check handed out is the one stored, and the login renewed it.
            const QList<qsizetype> refreshes = f.requestIndices(QLatin1String(kRefreshPath));
            QCOMPARE(refreshes.size(), 2);
            QCOMPARE(f.service.requests().at(refreshes.last()).header("session-id").value_or("<none>"), "S-LINK-NEW");
            QTRY_COMPARE_WITH_TIMEOUT(f.stored(storage::prefkeys::sessionId), *f.member.sessionAfter, 10000);
            QCOMPARE(f.storedUuid(), u"uuid-link"_s);
            QVERIFY(!f.toastShown());
            return;
        }
        // The shared list is empty as a whole: beyond the downloads, the viewer windows, web view
        // and library recorded no call either.
        QCOMPARE(f.calls, QStringList());
        QCOMPARE(f.requestIndex(QLatin1String(kLogoutPath)), -1);
        QVERIFY(f.container.read<LoginState>().value());
        QCOMPARE(f.stored(storage::prefkeys::sessionId), u"S-SIGNED-IN"_s);
        QCOMPARE(f.stored(storage::prefkeys::memberSeq), kSignedInMember);
        QCOMPARE(f.stored(storage::prefkeys::librarySeq), u"777"_s);
        QCOMPARE(f.storedUuid(), u"uuid-signed-in"_s);
        QVERIFY(f.toastShown());
        QCOMPARE(f.overlay->kind(), design::OverlaySlot::Kind::toast); // no expiry notice either
        // A failed check may be sent more than once, so each request is looked at: none carries
        // the signed-in member's session.
        for (const test::RecordedRequest &request : f.service.requests(FakeHost::api, QLatin1String(kRefreshPath)))
            QCOMPARE(request.header("session-id").value_or("<none>"), "S-LINK");
        QVERIFY(!console.contains(u"\n8. login"_s));
        // The substring also covers S-LINK-NEW, the id from the answer.
        QVERIFY(!console.contains(u"S-LINK"_s));
    }

    // A write that fails part-way leaves the previous login whole: no mix of two members.
    void failedStoreKeepsNothingOfTheLink()
    {
        LinkFixture f;
        f.prefs->setSessionId(u"S-OLD"_s);
        // The same member as in the link, so no logout comes between the link and the failing
        // write.
        f.prefs->setMemberSeq(u"41017"_s);
        f.prefs->setLibrarySeq(u"777"_s);
        f.prefs->setUUID(u"uuid-old"_s);
        // Switched on after the old values are written, or those writes would throw as well.
        f.keyValueStore->failWrites = true;
        test::ConsoleCapture console;

        test::awaitTask(f.container.read<links::DeepLinkUtil>().handleLink(
            loginLink(u"tindralpcviewer"_s, encodePayload("x.S-NEW.41017.90321.uuid-new"))));

        // The member number is not compared: it is 41017 in both logins and could not show a mix.
        QCOMPARE(f.stored(storage::prefkeys::sessionId), u"S-OLD"_s);
        QCOMPARE(f.stored(storage::prefkeys::librarySeq), u"777"_s);
        QCOMPARE(f.storedUuid(), u"uuid-old"_s);
        QVERIFY(f.toastShown());
        QVERIFY(!console.contains(u"\n8. login"_s));
        // And in the database too, as the next start reads it.
        storage::PrefHelper reread;
        // A second PrefHelper on the same files reads what was written to disk, not what the first
        // one may hold in memory. Its plain store does not refuse writes.
        reread.init(std::make_unique<storage::AppDatabase>(f.dir.filePath(u"db.sqlite"_s)),
                    std::make_unique<platform::SettingsKeyValueStore>(f.dir.filePath(u"store.ini"_s)));
        QCOMPARE(reread.getSessionId().value_or(kNone), u"S-OLD"_s);
    }

    // The shell's registration listens to the platform's links; a disposed listener hears none.
    void registrationListensToThePlatformLinks()
    {
        LinkFixture f;
        // Links are handed to the source, as the platform does. The test does not call handleLink
        // itself, so a login shows that the listener is connected.
        auto &source = f.container.read<platform::LinkSource>();
        auto &links = f.container.read<links::DeepLinkUtil>();

        source.deliver(loginLink(u"tindralpcviewer"_s, encodePayload("x.S-BEFORE-7f3a.41017.90321.uuid-new")));
        QTRY_VERIFY_WITH_TIMEOUT(f.container.read<LoginState>().value(), 10000);
        QCOMPARE(f.stored(storage::prefkeys::memberSeq), kSignedInMember);

        // The same member's link: a listener would store its session at once, with no logout first.
        links.dispose();
        test::ConsoleCapture console;
        source.deliver(loginLink(u"tindralpcviewer"_s, encodePayload("x.S-OTHER.41017.90321.uuid-x")));
        // The id the first login ended with. Had the second link been heard, S-OTHER would stand
        // here.
        QCOMPARE(f.stored(storage::prefkeys::sessionId), u"S-AFTER-91c2"_s);
        QVERIFY(!console.contains(u"initialUri listen"_s));
    }

    // Neither the link, its payload nor its fields reach a log line.
    void loginLinkNeverReachesTheLog_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Session id and uuid share the prefix SECRET-, so one search finds either.
        QTest::newRow("accepted") << QByteArray("x.SECRET-SESSION-1.41017.90321.SECRET-UUID-1");
        // One field short, so the uuid sits in the library's place; the refusal must not quote it.
        QTest::newRow("four fields") << QByteArray("x.SECRET-SESSION-1.41017.SECRET-UUID-1");
        QTest::newRow("session id with CR/LF") << QByteArray("x.SECRET-SESSION-1\n.41017.90321.SECRET-UUID-1");
        QTest::newRow("not UTF-8") << QByteArray("x.SECRET-SESSION-1.41017.90321.\xff");
    }

    void loginLinkNeverReachesTheLog()
    {
        QFETCH(QByteArray, text);
        LinkFixture f;
        test::ConsoleCapture console;
        test::RecordingCrashReporter crashes;
        const QString payload = encodePayload(text);

        test::awaitTask(f.container.read<links::DeepLinkUtil>().handleLink(loginLink(u"tindralpcviewer"_s, payload)));

        QString everything = console.lines().join(u'\n');
        // Crash reports are another way out, so their text and stack traces are searched along
        // with the console lines.
        for (const test::CrashEvent &event : crashes.events)
            everything += event.text + event.stackTrace;
        // The encoded payload first, then the decoded fields: either form would give the login
        // away.
        QVERIFY(!everything.contains(payload));
        QVERIFY(!everything.contains(u"SECRET-"_s));
    }

    void refUnsetThrows()
    {
        links::DeepLinkUtil util;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, [[maybe_unused]] Container &ref = util.ref());
    }
};

QTEST_MAIN(TestDeepLinkLogin)
#include "tst_deep_link_login.moc"
