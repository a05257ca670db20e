// The links other than the login, as they arrive and as the launch link: which book flow starts
// with which id, what reaches the main web view, the connect record and the stored tracking id,
// and the selected rail tab. Outside values are checked before use: ids that would name files,
// tracking ids that become header values, and pages that are not the web host's.

#include "platform/link_source.h"
#include "service/enums/gnb_tab.h"
#include "service/http/flavor_config.h"
#include "service/http/service_hosts.h"
#include "service/neighbours/user_act_connect.h"
#include "shell/links/deep_link_open_flows.h"
#include "shell/links/deep_link_util.h"
#include "shell/links/link_source_provider.h"
#include "shell/router/app_router.h"
#include "shell/router/routes.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "storage/app_database.h"
#include "storage/pref_helper.h"
#include "support/await_task.h"
#include "support/session_fakes.h"
#include "support/test_env.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

const QString kWebHost = u"https://web.tindral.test"_s;
// Stands for an absent id in two places, the recorded connect call and the stored id read back, so
// one text comparison covers both present and absent values.
const QString kNone = u"<none>"_s;
// Both prefixes are searched for inside the captured console lines, so they must match the logged
// text exactly, up to and including the space after the colon.
const QString kOpenError = u"Open Method error - URI: "_s;
const QString kWebviewError = u"Webview URI processing error: "_s;
// The client's link schemes: every environment takes each of them.
const QStringList kSchemes{u"tindralpcviewer"_s, u"devtindralpcviewer"_s, u"stgtindralpcviewer"_s};

// The table loops pair these three with the three schemes, nine combinations in all.
QStringList environments() { return {envnames::production, envnames::stage, envnames::development}; }

// Each override writes its own name and argument into the shared call list and reports success, so
// a row can tell which flow was chosen and with which id.
class RecordingOpenFlows final
    : public links::DeepLinkOpenFlows
    , public test::RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<bool> openBookBySeq(QString bookId) override { return answer(u"flows.openBookBySeq"_s, bookId); }
    QCoro::Task<bool> openEpisode(QString episodeUuid) override { return answer(u"flows.openEpisode"_s, episodeUuid); }
    QCoro::Task<bool> downloadAllEpisodes(QString bookId) override
    {
        return answer(u"flows.downloadAllEpisodes"_s, bookId);
    }

private:
    // The strings are taken by value because a coroutine keeps copies of its parameters in its
    // frame, where they outlive the caller's arguments if the task is suspended.
    QCoro::Task<bool> answer(QString name, QString argument)
    {
        // The task is held in a named local so that it stays alive for the whole of the wait
        // below.
        QCoro::Task<void> recording = record(name, argument);
        co_await recording;
        co_return true;
    }
};

class RecordingConnect final
    : public UserActConnect
    , public test::RecordingCalls
{
public:
    using RecordingCalls::RecordingCalls;
    QCoro::Task<void> userActConnect(QString trackingId, std::optional<QString> previousId) override
    {
        return record(u"connect"_s, trackingId + u' ' + previousId.value_or(kNone));
    }
};

// The link handling with the real preference store and recording stand-ins for the flows, the
// main web view and the connect record, all writing into one list of calls.
struct TableFixture
{
    // With withConnect false the recorder still exists as a member but is not registered, so the
    // link handling finds no connect record in the container.
    explicit TableFixture(const QString &environment = envnames::production, bool withConnect = true)
    {
        // The container takes over the unique_ptr; prefs is only a pointer to the object for the
        // tests to read and write through.
        prefs = &container.put(std::make_unique<storage::PrefHelper>());
        // Both files lie in this fixture's own temporary directory, so an id stored by one row
        // cannot reach the next.
        prefs->init(std::make_unique<storage::AppDatabase>(dir.filePath(u"db.sqlite"_s)),
                    std::make_unique<platform::SettingsKeyValueStore>(dir.filePath(u"store.ini"_s)));
        container.read<FlavorConfig>().configure(environment, {{hostkeys::webHost, kWebHost}});
        // These registrations pass references to members of the fixture, which have to outlive the
        // container's use of them.
        container.registerRef<MainWebviewController>(webview);
        container.registerRef<links::DeepLinkOpenFlows>(flows);
        if (withConnect)
            container.registerRef<UserActConnect>(connectRecord);
    }

    links::DeepLinkUtil &links() { return container.read<links::DeepLinkUtil>(); }
    // Reads the real preference store rather than the call list, so it shows what was kept, not
    // merely what was announced.
    [[nodiscard]] QString storedUserActId() const { return prefs->getUserActId().value_or(kNone); }
    // Rows for a signed-out user never call this and rely on the initial value of LoginState.
    void signIn() { container.read<LoginState>().setValue(true); }

    // The member order matters. The call list is built before the three recorders that are handed
    // it, and the container is destroyed before those recorders and before the directory that
    // holds the files its preference store uses.
    test::TempAppDir dir;
    QStringList calls;
    test::RecordingWebview webview{calls, kWebHost};
    RecordingOpenFlows flows{calls};
    RecordingConnect connectRecord{calls};
    Container container;
    storage::PrefHelper *prefs = nullptr;
};

// The started work runs until its first wait at once; let anything queued after it run too.
void settle()
{
    // Several passes, so that work which one pass queues for later also gets a turn before the
    // results are compared.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row with a fixture of its own.
class TestDeepLinkTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void incomingLink_data()
    {
        // Every row below must stream eight values in the order of these columns and with exactly
        // these types, since QFETCH looks them up by name and type.
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("storedMa"); // empty: none stored
        QTest::addColumn<QString>("link");
        // Compared as a whole and in order, so a surplus call or a connect that comes after the
        // flow fails the row.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("userActId"); // stored afterwards
        QTest::addColumn<bool>("shelf"); // the shelf tab selected
        QTest::addColumn<QString>("errorLine"); // the start of an error line, or empty

        const QString prod = envnames::production;
        const QString s = u"tindralpcviewer://"_s;

        QTest::newRow("open while signed out")
            << prod << false << u""_s << s + u"open/123"_s << QStringList{} << kNone << false << QString();
        QTest::newRow("open a book") << prod << true << u""_s << s + u"open/123"_s
                                     << QStringList{u"flows.openBookBySeq 123"_s} << kNone << false << QString();
        QTest::newRow("every episode") << prod << true << u""_s << s + u"open/123?is_episode=true"_s
                                       << QStringList{u"flows.downloadAllEpisodes 123"_s} << kNone << false
                                       << QString();
        // The episode id wins over the book id in the path: abc is passed on and 123 reaches no
        // flow.
        QTest::newRow("an episode: the book id unused")
            << prod << true << u""_s << s + u"open/123?episode_uuid=abc"_s << QStringList{u"flows.openEpisode abc"_s}
            << kNone << false << QString();
        // Only the text true is shown to ask for the whole book; with false the choice moves on to
        // episode_uuid.
        QTest::newRow("is_episode other than true")
            << prod << true << u""_s << s + u"open/123?is_episode=false&episode_uuid=abc"_s
            << QStringList{u"flows.openEpisode abc"_s} << kNone << false << QString();
        QTest::newRow("ma equal to the stored one: no record")
            << prod << true << u"M1"_s << s + u"open/123?ma=M1"_s << QStringList{u"flows.openBookBySeq 123"_s}
            << u"M1"_s << false << QString();
        // The connect call carries M1 as the previous id, so the old value has to be read before
        // M2 overwrites it. The record also comes before the book flow.
        QTest::newRow("ma new: one record, then stored")
            << prod << true << u"M1"_s << s + u"open/123?ma=M2"_s
            << QStringList{u"connect M2 M1"_s, u"flows.openBookBySeq 123"_s} << u"M2"_s << false << QString();
        QTest::newRow("ma with nothing stored")
            << prod << true << u""_s << s + u"open/123?ma=M2"_s
            << QStringList{u"connect M2 <none>"_s, u"flows.openBookBySeq 123"_s} << u"M2"_s << false << QString();
        // %0D%0A decodes to a line break, which would start a second line in a header. The id is
        // dropped whole, M1 stays, and the book still opens because a bad ma does not stop the
        // link.
        QTest::newRow("ma with CR/LF: no record, nothing stored")
            << prod << true << u"M1"_s << s + u"open/123?ma=M2%0D%0AX-Injected:%201"_s
            << QStringList{u"flows.openBookBySeq 123"_s} << u"M1"_s << false << QString();
        // The three escaped bytes are the UTF-8 form of one character, U+D55C, so the link itself
        // is well formed and it is the decoded id that is refused.
        QTest::newRow("ma not ASCII") << prod << true << u"M1"_s << s + u"open/123?ma=%ED%95%9C"_s
                                      << QStringList{u"flows.openBookBySeq 123"_s} << u"M1"_s << false << QString();
        QTest::newRow("open/..") << prod << true << u""_s << s + u"open/.."_s << QStringList{} << kNone << false
                                 << kOpenError;
        // %2E%2E is another spelling of two dots, so the plain and the escaped form must both be
        // refused. The is_episode flag shows that the download flow is held back as well.
        QTest::newRow("open/ encoded ..") << prod << true << u""_s << s + u"open/%2E%2E?is_episode=true"_s
                                          << QStringList{} << kNone << false << kOpenError;
        // The escaped slash does not split the path into two ids; a%2Fb is judged as one id that
        // contains a slash and is refused.
        QTest::newRow("open/ encoded slash")
            << prod << true << u""_s << s + u"open/a%2Fb"_s << QStringList{} << kNone << false << kOpenError;
        QTest::newRow("open/ backslash") << prod << true << u""_s << s + u"open/a%5Cb"_s << QStringList{} << kNone
                                         << false << kOpenError;
        // A bad episode id ends the link with an error. It does not fall back to opening book 123,
        // although that id is valid.
        QTest::newRow("episode uuid with a path") << prod << true << u""_s << s + u"open/123?episode_uuid=..%2Fx"_s
                                                  << QStringList{} << kNone << false << kOpenError;
        QTest::newRow("open without a book id")
            << prod << true << u""_s << s + u"open"_s << QStringList{} << kNone << false << kOpenError;
        QTest::newRow("reload") << prod << true << u""_s << s + u"reload"_s << QStringList{u"webview.reload"_s} << kNone
                                << false << QString();
        QTest::newRow("reload while signed out")
            << prod << false << u""_s << s + u"reload"_s << QStringList{} << kNone << false << QString();
        // This message differs from the one for a refused page: here there is nothing after the
        // slash to judge.
        QTest::newRow("webview with no target") << prod << true << u""_s << s + u"webview/"_s << QStringList{} << kNone
                                                << false << u"Invalid webview path: too short"_s;
        // The target is a page the signed-in rows accept, so the missing login alone is what stops
        // it.
        QTest::newRow("webview while signed out")
            << prod << false << u""_s << s + u"webview/https%3A%2F%2Fweb.tindral.test%2Fv3%2Fevent"_s << QStringList{}
            << kNone << false << u"Webview access denied: not logged in"_s;
        // The escaped target is decoded once before it is opened. The plus sign stays a plus and
        // does not become a space, both in the page address and in the stored id M9+x, and M1 is
        // replaced without a connect call.
        QTest::newRow("webview: the decoded target, its ma stored without a record")
            << prod << true << u"M1"_s << s + u"webview/https%3A%2F%2Fweb.tindral.test%2Fv3%2Fevent%3Fma%3DM9+x"_s
            << QStringList{u"webview.openPage https://web.tindral.test/v3/event?ma=M9+x"_s} << u"M9+x"_s << false
            << QString();
        // This row and the next open the same page and differ only in how the link is written; the
        // tab follows the written form, not the decoded one.
        QTest::newRow("webview: shelf address as written selects the shelf")
            << prod << true << u""_s << s + u"webview/https://web.tindral.test/v4/library"_s
            << QStringList{u"webview.openPage https://web.tindral.test/v4/library"_s} << kNone << true << QString();
        QTest::newRow("webview: shelf address encoded keeps the tab")
            << prod << true << u""_s << s + u"webview/https%3A%2F%2Fweb.tindral.test%2Fv4%2Flibrary"_s
            << QStringList{u"webview.openPage https://web.tindral.test/v4/library"_s} << kNone << false << QString();
        // The path and the ma would both count on the right host. Here neither takes effect: no
        // page opens, the tab stays, and M1 is kept.
        QTest::newRow("webview: another host")
            << prod << true << u"M1"_s << s + u"webview/https%3A%2F%2Fevil.test%2Fv4%2Flibrary%3Fma%3DM9"_s
            << QStringList{} << u"M1"_s << false << kWebviewError;
        // The decoded address begins with the complete text of kWebHost, so a plain prefix
        // comparison would let it through; the host has to be compared as a whole.
        QTest::newRow("webview: a host that only starts like it")
            << prod << true << u""_s << s + u"webview/https%3A%2F%2Fweb.tindral.test.evil.test%2F"_s << QStringList{}
            << kNone << false << kWebviewError;
        // %40 decodes to @, which turns the familiar name into user info and makes evil.test the
        // real host.
        QTest::newRow("webview: user info before another host")
            << prod << true << u""_s << s + u"webview/https%3A%2F%2Fweb.tindral.test%40evil.test%2F"_s << QStringList{}
            << kNone << false << kWebviewError;
        // The host name is right, but kWebHost names no port and so means the https default, which
        // 8443 is not.
        QTest::newRow("webview: another port")
            << prod << true << u""_s << s + u"webview/https%3A%2F%2Fweb.tindral.test%3A8443%2F"_s << QStringList{}
            << kNone << false << kWebviewError;
        // Same host, but the scheme is part of the comparison too.
        QTest::newRow("webview: plain http")
            << prod << true << u""_s << s + u"webview/http%3A%2F%2Fweb.tindral.test%2F"_s << QStringList{} << kNone
            << false << kWebviewError;
        QTest::newRow("webview: a script") << prod << true << u""_s << s + u"webview/javascript%3Aalert(1)"_s
                                           << QStringList{} << kNone << false << kWebviewError;
        // Each of the three schemes, in each environment, is handled as the production one.
        for (const QString &environment : environments()) {
            for (const QString &scheme : kSchemes) {
                // The tag names both halves of the pair, so a failing row tells which scheme broke
                // in which environment.
                const QString at = scheme + u" in "_s + environment;
                const QString link = scheme + u"://"_s;
                QTest::newRow(qPrintable(at + u": open"_s))
                    << environment << true << u""_s << link + u"open/123?ma=M2"_s
                    << QStringList{u"connect M2 <none>"_s, u"flows.openBookBySeq 123"_s} << u"M2"_s << false
                    << QString();
                QTest::newRow(qPrintable(at + u": reload"_s))
                    << environment << true << u""_s << link + u"reload"_s << QStringList{u"webview.reload"_s} << kNone
                    << false << QString();
                QTest::newRow(qPrintable(at + u": webview"_s))
                    << environment << true << u""_s << link + u"webview/https%3A%2F%2Fweb.tindral.test%2Fv4%2Flibrary"_s
                    << QStringList{u"webview.openPage https://web.tindral.test/v4/library"_s} << kNone << false
                    << QString();
            }
        }
        // An unknown word after the scheme is ignored even though a path follows it.
        QTest::newRow("another authority")
            << prod << true << u""_s << s + u"settings/1"_s << QStringList{} << kNone << false << QString();
        // The rest of the link reads like a valid open link, so this row fails if the scheme is
        // not checked.
        QTest::newRow("another scheme") << prod << true << u""_s << u"https://open/123"_s << QStringList{} << kNone
                                        << false << QString();
    }

    void incomingLink()
    {
        QFETCH(QString, environment);
        QFETCH(bool, signedIn);
        QFETCH(QString, storedMa);
        QFETCH(QString, link);
        QFETCH(QStringList, calls);
        QFETCH(QString, userActId);
        QFETCH(bool, shelf);
        QFETCH(QString, errorLine);

        TableFixture f(environment);
        if (signedIn)
            f.signIn();
        // The earlier id must be stored before the link is handled, as it decides whether a
        // connect call is made. An empty column leaves the store untouched.
        if (!storedMa.isEmpty())
            f.prefs->setUserActId(storedMa);
        // Started after the set-up and directly before the link is handled, and kept alive until
        // its lines have been read.
        test::ConsoleCapture console;

        test::awaitTask(f.links().handleLink(link));
        // Awaiting the handler does not by itself show that the work it started has finished, so
        // queued events are run before comparing.
        settle();

        QCOMPARE(f.calls, calls);
        QCOMPARE(f.storedUserActId(), userActId);
        // Only the shelf tab is told apart; any other selected tab counts as false.
        QCOMPARE(f.container.read<MainRailState>().tab() == GnbTab::shelf, shelf);
        const bool errorWritten = std::any_of(console.lines().cbegin(), console.lines().cend(), [&](const QString &l) {
            // With an empty errorLine this is false for each line and so is the expected value
            // below, so such a row makes no statement about the console.
            return !errorLine.isEmpty() && l.contains(errorLine);
        });
        QCOMPARE(errorWritten, !errorLine.isEmpty());
    }

    // Without a connect record registered the new value is stored all the same.
    void userActIdStoredWithoutConnectRecord()
    {
        // The stored M1 differs from M2, so with a connect record registered this link would give
        // "connect M2 M1" first, as in the table above.
        TableFixture f(envnames::production, false);
        f.signIn();
        f.prefs->setUserActId(u"M1"_s);

        test::awaitTask(f.links().handleLink(u"tindralpcviewer://open/123?ma=M2"_s));
        settle();

        QCOMPARE(f.calls, QStringList{u"flows.openBookBySeq 123"_s});
        QCOMPARE(f.storedUserActId(), u"M2"_s);
    }

    void storeUserActIdFromUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored");
        // The test stores M1 beforehand, so M1 in the second column means that the address changed
        // nothing.
        QTest::newRow("ma present") << u"https://web.tindral.test/v3/a?ma=M5"_s << u"M5"_s;
        // The value is decoded before it is stored, and an ordinary space is accepted, unlike the
        // control characters in the last two rows.
        QTest::newRow("ma encoded") << u"https://web.tindral.test/v3/a?x=1&ma=M%205"_s << u"M 5"_s;
        QTest::newRow("no ma") << u"https://web.tindral.test/v3/a?x=1"_s << u"M1"_s;
        QTest::newRow("ma with LF") << u"https://web.tindral.test/v3/a?ma=M5%0AX"_s << u"M1"_s;
        // %09 is a tab at the very end. The id is refused rather than trimmed to M5.
        QTest::newRow("ma with a control") << u"https://web.tindral.test/v3/a?ma=M5%09"_s << u"M1"_s;
    }

    void storeUserActIdFromUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, stored);
        TableFixture f;
        f.prefs->setUserActId(u"M1"_s);

        // This call returns no task to wait for, so the stored id can be compared straight away.
        f.links().storeUserActIdFromUrl(address);

        QCOMPARE(f.storedUserActId(), stored);
        // Taking the id from a page address stores it but makes no connect call, even though a
        // connect record is registered here.
        QVERIFY(f.calls.isEmpty());
    }

    void launchLink_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("link"); // empty: launched without one
        QTest::addColumn<QStringList>("calls");
        // The address the web view holds afterwards. It stays at kWebHost, the value given to the
        // recorder, unless a page was accepted.
        QTest::addColumn<QString>("webUri");
        QTest::addColumn<QString>("userActId");
        QTest::addColumn<bool>("shelf");
        // Only whether one of the two error prefixes was written, not which one.
        QTest::addColumn<bool>("errorLine");

        const QString prod = envnames::production;
        const QString s = u"tindralpcviewer://"_s;
        QTest::newRow("no launch link") << prod << true << QString() << QStringList{} << kWebHost << kNone << false
                                        << false;
        QTest::newRow("open, with a new ma") << prod << true << s + u"open/123?ma=M2"_s
                                             << QStringList{u"connect M2 <none>"_s, u"flows.openBookBySeq 123"_s}
                                             << kWebHost << u"M2"_s << false << false;
        // The id is recorded and stored without a login; only the book flow is held back by it.
        QTest::newRow("open while signed out: the ma still counts")
            << prod << false << s + u"open/123?ma=M2"_s << QStringList{u"connect M2 <none>"_s} << kWebHost << u"M2"_s
            << false << false;
        // The id is recorded and stored even though the book id is refused, so a bad path does not
        // undo the ma of a launch link.
        QTest::newRow("open/..: nothing starts")
            << prod << true << s + u"open/..?ma=M2"_s << QStringList{u"connect M2 <none>"_s} << kWebHost << u"M2"_s
            << false << true;
        // %20 stays escaped in the opened address, whereas an incoming link has its target decoded
        // first.
        QTest::newRow("webview: the target as written")
            << prod << true << s + u"webview/https://web.tindral.test/v3/event/a%20b"_s
            << QStringList{u"webview.openPage https://web.tindral.test/v3/event/a%20b"_s}
            << u"https://web.tindral.test/v3/event/a%20b"_s << kNone << false << false;
        QTest::newRow("webview: shelf") << prod << true << s + u"webview/https://web.tindral.test/v4/library"_s
                                        << QStringList{u"webview.openPage https://web.tindral.test/v4/library"_s}
                                        << u"https://web.tindral.test/v4/library"_s << kNone << true << false;
        // A launch link with nothing to show leaves the web view at its start address and writes
        // neither of the two errors.
        QTest::newRow("webview: empty path")
            << prod << true << s + u"webview"_s << QStringList{} << kWebHost << kNone << false << false;
        QTest::newRow("webview while signed out") << prod << false << s + u"webview/https://web.tindral.test/v3/event"_s
                                                  << QStringList{} << kWebHost << kNone << false << false;
        QTest::newRow("webview: another host") << prod << true << s + u"webview/https://evil.test/v4/library"_s
                                               << QStringList{} << kWebHost << kNone << false << true;
        QTest::newRow("webview: a script") << prod << true << s + u"webview/javascript:alert(1)"_s << QStringList{}
                                           << kWebHost << kNone << false << true;
        // The launch path does not decode the target, so this text is no address on the web host.
        // The same link is accepted when it arrives as an incoming one.
        QTest::newRow("webview: written encoded is not a page")
            << prod << true << s + u"webview/https%3A%2F%2Fweb.tindral.test%2Fv3%2Fevent"_s << QStringList{} << kWebHost
            << kNone << false << true;
        // An incoming reload reaches the web view, but at launch the same link makes no call.
        QTest::newRow("reload is not handled")
            << prod << true << s + u"reload"_s << QStringList{} << kWebHost << kNone << false << false;
        // Two links for each of the nine combinations, 18 rows, using the unescaped target that a
        // launch link needs.
        for (const QString &environment : environments()) {
            for (const QString &scheme : kSchemes) {
                const QString at = scheme + u" in "_s + environment;
                const QString link = scheme + u"://"_s;
                QTest::newRow(qPrintable(at + u": open"_s))
                    << environment << true << link + u"open/9?ma=M2"_s
                    << QStringList{u"connect M2 <none>"_s, u"flows.openBookBySeq 9"_s} << kWebHost << u"M2"_s << false
                    << false;
                QTest::newRow(qPrintable(at + u": webview"_s))
                    << environment << true << link + u"webview/https://web.tindral.test/v3/event"_s
                    << QStringList{u"webview.openPage https://web.tindral.test/v3/event"_s}
                    << u"https://web.tindral.test/v3/event"_s << kNone << false << false;
            }
        }
        // The scheme is close to the accepted ones but not among them, so even the ma is left
        // alone: no connect call and nothing stored.
        QTest::newRow("another scheme") << prod << true << u"tindral://open/9?ma=M2"_s << QStringList{} << kWebHost
                                        << kNone << false << false;
    }

    void launchLink()
    {
        QFETCH(QString, environment);
        QFETCH(bool, signedIn);
        QFETCH(QString, link);
        QFETCH(QStringList, calls);
        QFETCH(QString, webUri);
        QFETCH(QString, userActId);
        QFETCH(bool, shelf);
        QFETCH(bool, errorLine);

        TableFixture f(environment);
        if (signedIn)
            f.signIn();
        // The source has to hold the link before handleInitialLink runs. An empty column becomes
        // an absent link, not an empty one.
        f.container.read<platform::LinkSource>().setLaunchLink(link.isEmpty() ? std::nullopt
                                                                              : std::optional<QString>(link));
        test::ConsoleCapture console;

        test::awaitTask(f.links().handleInitialLink());
        settle();

        QCOMPARE(f.calls, calls);
        // Checked beside the call list because the address must also stay unchanged in rows where
        // no page is opened.
        QCOMPARE(f.webview.webUri(), webUri);
        QCOMPARE(f.storedUserActId(), userActId);
        QCOMPARE(f.container.read<MainRailState>().tab() == GnbTab::shelf, shelf);
        const bool errorWritten = console.contains(kWebviewError) || console.contains(kOpenError);
        QCOMPARE(errorWritten, errorLine);
    }

    // The launch link is looked at once per run, however often the rail screen appears.
    void launchLinkOnce()
    {
        TableFixture f;
        f.signIn();
        f.container.read<platform::LinkSource>().setLaunchLink(u"tindralpcviewer://open/123"_s);
        settle();
        // Holding a launch link starts nothing by itself; the flow begins only once the check
        // below is made.
        QVERIFY(f.calls.isEmpty());

        f.links().checkInitialLink();
        // checkInitialLink is not awaited here, so the list is polled for up to ten seconds until
        // the call appears.
        QTRY_COMPARE_WITH_TIMEOUT(f.calls, QStringList{u"flows.openBookBySeq 123"_s}, 10000);
        f.links().checkInitialLink();
        settle();
        // The link is still set in the source, yet the second check adds no call: a repeat would
        // show as a second entry in the list.
        QCOMPARE(f.calls, QStringList{u"flows.openBookBySeq 123"_s});
    }
};

QTEST_MAIN(TestDeepLinkTable)
#include "tst_deep_link_table.moc"
