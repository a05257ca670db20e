// The business-member certification against the fake service: the two calls with their bodies
// and session, what each result code does on the two screens (push, toast, dialog, resend,
// closing both screens), requests that cannot run, one request per tap while one runs, the
// countdown on a manual clock, and the address and code kept out of every log line.

#include "design/modal/dialog_presenter.h"
#include "design/overlay/overlay_slot.h"
#include "platform/url_launcher.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/neighbours/overlays.h"
#include "service/neighbours/session_preferences.h"
#include "shell/b2b/b2b_certification_state_notifier.h"
#include "shell/b2b/b2b_screen_support.h"
#include "shell/b2b/b2b_screens.h"
#include "shell/router/routes.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/fake_b2b.h"
#include "support/fake_service.h"
#include "support/manual_clock.h"
#include "support/no_wait.h"
#include "support/recording_launcher.h"
#include "support/scripted_dialog_presenter.h"
#include "support/service_fakes.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using namespace tindral;
using namespace tindral::shell;
using namespace tindral::shell::b2b;
using namespace Qt::StringLiterals;
using test::FakeHost;
using test::FakeReply;

namespace {

// The id and the code are searched for as plain substrings in captured console output, so they
// must not turn up in anything else a test logs. With kDomain the id forms the address expected in
// a send's body: "secret.member@hanbit-partners.co.kr".
const QString kSession = u"S-B2B-1"_s;
const QString kId = u"secret.member"_s;
const QString kDomain = u"@hanbit-partners.co.kr"_s;
const QString kCode = u"493817"_s;

// Wires one container to fakes. The lambdas registered below capture `this`, so a fixture must
// stay where it was built, neither copied nor moved. `prefs` and `overlay` point at objects the
// container owns.
struct B2BFixture
{
    // With `signedIn` false the session id is left unset, which is how a test gets a notifier that
    // must send nothing. All registrations happen here, ahead of the first call of notifier().
    explicit B2BFixture(bool signedIn = true)
    {
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(u"db.sqlite"_s)),
                    std::make_unique<platform::SettingsKeyValueStore>(dir.filePath(u"store.ini"_s)));
        if (signedIn)
            prefs->setSessionId(kSession);
        container.registerRef<SessionPreferences>(*prefs);
        container.registerRef<platform::ConnectivityMonitor>(monitor);
        HttpClientSettings settings{3s, 3s};
        // Waits between retries go through test::noWait, so a request that is retried adds no real
        // delay to a test.
        settings.retryDelay = test::noWait;
        container.put(std::make_unique<HttpClientSettings>(settings));
        service.configureFlavor(container.read<FlavorConfig>());
        // The result is dropped: the read is made for its effect alone, and it comes after the
        // connectivity monitor has been registered.
        container.read<NetworkStateNotifier>();

        // The overlay's waits run on the manual clock, so real time passing does not end a toast
        // before a test reads it.
        overlay = &container.put(
            std::make_unique<design::OverlaySlot>([this](std::chrono::milliseconds wait) { return clock.wait(wait); }));
        overlay->attachView(true);
        container.registerRef<Overlays>(*overlay);
        container.registerRef<design::DialogPresenter>(dialogs);
        // Routes are kept as a plain list in place of a router. Going back is allowed while more
        // than one entry is left, so "/main_webview" at the bottom survives however often a screen
        // asks to pop.
        container.put(std::make_unique<B2BNavigation>(
            B2BNavigation{[this](const QString &location) { stack.append(location); },
                          [this] { return stack.size() > 1; }, [this] { stack.removeLast(); }}));
        container.put(std::make_unique<B2BCountdownClock>(B2BCountdownClock{[this] { return clock.now(); }}));
        // The order matters: a new e-mail screen starts with the first domain selected, and the
        // terms test switches to the second.
        container.put(std::make_unique<B2BDomains>(B2BDomains{{kDomain, u"@seorin-group.com"_s}}));
        container.registerRef<platform::UrlLauncher>(launcher);
    }

    // Repeated calls must reach the same notifier, because a resend and a check use the address an
    // earlier send left in it.
    B2BCertificationStateNotifier &notifier() { return container.read<B2BCertificationStateNotifier>(); }
    // First sends and resends share one path, so this list counts both. A test that expects no
    // resend has to allow for the send before it.
    [[nodiscard]] QList<test::RecordedRequest> sent() const
    {
        return service.requests(FakeHost::apis, QLatin1String(test::kB2BSendPath));
    }
    [[nodiscard]] QList<test::RecordedRequest> checked() const
    {
        return service.requests(FakeHost::apis, QLatin1String(test::kB2BCheckPath));
    }
    // Empty when the overlay shows nothing or something other than a toast, so comparing with
    // QString() asserts that no toast is up.
    [[nodiscard]] QString toast() const
    {
        return overlay->kind() == design::OverlaySlot::Kind::toast ? overlay->message() : QString();
    }
    // Fills in the id and the agreement, the two things sending depends on, and keeps the
    // preselected domain. The address sent is therefore kId + kDomain.
    std::unique_ptr<B2BEmailScreenState> filledEmailScreen()
    {
        auto screen = std::make_unique<B2BEmailScreenState>(container);
        screen->setIdText(kId);
        screen->setAgreed(true);
        return screen;
    }

    test::TempAppDir dir;
    test::FakeService service;
    test::ManualClock clock;
    test::FakeConnectivityMonitor monitor;
    test::ScriptedDialogPresenter dialogs;
    test::RecordingLauncher launcher;
    // Starts with the e-mail screen on top, two entries deep. A push makes it three, and a
    // successful certification that closes both screens leaves one.
    QStringList stack{u"/main_webview"_s, routes::b2bEmail};
    // Declared after the fakes and the stack, so it is destroyed before them: what it owns may
    // still refer to them while it is torn down.
    Container container;
    storage::PrefHelper *prefs = nullptr;
    design::OverlaySlot *overlay = nullptr;
};

// Holds the answers of the second API host until the test gives one, as a slow service would.
// Whatever is still held when it goes is answered 503, so that the service can stop.
class HeldReplies
{
public:
    // The handler blocks the thread that calls it until a reply is given, so it has to run on a
    // thread other than the test's. It captures the shared state by value and not `this`, so it
    // stays valid if the service keeps it longer than this object lives. A reply once given
    // remains, so later requests get it without waiting.
    explicit HeldReplies(test::FakeService &service)
    {
        service.setFallback(FakeHost::apis, [state = m_state](const test::RecordedRequest &) {
            std::unique_lock lock(state->mutex);
            state->given.wait(lock, [&] { return state->reply.has_value(); });
            return state->reply;
        });
    }
    // Changes nothing if the test has already answered, as the first reply is kept. Declare this
    // object after the fixture, so that it goes first and releases blocked handlers before the
    // service is destroyed, also when a failed check leaves the test early.
    ~HeldReplies() { answer(FakeReply::empty(503)); }
    HeldReplies(const HeldReplies &) = delete;
    HeldReplies &operator=(const HeldReplies &) = delete;

    // The first reply wins and later ones are ignored. The lock is released before the waiters are
    // notified, so a woken handler can take it at once; all are woken because several requests may
    // be held.
    void answer(const FakeReply &reply)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            if (!m_state->reply)
                m_state->reply = reply;
        }
        m_state->given.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<FakeReply> reply;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

// Tests that need services build their own B2BFixture, so no stack, session or recorded request
// carries over and a test can be run by itself.
class TestB2BCertification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three calls: host, path, session header and body; the address remembered for the
    // check even when its send failed.
    void callsCarrySessionAndBodies()
    {
        // One listed code has to serve both sends: the first send and the resend are each expected
        // to return "E003".
        B2BFixture f;
        test::answerB2B(f.service, {u"E003"_s}, {u"S000"_s});

        QCOMPARE(test::awaitTask(f.notifier().sendAuthEmail(u"a@b.kr"_s)), std::optional<QString>(u"E003"_s));
        QCOMPARE(test::awaitTask(f.notifier().resendAuthEmail()), std::optional<QString>(u"E003"_s));
        QCOMPARE(test::awaitTask(f.notifier().checkAuthCode(kCode)), std::optional<QString>(u"S000"_s));

        const QList<test::RecordedRequest> sent = f.sent();
        QCOMPARE(sent.size(), 2);
        for (const test::RecordedRequest &r : sent) {
            QCOMPARE(r.method, "POST");
            QCOMPARE(r.header("session-id").value_or("<none>"), kSession.toLatin1());
            QCOMPARE(test::requestJson(r), (QJsonObject{{u"email"_s, u"a@b.kr"_s}}));
        }
        QCOMPARE(f.checked().size(), 1);
        QCOMPARE(test::requestJson(f.checked().first()),
                 (QJsonObject{{u"email"_s, u"a@b.kr"_s}, {u"auth_code"_s, kCode}}));
    }

    void resultOfFailures_data()
    {
        // A result_code counts whatever the HTTP status is, so a 400 and a 500 that carry one
        // return it. An object without one gives no result. The row without a session is set up
        // with "S000", so an empty result there cannot come from the reply.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("reply"); // 0: network failure
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result"); // "<none>": nothing
        QTest::newRow("4xx with result_code") << true << 400 << QByteArray(R"({"result_code":"E002"})") << u"E002"_s;
        QTest::newRow("4xx without result_code") << true << 400 << QByteArray(R"({"detail":"x"})") << u"<none>"_s;
        QTest::newRow("5xx with result_code") << true << 500 << QByteArray(R"({"result_code":"E005"})") << u"E005"_s;
        QTest::newRow("no session: nothing sent")
            << false << 200 << QByteArray(R"({"result_code":"S000"})") << u"<none>"_s;
        QTest::newRow("network failure") << true << 0 << QByteArray() << u"<none>"_s;
    }

    void resultOfFailures()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        B2BFixture f(signedIn);
        if (reply == 0) {
            // The second API host on a port nobody listens on.
            FlavorConfig &config = f.container.read<FlavorConfig>();
            // Three hosts are carried over from the current configuration and just apisHost is
            // replaced. The connection is then refused, which gives a failure with no HTTP status
            // at all.
            QMap<QString, QString> hosts;
            for (const QString &key : {hostkeys::apiHost, hostkeys::webHost, hostkeys::userActApiHost})
                hosts.insert(key, config.variable(key).value_or(QString()));
            hosts.insert(hostkeys::apisHost, u"http://127.0.0.1:1"_s);
            config.configure(envnames::production, hosts);
        } else {
            f.service.on(FakeHost::apis, "POST", QLatin1String(test::kB2BSendPath), FakeReply::rawJson(body, reply));
        }

        const std::optional<QString> answer = test::awaitTask(f.notifier().sendAuthEmail(u"a@b.kr"_s));

        QCOMPARE(answer.value_or(u"<none>"_s), result);
        // Together with the empty result this shows that the call stopped before the network, and
        // did not merely lose its answer.
        if (!signedIn)
            QVERIFY(f.sent().isEmpty());
    }

    // An error reply whose body is not an object is not a result: it reaches the caller.
    void errorBodyNotAnObjectThrows()
    {
        // "[1]" is valid JSON, so what fails is its shape and not the parsing. Compare the 400
        // with {"detail":"x"}, an object, which quietly gives no result.
        B2BFixture f;
        f.service.on(FakeHost::apis, "POST", QLatin1String(test::kB2BSendPath), FakeReply::rawJson("[1]", 400));
        QVERIFY_THROWS_EXCEPTION(std::exception, test::awaitTask(f.notifier().sendAuthEmail(u"a@b.kr"_s)));
    }

    void emailScreenSend_data()
    {
        // An empty toast column means that none may appear. "S000" is the one row that pushes; the
        // unknown "E999" does neither, so the member stays on the screen without a message.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("S000") << u"S000"_s << QString() << true;
        QTest::newRow("E000") << u"E000"_s << u"이메일을 입력해 주세요."_s << false;
        QTest::newRow("E001") << u"E001"_s << u"기업 회원 정보를 찾을 수 없습니다."_s << false;
        QTest::newRow("E002") << u"E002"_s << u"이메일 인증 대상 기업이 아닙니다."_s << false;
        QTest::newRow("E003") << u"E003"_s << u"이메일 형식이 올바르지 않습니다."_s << false;
        QTest::newRow("E004") << u"E004"_s << u"기업 이메일 도메인이 유효하지 않습니다."_s << false;
        QTest::newRow("E005") << u"E005"_s << u"디바이스 정보가 유효하지 않습니다."_s << false;
        QTest::newRow("E006") << u"E006"_s << u"인증 메일 발송은 5분 이내 최대 3건만 발송 가능합니다."_s << false;
        QTest::newRow("unknown code") << u"E999"_s << QString() << false;
    }

    void emailScreenSend()
    {
        QFETCH(QString, code);
        QFETCH(QString, toast);
        QFETCH(bool, pushed);
        B2BFixture f;
        test::answerB2B(f.service, {code});
        auto screen = f.filledEmailScreen();

        // Awaits confirm() itself rather than calling onConfirm(), so the reply has been handled
        // in full before the checks and nothing needs polling.
        test::awaitTask(screen->confirm());

        QCOMPARE(f.sent().size(), 1);
        QCOMPARE(test::requestJson(f.sent().first()).value(u"email"_s).toString(), kId + kDomain);
        QCOMPARE(f.toast(), toast);
        QCOMPARE(f.stack.last(), pushed ? routes::b2bCertification : routes::b2bEmail);
        QCOMPARE(f.stack.size(), pushed ? 3 : 2);
    }

    void emailScreenEnabling()
    {
        B2BFixture f;
        // Built directly instead of through filledEmailScreen(), to see the state before any
        // input.
        B2BEmailScreenState screen(f.container);
        QCOMPARE(screen.selectedDomain(), kDomain);
        QVERIFY(!screen.canSend());
        screen.setIdText(u"a"_s);
        QVERIFY(!screen.canSend());
        screen.setAgreed(true);
        QVERIFY(screen.canSend());
        // The agreement is still given here, so the empty id alone must switch sending off.
        screen.setIdText(QString());
        QVERIFY(!screen.canSend());
    }

    // A second tap while the first send runs sends nothing: two "S000" would push two code
    // screens, and the success would close only two of three.
    void repeatedTapSendsOnce()
    {
        B2BFixture f;
        test::answerB2B(f.service, {u"S000"_s});
        auto screen = f.filledEmailScreen();

        // Returns while the request is still under way. busy() has to be true by then, as it is
        // what keeps the second call out.
        screen->onConfirm();
        QVERIFY(screen->busy());
        QVERIFY(!screen->canSend());
        screen->onConfirm();
        QTRY_COMPARE_WITH_TIMEOUT(f.stack.size(), 3, 10000);
        QVERIFY(!screen->busy());
        QCOMPARE(f.sent().size(), 1);

        B2BCertificationScreenState code(f.container);
        // Sets the check's answer for the second half. No dialog answer is scripted, and the
        // success still has to close both screens: three entries become one.
        test::answerB2B(f.service, {}, {u"S000"_s});
        code.setCode(kCode);
        code.onConfirm();
        code.onConfirm();
        QTRY_COMPARE_WITH_TIMEOUT(f.stack, QStringList{u"/main_webview"_s}, 10000);
        QCOMPARE(f.checked().size(), 1);
    }

    // The member leaves a screen while its request runs (a rail tab, a redirect): the screen's
    // state goes with it. Whatever the service answers then changes nothing: no push, no pop, no
    // toast, no dialog, and a failure is still logged without what was typed.
    void leavingAScreenWhileItsRequestRuns_data()
    {
        // The status also tells which rows fail: those other than 200 carry an array body and must
        // leave an "error: " line.
        QTest::addColumn<bool>("codeScreen");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("e-mail screen, S000") << false << 200 << QByteArray(R"({"result_code":"S000"})");
        QTest::newRow("e-mail screen, E003") << false << 200 << QByteArray(R"({"result_code":"E003"})");
        QTest::newRow("e-mail screen, failure") << false << 400 << QByteArray("[1]");
        QTest::newRow("code screen, S000") << true << 200 << QByteArray(R"({"result_code":"S000"})");
        QTest::newRow("code screen, E007") << true << 200 << QByteArray(R"({"result_code":"E007"})");
        QTest::newRow("code screen, E008") << true << 200 << QByteArray(R"({"result_code":"E008"})");
        QTest::newRow("code screen, failure") << true << 400 << QByteArray("[2]");
    }

    void leavingAScreenWhileItsRequestRuns()
    {
        QFETCH(bool, codeScreen);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        B2BFixture f;
        // The code-screen rows start from four entries and the e-mail rows from three, always with
        // the shelf on top. A stray pop or push would change the list compared at the end.
        if (codeScreen)
            f.stack.append(routes::b2bCertification);
        // The stack the member moved to: the success must not pop it.
        f.stack.append(u"/my_shelf/all"_s);
        const QStringList stackBefore = f.stack;
        // Scripted as confirmed on purpose: if the "E007" or "E008" dialog did open after the
        // member left, this answer would trigger a resend and show up in the count of sends.
        f.dialogs.textAnswers.push_back(design::ModalResult::confirmed);
        HeldReplies held(f.service);
        test::ConsoleCapture console;

        std::unique_ptr<QObject> screen;
        // Starts confirm() and hands the screen to the outer pointer, so that the test can destroy
        // it while the task is suspended. Moving the unique_ptr leaves the object at its address,
        // so the running coroutine still refers to the right one until the reset. The lambda is no
        // coroutine itself; it just returns the task.
        QCoro::Task<void> confirming = [&] {
            if (!codeScreen) {
                std::unique_ptr<B2BEmailScreenState> email = f.filledEmailScreen();
                QCoro::Task<void> task = email->confirm();
                screen = std::move(email);
                return task;
            }
            auto code = std::make_unique<B2BCertificationScreenState>(f.container);
            code->setCode(kCode);
            QCoro::Task<void> task = code->confirm();
            screen = std::move(code);
            return task;
        }();
        // Waits until the service has the request. As the reply is held, the reset on the next
        // line is sure to fall in the middle of the call.
        QTRY_COMPARE_WITH_TIMEOUT((codeScreen ? f.checked() : f.sent()).size(), 1, 10000);
        screen.reset();
        held.answer(FakeReply::rawJson(body, status));
        // The coroutine resumes with its screen already destroyed and has to finish without
        // touching it or throwing.
        test::awaitTask(std::move(confirming));

        QCOMPARE(f.stack, stackBefore);
        QCOMPARE(f.dialogs.textModals.size(), 0);
        QCOMPARE(f.toast(), QString());
        // Only the request of the screen: no resend either.
        QCOMPARE(f.sent().size(), codeScreen ? 0 : 1);
        const QString everything = console.lines().join(u'\n');
        // Leaving the screen must not swallow a failure, while the result codes in 200 replies,
        // "E003" or "E007" for example, are not logged as errors.
        QCOMPARE(everything.contains(u"error: "_s), status != 200);
        QVERIFY2(!everything.contains(kId), qPrintable(everything));
        QVERIFY2(!everything.contains(kCode), qPrintable(everything));
    }

    void termsPage()
    {
        B2BFixture f;
        B2BEmailScreenState screen(f.container);
        // The company name comes from the chosen domain: "@seorin-group.com" becomes
        // "seorin-group", without the "@" and the ".com".
        screen.setSelectedDomain(u"@seorin-group.com"_s);
        screen.openTerms();
        QCOMPARE(f.launcher.opened.size(), 1);
        const QUrl url = f.launcher.opened.first();
        QCOMPARE(url.path(), u"/v3/terms/privacy"_s);
        QCOMPARE(url.query(), u"type=b2b&company_name=seorin-group"_s);
        QCOMPARE(url.scheme(), u"https"_s);
    }

    void codeScreenCheck_data()
    {
        // stackAfter is 1 when both screens closed and 3 when nothing moved. After "S000" they
        // close however the dialog ends; after "E007" and "E008" just the confirm button resends,
        // and a cancel or a barrier tap does not.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("answer"); // the dialog's answer
        QTest::addColumn<QString>("dialogTitle");
        QTest::addColumn<int>("resends");
        QTest::addColumn<int>("stackAfter");
        const int confirmed = int(design::ModalResult::confirmed);
        const int cancelled = int(design::ModalResult::cancelled);
        const int dismissed = int(design::ModalResult::dismissed);
        QTest::newRow("S000, closed by its button") << u"S000"_s << confirmed << u"인증 완료"_s << 0 << 1;
        QTest::newRow("S000, closed by a barrier tap") << u"S000"_s << dismissed << u"인증 완료"_s << 0 << 1;
        QTest::newRow("E007, resend") << u"E007"_s << confirmed << u"인증 실패"_s << 1 << 3;
        QTest::newRow("E007, closed") << u"E007"_s << cancelled << u"인증 실패"_s << 0 << 3;
        QTest::newRow("E008, resend") << u"E008"_s << confirmed << u"인증 시간 만료"_s << 1 << 3;
        QTest::newRow("E008, barrier") << u"E008"_s << dismissed << u"인증 시간 만료"_s << 0 << 3;
        QTest::newRow("unknown code") << u"E999"_s << confirmed << QString() << 0 << 3;
    }

    void codeScreenCheck()
    {
        QFETCH(QString, code);
        QFETCH(int, answer);
        QFETCH(QString, dialogTitle);
        QFETCH(int, resends);
        QFETCH(int, stackAfter);
        B2BFixture f;
        f.stack.append(routes::b2bCertification);
        test::answerB2B(f.service, {u"S000"_s}, {code});
        // In the "E999" row this answer goes unused, since an unknown code opens no dialog.
        f.dialogs.textAnswers.push_back(design::ModalResult(answer));
        B2BCertificationScreenState screen(f.container);
        // Moves the countdown off its start: 30:00 less 1:05 is 28:55. A resend that restarted it
        // would show in the last check.
        f.clock.advance(65s);
        screen.tick();
        screen.setCode(kCode);

        test::awaitTask(screen.confirm());

        QCOMPARE(f.dialogs.textModals.size(), dialogTitle.isEmpty() ? 0 : 1);
        if (!dialogTitle.isEmpty()) {
            QCOMPARE(f.dialogs.textModals.first().title, dialogTitle);
            if (code != u"S000"_s) {
                QCOMPARE(f.dialogs.textModals.first().type, design::ModalType::primaryTwoButton);
                QCOMPARE(f.dialogs.textModals.first().confirmButtonTitle.value_or(QString()), u"인증번호 재발송"_s);
            }
        }
        // The resend is polled for, so the test does not depend on confirm() having waited for it.
        QTRY_COMPARE_WITH_TIMEOUT(f.sent().size(), resends, 10000);
        QCOMPARE(f.stack.size(), stackAfter);
        // The dialog's resend leaves the field and the countdown alone.
        QCOMPARE(screen.code(), kCode);
        QCOMPARE(screen.remainingText(), u"28:55"_s);
    }

    void countdown()
    {
        B2BFixture f;
        B2BCertificationScreenState screen(f.container);
        QCOMPARE(screen.remainingText(), u"30:00"_s);
        QVERIFY(screen.counting());
        // Takes the time since the start, not a step: at(1200s) after at(1s) advances by 1199.
        // This relies on a clock that starts at zero and on calls with growing times. The text
        // changes on tick(), not by the clock alone.
        const auto at = [&](std::chrono::seconds since) {
            f.clock.advance(since - std::chrono::duration_cast<std::chrono::seconds>(f.clock.now()));
            screen.tick();
            return screen.remainingText();
        };
        QCOMPARE(at(1s), u"29:59"_s);
        QCOMPARE(at(1200s), u"10:00"_s);
        // 1800 - 1255 = 545 seconds, so 9:05: the minutes are not padded, the seconds are.
        QCOMPARE(at(1255s), u"9:05"_s);
        QCOMPARE(at(1800s), u"0:00"_s);
        QVERIFY(!screen.counting());
        // Past the end the text stays at zero and does not turn negative.
        QCOMPARE(at(2000s), u"0:00"_s);
        screen.setCode(kCode);
        // An expired countdown does not block confirming. Expiry is reported by the service
        // instead, as "E008".
        QVERIFY(screen.canConfirm());

        // "재발송": the field emptied, a fresh countdown from its first tick.
        test::answerB2B(f.service, {u"E006"_s});
        // The spy is connected before resend(), since the signal is checked right after the call
        // with no return to the event loop.
        QSignalSpy focus(&screen, &B2BCertificationScreenState::focusCodeField);
        screen.resend();
        QCOMPARE(screen.code(), QString());
        QCOMPARE(focus.size(), 1);
        QCOMPARE(screen.remainingText(), u"0:00"_s);
        // The new countdown runs from the moment of the resend, so one second later it reads
        // 29:59.
        f.clock.advance(1s);
        screen.tick();
        QCOMPARE(screen.remainingText(), u"29:59"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.sent().size(), 1, 10000);
        // "E006" makes the check meaningful: on the e-mail screen the same code does raise a
        // toast.
        QCOMPARE(f.toast(), QString()); // its result is never shown
    }

    void codeField()
    {
        B2BFixture f;
        B2BCertificationScreenState screen(f.container);
        // Six characters are needed to confirm. A longer input is cut to its first six by the
        // setter, so "1234567" is stored as "123456".
        screen.setCode(u"12345"_s);
        QVERIFY(!screen.canConfirm());
        screen.setCode(u"123456"_s);
        QVERIFY(screen.canConfirm());
        screen.setCode(u"1234567"_s);
        QCOMPARE(screen.code(), u"123456"_s);
    }

    // Neither the address nor the code reaches a log line, the failure line included.
    void secretsStayOutOfTheLog()
    {
        B2BFixture f;
        // Error replies that are no JSON object: both screens end in their failure line.
        f.service.on(FakeHost::apis, "POST", QLatin1String(test::kB2BSendPath), FakeReply::rawJson("[1]", 400));
        f.service.on(FakeHost::apis, "POST", QLatin1String(test::kB2BCheckPath), FakeReply::rawJson("[2]", 400));
        // Capturing starts before the screens are built, so lines from their setup and typing are
        // covered too.
        test::ConsoleCapture console;
        auto screen = f.filledEmailScreen();
        // The notifier throws on such a reply, so confirm() has to catch it: were it to escape,
        // the await would throw here.
        test::awaitTask(screen->confirm());
        B2BCertificationScreenState code(f.container);
        code.setCode(kCode);
        test::awaitTask(code.confirm());

        const QString everything = console.lines().join(u'\n');
        // Guards the two checks below, which an empty capture would pass as well.
        QVERIFY(everything.contains(u"error: "_s));
        QVERIFY2(!everything.contains(kId), qPrintable(everything));
        QVERIFY2(!everything.contains(kCode), qPrintable(everything));
    }

    // A failure whose text holds what the member typed is written without it.
    void failureTextLosesSecrets()
    {
        // Repeats kId, kDomain and kCode as literals inside JSON text. Keep them in step with the
        // constants, or the checks below would look for strings that were never there.
        const QString text
            = u"request {\"email\":\"secret.member@hanbit-partners.co.kr\",\"auth_code\":\"493817\"} failed"_s;
        // The bare id is passed besides the full address that contains it, so an id standing alone
        // is covered too. The word "failed" has to survive, so that the line still tells what
        // happened.
        const QString safe = withoutSecrets(text, {kId + kDomain, kId, kCode});
        QVERIFY(!safe.contains(kId));
        QVERIFY(!safe.contains(kCode));
        QVERIFY(safe.contains(u"failed"_s));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the .moc include has to follow it; without that
// the program does not link.
QTEST_MAIN(TestB2BCertification)
#include "tst_b2b_certification.moc"
