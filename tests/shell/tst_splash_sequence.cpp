// The splash sequence step by step, with every neighbour a recording stand-in writing into one
// list together with the splash statuses, so that a row shows the order of calls and statuses,
// whether the initialised flag is set, and where the router then sends the member.

#include "design/modal/dialog_presenter.h"
#include "platform/updater/updater.h"
#include "shell/compare_version.h"
#include "shell/router/redirect.h"
#include "shell/splash/splash_sequence.h"
#include "shell/state/app_flags.h"
#include "shell/state/splash_progress.h"
#include "shell/window/close_sequence.h"
#include "support/manual_clock.h"
#include "support/scripted_dialog_presenter.h"
#include "support/test_env.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

// What a row sets up of the outside world.
struct World
{
    // The defaults describe an uneventful online start: versions are already stored, and the
    // required 0.0.0 is below the installed 1.0.0, so neither first-start work nor an update is
    // due.
    std::optional<QString> lastVersion = u"1.0.0"_s;
    QString appVersion = u"1.0.0"_s;
    std::optional<QString> readerInstallVersion = u"1.0.0"_s;
    bool session = false;
    NetworkState network = NetworkState::connected;
    std::optional<QString> minMac = u"0.0.0"_s;
    bool voicesInstall = true;
    bool connection = true; // what the reader scripts' own connectivity check sees
    // Names are matched without arguments: "setReaderInstallVersion" would match whatever version
    // is passed.
    QSet<QString> throwing; // calls that throw
    bool holdNetwork = false; // the network step waits until the environment goes
};

// Plays the outside world for the sequence. Each step writes its name into the shared list before
// it answers or throws, so a failing step still appears in the expected order. The list and the
// login state are references and must outlive this object.
class RecordingEnvironment final : public SplashEnvironment
{
public:
    RecordingEnvironment(World world, QStringList &calls, LoginState &loginState)
        : m_world(std::move(world))
        , m_calls(calls)
        , m_login(loginState)
    {
    }

    // The plain getters answer from the world without recording, so they never appear in the
    // expected lists.
    std::optional<QString> lastVersion() const override { return m_world.lastVersion; }
    QString appVersion() const override { return m_world.appVersion; }
    std::optional<QString> readerInstallVersion() const override { return m_world.readerInstallVersion; }
    void setReaderInstallVersion(const QString &version) override { record(u"setReaderInstallVersion "_s + version); }
    void setShowStoryBubble(bool show) override { record(u"setShowStoryBubble "_s + (show ? u"true"_s : u"false"_s)); }
    bool hasSession() const override { return m_world.session; }
    // In the coroutine steps a throw from record() is kept in the task and reaches the sequence
    // when it awaits the result. In plain methods such as cleanupLogFiles() it leaves the call
    // directly.
    QCoro::Task<void> clearWebKitCache() override
    {
        record(u"clearWebKitCache"_s);
        co_return;
    }
    void cleanupLogFiles() override { record(u"cleanupLogFiles"_s); }
    QCoro::Task<NetworkState> initNetworkState() override
    {
        record(u"initNetworkState"_s);
        if (m_world.holdNetwork) {
            QStringList &calls = m_calls; // this environment is being destroyed when the wait ends
            // Nothing advances this clock, so the wait ends only when m_hold is destroyed together
            // with the environment.
            co_await m_hold.wait(std::chrono::hours(24));
            calls.append(u"initNetworkState ended"_s);
        }
        co_return m_world.network;
    }
    QCoro::Task<std::optional<QString>> initializeProxy() override
    {
        record(u"initializeProxy"_s);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> minMacVersion() override
    {
        record(u"minMacVersion"_s);
        co_return m_world.minMac;
    }
    // The sequence appends /tindral/appcast.xml to this host to form the feed address seen in the
    // expected calls.
    QString installHost() const override { return u"https://install.example"_s; }
    QCoro::Task<void> initializeMainWebview() override
    {
        record(u"initializeMainWebview"_s);
        co_return;
    }
    QCoro::Task<void> installReaders() override
    {
        record(u"installReaders"_s);
        co_return;
    }
    QCoro::Task<void> downloadViewerZip() override
    {
        record(u"downloadViewerZip"_s);
        co_return;
    }
    // Failure has two forms here, an answer of false and a throw. The rows for voices cover both.
    QCoro::Task<bool> installVoices() override
    {
        record(u"installVoices"_s);
        co_return m_world.voicesInstall;
    }
    QCoro::Task<bool> hasConnection() override
    {
        record(u"hasConnection"_s);
        co_return m_world.connection;
    }
    QCoro::Task<void> downloadJsFiles() override
    {
        record(u"downloadJsFiles"_s);
        co_return;
    }
    QCoro::Task<void> downloadComicJsFiles() override
    {
        record(u"downloadComicJsFiles"_s);
        co_return;
    }
    // The login state is set only after record() has returned. A login scripted to throw therefore
    // leaves the member logged out, and the route becomes /auth.
    QCoro::Task<void> login() override
    {
        record(u"login"_s);
        m_login.setValue(true);
        co_return;
    }

private:
    // Appends first and throws second. The name is the text before the first space, so
    // "setReaderInstallVersion 2.8.0" is looked up as "setReaderInstallVersion".
    void record(const QString &call) const
    {
        m_calls.append(call);
        const QString name = call.section(u' ', 0, 0);
        if (m_world.throwing.contains(name))
            throw std::runtime_error(name.toStdString() + " failed");
    }

    World m_world;
    QStringList &m_calls;
    LoginState &m_login;
    // As the last member it is destroyed first, so a held step resumes while m_world still exists
    // for its co_return.
    test::ManualClock m_hold; // ends its waits when it goes
};

class RecordingUpdater final : public platform::Updater
{
public:
    explicit RecordingUpdater(QStringList &calls)
        : m_calls(calls)
    {
    }
    void setFeedUrl(const QUrl &feed) override { m_calls.append(u"updater.setFeedUrl "_s + feed.toString()); }
    void checkForUpdates(bool inBackground) override
    {
        // The suffix appears only for a background check. The expected lists hold the bare text,
        // which pins the sequence to a check in the foreground.
        m_calls.append(u"updater.checkForUpdates"_s + (inBackground ? u" background"_s : QString()));
    }
    // Lets a test raise an updater event by hand; slots connected directly run before this
    // returns.
    void report(const QString &type, const QString &error = {}) { Q_EMIT event({type, error, {}, {}}); }

private:
    QStringList &m_calls;
};

// A container with the stand-ins, the manual clock and the sequence; statuses go into `calls`.
struct Fixture
{
    explicit Fixture(World world)
    {
        auto recording = std::make_unique<RecordingUpdater>(calls);
        // The container takes ownership in the next step; this plain pointer is kept so that tests
        // can raise events later.
        updater = recording.get();
        container.put<platform::Updater>(std::move(recording));
        container.registerRef<design::DialogPresenter>(dialogs);
        QObject::connect(&container.read<AppUpdateStatusState>(), &AppUpdateStatusState::changed, [this] {
            calls.append(u"status "_s + enumName(container.read<AppUpdateStatusState>().value()));
        });
        auto env = std::make_unique<RecordingEnvironment>(std::move(world), calls, container.read<LoginState>());
        // Delays of the sequence run on the manual clock, so its one-second wait before an update
        // check costs no real time.
        sequence = std::make_unique<SplashSequence>(container, std::move(env),
                                                    [this](std::chrono::milliseconds d) { return clock.wait(d); });
    }

    // Runs `initialize` until it has ended or stopped, moving the clock on while it waits.
    bool runToEnd()
    {
        // The spy is set up before start() so that a finish during that call is counted too. Each
        // turn handles pending events and moves the clock one second only if someone waits on it.
        // After 50 turns it gives up and returns false, which keeps a stuck sequence from hanging
        // the test.
        QSignalSpy finished(sequence.get(), &SplashSequence::finished);
        sequence->start();
        for (int turn = 0; turn < 50 && finished.isEmpty(); ++turn) {
            QCoreApplication::processEvents();
            if (clock.waiting() > 0)
                clock.advance(std::chrono::seconds(1));
        }
        return !finished.isEmpty();
    }

    [[nodiscard]] bool initialised() { return container.read<InitializationState>().value(); }
    // Asks the real redirect rule from /splash, using the flag and login state the run left
    // behind. No target means no redirect, which is reported as /splash.
    [[nodiscard]] QString route(NetworkState network)
    {
        const RedirectDecision decision = decideRedirect(
            {initialised(), network, container.read<LoginState>().value(), QString::fromLatin1("/splash")});
        return decision.target.value_or(u"/splash"_s);
    }

    // Members are destroyed from the bottom up: the sequence and its environment go first, while
    // the clock, the container and the list they refer to are still alive.
    test::TempAppDir dir;
    QStringList calls;
    Container container;
    test::ManualClock clock;
    test::ScriptedDialogPresenter dialogs;
    RecordingUpdater *updater = nullptr;
    std::unique_ptr<SplashSequence> sequence;
};

// The part shared by the online starts that need no update. The order and count of entries matter,
// because the web view row takes the first seven and so ends at initializeMainWebview.
const QStringList kOnlineHead{u"cleanupLogFiles"_s,       u"initNetworkState"_s,
                              u"initializeProxy"_s,       u"status checkVersion"_s,
                              u"minMacVersion"_s,         u"status webView2DownloadCheck"_s,
                              u"initializeMainWebview"_s, u"status pdfReaderDownloadCheck"_s};
// Stops at the autoLogin status. The login call is added per row, since it happens only with a
// session and a network.
const QStringList kScriptsOnward{u"hasConnection"_s, u"downloadJsFiles"_s, u"downloadComicJsFiles"_s,
                                 u"status autoLogin"_s};

} // namespace

// These types are fetched from table columns, and QFETCH needs them known to the metatype system.
// The declarations must come before the first use in the class below.
Q_DECLARE_METATYPE(World)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(tindral::design::ModalResult)

class TestSplashSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<World>("world");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QString>("route");

        const QStringList readersOnline{u"downloadViewerZip"_s, u"status voiceDownloadCheck"_s, u"installVoices"_s};
        const QStringList done{u"status latestVersion"_s};

        World online;
        QTest::newRow("online, no session")
            << online << kOnlineHead + readersOnline + kScriptsOnward + done << true << u"/auth"_s;

        World session = online;
        session.session = true;
        QTest::newRow("online with session")
            << session << kOnlineHead + readersOnline + kScriptsOnward + QStringList{u"login"_s} + done << true
            << u"/main_webview"_s;

        // Without a network the proxy, the version check, the viewer download, the script
        // downloads and the login all drop out, although the member has a session. The web view
        // and voice steps still run, and the member lands on the shelf.
        World offline = session;
        offline.network = NetworkState::disconnected;
        offline.connection = false;
        QTest::newRow("offline with session") << offline << QStringList{u"cleanupLogFiles"_s,
                                                                        u"initNetworkState"_s,
                                                                        u"initializeMainWebview"_s,
                                                                        u"status pdfReaderDownloadCheck"_s,
                                                                        u"status voiceDownloadCheck"_s,
                                                                        u"installVoices"_s,
                                                                        u"hasConnection"_s,
                                                                        u"status autoLogin"_s,
                                                                        u"status latestVersion"_s}
                                              << true << u"/my_shelf/all"_s;

        // With no stored versions the cache is cleared before everything else, and the readers are
        // installed ahead of the viewer download. The version is stored after installReaders, so
        // the record follows a completed install.
        World firstStart = online;
        firstStart.lastVersion = std::nullopt;
        firstStart.readerInstallVersion = std::nullopt;
        firstStart.appVersion = u"2.8.0"_s;
        QTest::newRow("first start of 2.8.0") << firstStart
                                              << QStringList{u"clearWebKitCache"_s, u"setShowStoryBubble true"_s}
                + kOnlineHead + QStringList{u"installReaders"_s, u"setReaderInstallVersion 2.8.0"_s} + readersOnline
                + kScriptsOnward + done << true
                                              << u"/auth"_s;

        // Version 1.10.0 is above 1.0.0 by its minor part. The sequence still ends, but with the
        // initialised flag unset, so the router keeps the member on the splash while the updater
        // works.
        World newer = session;
        newer.minMac = u"1.10.0"_s;
        QTest::newRow("newer version")
            << newer
            << QStringList{u"cleanupLogFiles"_s,
                           u"initNetworkState"_s,
                           u"initializeProxy"_s,
                           u"status checkVersion"_s,
                           u"minMacVersion"_s,
                           u"status newVersion"_s,
                           u"updater.setFeedUrl https://install.example/tindral/appcast.xml"_s,
                           u"updater.checkForUpdates"_s}
            << false << u"/splash"_s;

        // A failing update check goes on as if no update were needed.
        World updateFails = online;
        updateFails.throwing = {u"minMacVersion"_s};
        QTest::newRow("update check fails")
            << updateFails << kOnlineHead + readersOnline + kScriptsOnward + done << true << u"/auth"_s;

        // What follows an error that ends the sequence early: installReaders is called, the flag
        // is set, and the latestVersion status never comes. As login has not succeeded, the route
        // is /auth even with a session.
        const QStringList errorEnd{u"installReaders"_s};
        World proxyFails = session;
        proxyFails.throwing = {u"initializeProxy"_s};
        QTest::newRow("proxy fails") << proxyFails
                                     << QStringList{u"cleanupLogFiles"_s, u"initNetworkState"_s, u"initializeProxy"_s}
                + errorEnd << true << u"/auth"_s;

        World webviewFails = session;
        // The web view call is recorded before it throws, and the pdfReaderDownloadCheck status
        // after it is not reached, hence the first seven entries.
        webviewFails.throwing = {u"initializeMainWebview"_s};
        QTest::newRow("web view fails") << webviewFails << kOnlineHead.mid(0, 7) + errorEnd << true << u"/auth"_s;

        World readersFail = session;
        // The expected list equals that of a successful start with a session: a failed viewer
        // download is absorbed and the later steps still run.
        readersFail.throwing = {u"downloadViewerZip"_s};
        QTest::newRow("readers fail") << readersFail
                                      << kOnlineHead + readersOnline + kScriptsOnward + QStringList{u"login"_s} + done
                                      << true << u"/main_webview"_s;

        // The member's data stays and the client goes on without voices.
        World voicesFail = session;
        voicesFail.voicesInstall = false;
        QTest::newRow("voices fail") << voicesFail
                                     << kOnlineHead + readersOnline + kScriptsOnward + QStringList{u"login"_s} + done
                                     << true << u"/main_webview"_s;
        World voicesThrow = voicesFail;
        voicesThrow.throwing = {u"installVoices"_s};
        QTest::newRow("voices throw") << voicesThrow
                                      << kOnlineHead + readersOnline + kScriptsOnward + QStringList{u"login"_s} + done
                                      << true << u"/main_webview"_s;

        World scriptsFail = session;
        // A failed script download, unlike a failed viewer download, ends the sequence. The comic
        // scripts are not tried and autoLogin is not reached.
        scriptsFail.throwing = {u"downloadJsFiles"_s};
        QTest::newRow("scripts fail") << scriptsFail
                                      << kOnlineHead + readersOnline
                + QStringList{u"hasConnection"_s, u"downloadJsFiles"_s} + errorEnd
                                      << true << u"/auth"_s;

        World loginFails = session;
        loginFails.throwing = {u"login"_s};
        QTest::newRow("login fails") << loginFails
                                     << kOnlineHead + readersOnline + kScriptsOnward + QStringList{u"login"_s}
                + errorEnd << true << u"/auth"_s;

        World throwsFirst = session;
        // Here the very first recorded step fails, and by a direct throw from a plain method. The
        // same error ending must still follow.
        throwsFirst.throwing = {u"cleanupLogFiles"_s};
        QTest::newRow("a throw") << throwsFirst << QStringList{u"cleanupLogFiles"_s} + errorEnd << true << u"/auth"_s;
    }

    void order()
    {
        QFETCH(World, world);
        QFETCH(QStringList, expected);
        QFETCH(bool, initialised);
        QFETCH(QString, route);
        const NetworkState network = world.network;

        Fixture f(world);
        QVERIFY(f.runToEnd());
        QCOMPARE(f.calls, expected);
        QCOMPARE(f.initialised(), initialised);
        QCOMPARE(f.route(network), route);
        // Neither a failing step nor a required update may open a dialog by itself; that takes an
        // event from the updater.
        QVERIFY(f.dialogs.textModals.isEmpty());
    }

    // A failed voice install is an error in the log, not a wipe of the member's data.
    void failedVoicesAreLoggedAsErrors()
    {
        // Capturing starts before the fixture is built, so that nothing logged during the run is
        // missed.
        test::ConsoleCapture console;
        World world;
        world.voicesInstall = false;
        Fixture f(world);
        QVERIFY(f.runToEnd());
        const QStringList errors = console.lines().filter(u"[ERROR]"_s);
        QCOMPARE(errors.filter(u"installVoices"_s).size(), 1);
        QVERIFY(!f.calls.contains(u"clearWebKitCache"_s));
        QVERIFY(f.initialised());
    }

    // The sign tells which side is newer: -1 for the first, 1 for the second. 0 means equal or not
    // decidable, so callers can't read it as "same version".
    void compareVersionOrders_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("equal texts") << u"2.9.0"_s << u"2.9.0"_s << 0;
        // Parts are compared as numbers: 10 is above 9, while as text "2.10.0" would sort before
        // "2.9.5".
        QTest::newRow("first newer by minor, numerically") << u"2.10.0"_s << u"2.9.5"_s << -1;
        QTest::newRow("second newer by patch") << u"2.9.0"_s << u"2.9.1"_s << 1;
        QTest::newRow("major decides first") << u"3.0.0"_s << u"2.99.99"_s << -1;
        // With fewer than three parts there is no decision, even though the major part alone would
        // favour the first.
        QTest::newRow("two parts") << u"3.0"_s << u"2.9.5"_s << 0;
        QTest::newRow("null") << u"null"_s << u"2.9.5"_s << 0;
        QTest::newRow("fourth part ignored") << u"2.9.0"_s << u"2.9.0.1"_s << 0;
        // Read as 2.0.1 against 2.0.0, so the first is newer by its patch part.
        QTest::newRow("not a number counts as 0") << u"2.x.1"_s << u"2.0.0"_s << -1;
        QTest::newRow("empty") << QString() << u"1.0.0"_s << 0;
    }

    void compareVersionOrders()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        QCOMPARE(compareVersion(first, second), expected);
    }

    // The update check on its own: status, answer, and the updater's start after one second.
    void updateCheck_data()
    {
        QTest::addColumn<std::optional<QString>>("minMac");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("status");
        QTest::newRow("same version") << std::optional(u"2.9.0"_s) << u"2.9.0"_s << true << u"latestVersion"_s;
        QTest::newRow("newer required") << std::optional(u"2.10.0"_s) << u"2.9.5"_s << false << u"newVersion"_s;
        QTest::newRow("two parts") << std::optional(u"3.0"_s) << u"2.9.5"_s << true << u"checkVersion"_s;
        QTest::newRow("fourth part") << std::optional(u"2.9.0"_s) << u"2.9.0.1"_s << true << u"checkVersion"_s;
        QTest::newRow("installed newer") << std::optional(u"2.9.0"_s) << u"2.9.5"_s << true << u"checkVersion"_s;
        QTest::newRow("min missing") << std::optional<QString>() << u"2.9.5"_s << true << u"checkVersion"_s;
    }

    void updateCheck()
    {
        QFETCH(std::optional<QString>, minMac);
        QFETCH(QString, installed);
        QFETCH(bool, goOn);
        QFETCH(QString, status);
        World world;
        world.minMac = minMac;
        world.appVersion = installed;
        Fixture f(world);

        std::optional<bool> answer;
        // The coroutine reaches its captures through the lambda object, so the lambda is a named
        // local that outlives the run. The answer stays empty until checkUpdate() has ended, which
        // separates "not yet" from false.
        auto run = [&]() -> QCoro::Task<void> { answer = co_await f.sequence->checkUpdate(); };
        [[maybe_unused]] QCoro::Task<void> running = run();
        if (!goOn) {
            // The feed is set at once; the check waits one second on the clock.
            QTRY_COMPARE_WITH_TIMEOUT(f.clock.waiting(), 1, 10000);
            QVERIFY(!f.calls.contains(u"updater.checkForUpdates"_s));
            // 999 ms must not be enough and the next one must be, which fixes the delay at exactly
            // 1000 ms.
            f.clock.advance(std::chrono::milliseconds(999));
            QVERIFY(!f.calls.contains(u"updater.checkForUpdates"_s));
            f.clock.advance(std::chrono::milliseconds(1));
            QCOMPARE(f.calls.filter(u"updater."_s),
                     (QStringList{u"updater.setFeedUrl https://install.example/tindral/appcast.xml"_s,
                                  u"updater.checkForUpdates"_s}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, goOn);
        QCOMPARE(enumName(f.container.read<AppUpdateStatusState>().value()), status);
        QCOMPARE(f.sequence->installedVersion(), installed);
        if (goOn)
            QVERIFY(f.calls.filter(u"updater."_s).isEmpty());
    }

    // Where the splash would wait for nothing (an updater error, no newer item in the feed), the
    // member is told and chooses: try again, or quit through the close path.
    void failedUpdateOffersRetryOrQuit_data()
    {
        // The number of checks includes the one from the start itself: a retry makes it 2,
        // quitting leaves it at 1.
        QTest::addColumn<QString>("event");
        QTest::addColumn<design::ModalResult>("answer");
        QTest::addColumn<int>("checks");
        QTest::addColumn<bool>("closeRequested");
        QTest::newRow("error, retry") << u"error"_s << design::ModalResult::confirmed << 2 << false;
        QTest::newRow("error, quit") << u"error"_s << design::ModalResult::cancelled << 1 << true;
        QTest::newRow("nothing newer, retry")
            << u"update-not-available"_s << design::ModalResult::confirmed << 2 << false;
    }

    void failedUpdateOffersRetryOrQuit()
    {
        QFETCH(QString, event);
        QFETCH(design::ModalResult, answer);
        QFETCH(int, checks);
        QFETCH(bool, closeRequested);
        World world;
        // Far above the installed 1.0.0, so the run ends in the update branch with the updater
        // already asked once.
        world.minMac = u"9.0.0"_s;
        Fixture f(world);
        QWindow window;
        window.show();
        auto &close = f.container.read<CloseSequence>();
        // The close path is given a real window to watch, and the spy is in place before the
        // event, so a quit can be observed from its beginning.
        close.watch(&window);
        QSignalSpy closing(&close, &CloseSequence::finished);
        QVERIFY(f.runToEnd());
        QVERIFY(!f.initialised());

        // The answer is queued before the event is raised, so that the dialog finds it as soon as
        // it opens.
        f.dialogs.textAnswers.push_back(answer);
        f.updater->report(event, u"feed unreadable"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.textModals.size(), 1, 10000);
        const design::TextModalSpec &notice = f.dialogs.textModals.first();
        QCOMPARE(notice.type, design::ModalType::primaryTwoButton);
        // The member can't dismiss the notice by clicking beside it, so one of the two answers has
        // to be chosen.
        QVERIFY(!notice.barrierDismissible);
        // A retry waits on the clock again, so it is moved on until the expected count is reached,
        // for at most 20 turns. In the quit row the count is already 1 and the loop body does not
        // run.
        for (int turn = 0; turn < 20 && f.calls.count(u"updater.checkForUpdates"_s) < checks; ++turn) {
            QCoreApplication::processEvents();
            if (f.clock.waiting() > 0)
                f.clock.advance(std::chrono::seconds(1));
        }
        QCOMPARE(f.calls.count(u"updater.checkForUpdates"_s), checks);
        if (closeRequested)
            QTRY_VERIFY_WITH_TIMEOUT(closing.size() > 0, 10000);
        else
            QVERIFY(!close.isRunning() && closing.isEmpty());
        QVERIFY(!f.initialised());
    }

    // The events that report progress are only logged.
    void progressEventsShowNothing()
    {
        World world;
        world.minMac = u"9.0.0"_s;
        Fixture f(world);
        QVERIFY(f.runToEnd());
        for (const char *type :
             {"checking-for-update", "update-available", "update-downloaded", "before-quit-for-update"})
            f.updater->report(QString::fromLatin1(type));
        // Gives queued work a chance to run first; otherwise a dialog opened a moment later would
        // go unnoticed.
        QCoreApplication::processEvents();
        QVERIFY(f.dialogs.textModals.isEmpty());
    }

    // A sequence that goes while a step waits ends that wait and unwinds there, running no later
    // step on what is being destroyed (a frame left waiting would never be freed).
    void goingMidStepEndsTheWait()
    {
        World world;
        world.holdNetwork = true;
        Fixture f(world);
        // Started directly, because runToEnd() waits for an ending that a held step never reaches.
        f.sequence->start();
        QTRY_VERIFY_WITH_TIMEOUT(f.calls.contains(u"initNetworkState"_s), 10000);
        // Destroying the sequence destroys its environment, whose clock ends the held wait.
        f.sequence.reset();
        QCoreApplication::processEvents();
        // The exact list shows that the step itself unwound, that initializeProxy did not follow,
        // and that the error ending with installReaders was not taken either.
        QCOMPARE(f.calls, (QStringList{u"cleanupLogFiles"_s, u"initNetworkState"_s, u"initNetworkState ended"_s}));
        QVERIFY(!f.initialised());
    }
};

QTEST_MAIN(TestSplashSequence)

#include "tst_splash_sequence.moc"
