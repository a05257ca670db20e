// The main web view for real: an offscreen view against the fake web host's pages, its load
// tries on a manual clock, its cookies as the fake receives them, its script channel as the
// pages use it.

#include "web_view_fixture.h"

#include "service/neighbours/main_web_view_controller.h"
#include "service/neighbours/neighbour_services.h"
#include "shell/state/main_rail_state.h"
#include "ui/ui_registration.h"
#include "ui/web_view/web_url_rules.h"
#include "ui/web_view/web_view_settings.h"
#include "ui/web_view/web_view_states.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QQuickItem>
#include <QTcpServer>
#include <QWebEngineCookieStore>
#include <QtWebEngineQuick/qquickwebengineprofile.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace std::chrono_literals;

namespace {

// One limit for all waits on real page loads. The QTRY macros return as soon as their condition
// holds, so a generous value only costs time on failure.
constexpr int kTimeoutMs = WebViewFixture::kPageTimeoutMs;

// Text that is not a JSON object gives an empty object instead of an error.
QJsonObject jsonObject(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

// The value of one cookie in a Cookie header.
std::optional<QByteArray> cookieValue(const RecordedRequest &request, const QByteArray &name)
{
    // Without the header this is empty, the loop finds no match and the answer is nullopt, the
    // same as for a header that lacks the cookie.
    const QByteArray header = request.header("Cookie").value_or(QByteArray());
    for (const QByteArray &part : header.split(';')) {
        const QByteArray item = part.trimmed();
        // The equals sign is part of the match, so asking for "pagora" does not find a cookie
        // whose name merely begins that way. For "pagora=abc" the value starts at 6 + 1 = 7.
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    }
    return std::nullopt;
}

// A loopback port nothing listens on.
quint16 closedPort()
{
    // Listening without a port number makes the system pick a free one. After the close, a
    // connection to it fails, which is what the retry test needs.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QStringList functionsOf(const RecordingMessageHandler &handler)
{
    // Names stay in the order of arrival. A message without a function adds an empty string, so
    // the list is as long as the number of messages.
    QStringList names;
    for (const WebMessageModel &message : handler.messages)
        names.append(message.function.value_or(QString()));
    return names;
}

// Runs a script of the test in the page (the client's own entry for fixed scripts).
void runInPage(WebViewFixture &f, const QString &script) { awaitTask(f.controller->runJavaScript(script)); }

} // namespace

// What happens inside a page is observed from outside: the pages report events to the fake web
// host, and the tests read them back with pageEvents. Reports and posts arrive asynchronously, so
// they are awaited with QTRY, and a later mark or message is often sent to prove that an earlier
// one did not come.
class tst_main_web_view : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Qt WebEngine has to be initialised before the application object exists, and initMain is
        // the hook that runs early enough.
        QtWebEngineQuick::initialize();
        // The version is part of the User-Agent that the first test expects, "pc_tindral/2.8.0".
        // Fixing it here keeps that text independent of the build.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.8.0"));
    }

private Q_SLOTS:
    void initializeSetsUpTheViewAndLoadsTheWebHost()
    {
        WebViewFixture f;
        // Set before the start, because the first page is to be told the proxy as it loads.
        f.container.read<ProxyServerState>().setValue(QStringLiteral("10.0.0.7:3128"));
        QVERIFY(f.start());

        QQuickItem *view = f.controller->view();
        QVERIFY(view);
        // Starting loads the page but does not show it: the view is in the window's item tree and
        // still hidden.
        QVERIFY(!view->isVisible());
        QCOMPARE(view->parentItem(), f.window->contentItem());
        // The fixture's web host without any path is the address the controller keeps after its
        // start.
        QCOMPARE(f.controller->webUri(), f.web(QString()));
        // The profile keeps its cookies and the pages' stored items on disk, under the web folder.
        QVERIFY(!f.controller->profile()->isOffTheRecord());
        QVERIFY(f.controller->profile()->persistentStoragePath().startsWith(platform::webCacheDir()));

        const RecordedRequest home = f.service.lastRequest(FakeHost::web, QStringLiteral("/"));
        QCOMPARE(home.header("User-Agent").value_or(QByteArray()), QByteArray("pc_tindral/2.8.0;pc_tindral_macos;"));
        // The font script ran in the page: its fonts come from the font host's folders.
        runInPage(f, QStringLiteral("document.fonts.load('400 16px \"Pretendard-Web\"')"));
        // Browsers fetch a declared font only when it is used, so the script above asks for it by
        // name. The request for the file shows that the page's font rules point to this folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.service.requests(FakeHost::web, QStringLiteral("/common/css_v3/fonts/Pretendard-Regular.subset.woff2"))
                 .isEmpty(),
            kTimeoutMs);
        // The proxy reached the page as text, and the channel works on the web host.
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("proxy")).size(), 1, kTimeoutMs);
        // The count was checked just before, so taking the first event is valid.
        QCOMPARE(pageEvents(f.service, QStringLiteral("proxy")).first().toObject().value(QStringLiteral("server")),
                 QStringLiteral("10.0.0.7:3128"));
        // The handler is declared after the fixture and so goes away first, while the controller
        // still exists. The controller has to cope with that order, which
        // newestHandlerReceivesAndThePreviousReturns checks.
        RecordingMessageHandler handler;
        f.controller->attachHandler(&handler);
        // This function name carries no meaning for the test; the post only has to travel from the
        // page to the attached handler.
        runInPage(f, QStringLiteral("pagora.post('getBookDownloadCount', {id: 'c1'})"));
        QTRY_COMPARE_WITH_TIMEOUT(functionsOf(handler), QStringList{QStringLiteral("getBookDownloadCount")},
                                  kTimeoutMs);
    }

    void openPageLoadsOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address"); // "%1" is the web host
        QTest::addColumn<bool>("loads");
        QTest::newRow("web host page") << QStringLiteral("%1/v3/feed") << true;
        QTest::newRow("not an address") << QStringLiteral("ht tp://%1 /x") << false;
        // If this script or the data page below were run, it would itself go to /v3/feed, so the
        // load count at the end would reveal it.
        QTest::newRow("script") << QStringLiteral("javascript:location='%1/v3/feed'") << false;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<script>location='%1/v3/feed'</script>") << false;
    }

    void openPageLoadsOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        WebViewFixture f;
        QVERIFY(f.start());
        // The local file row has no placeholder, and arg() on such a text would only print a
        // warning.
        const QString url = address.contains(QLatin1String("%1")) ? address.arg(f.web(QString())) : address;

        awaitTask(f.controller->openPage(url));

        // The address is remembered as given even when it is refused; only the view's own address
        // tells whether it was loaded.
        QCOMPARE(f.controller->webUri(), url);
        if (loads) {
            QCOMPARE(f.controller->currentUrl(), QUrl(url));
            QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/v3/feed")), 1, kTimeoutMs);
        } else {
            // Whatever the text would have done, the view stays where it was.
            QCOMPARE(f.controller->currentUrl(), QUrl(f.web(QStringLiteral("/"))));
            // A script is awaited in the page before counting, so that a navigation set off by the
            // address has had time to show.
            runInPage(f, QStringLiteral("1"));
            // The home page is still the one shown, and the feed that three of the refused
            // addresses aim at was not requested.
            QCOMPARE(f.loads(QStringLiteral("/v3/feed")), 0);
        }
    }

    void openPageTriesThreeTimesThenLogsOnce()
    {
        WebViewFixture f;
        QVERIFY(f.start());
        const QString unreachable = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        // Set by the coroutine below when openPage returns, so the test can drive the clock while
        // the call is still under way.
        bool done = false;
        // Parameters, not captures: the closure is a temporary, the coroutine frame is not.
        auto opening = [](auto *controller, QString url, bool &finished) -> QCoro::Task<void> {
            co_await controller->openPage(url);
            finished = true;
        }(f.controller.get(), unreachable, done);

        // Three tries have two pauses between them; after the third there is nothing left to wait
        // for.
        for (int wait = 1; wait <= 2; ++wait) {
            // The clock may only be advanced once the controller is waiting on it. Advancing
            // earlier would pass before the pause began, and that pause would then never end.
            QTRY_COMPARE_WITH_TIMEOUT(f.clock.waiting(), 1, kTimeoutMs);
            QCOMPARE(f.waits.size(), wait);
            // Moves the manual clock by exactly one pause, so the test spends no real time on it.
            f.clock.advance(300ms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, kTimeoutMs);
        // Checked again at the end: a pause after the last try would show up as a third entry.
        QCOMPARE(f.waits, (QList<std::chrono::milliseconds>{300ms, 300ms}));
        // Each of the three tries fails, yet the failure is logged once for the whole call.
        QCOMPARE(f.console.lines().filter(QStringLiteral("openPage failed after 3 retries")).size(), 1);
        // The failed address stays the controller's current one and does not fall back to the web
        // host.
        QCOMPARE(f.controller->webUri(), unreachable);
    }

    void anHttpErrorPageIsALoad()
    {
        WebViewFixture f;
        // The reply is registered before the start, and its status is 500, so the server answers
        // but reports an error.
        f.service.on(FakeHost::web, "GET", QStringLiteral("/gone"), FakeReply::text("gone", 500));
        QVERIFY(f.start());
        awaitTask(f.controller->openPage(f.web(QStringLiteral("/gone"))));
        // No pause means no second try: a server that answers with an error page has been reached,
        // unlike the closed port above.
        QVERIFY(f.waits.isEmpty());
        QVERIFY(f.console.lines().filter(QStringLiteral("openPage failed")).isEmpty());
    }

    // A reload while a page is still loading starts that page again rather than the one shown, so
    // a page asked for just before (the member's tab) is not dropped.
    void reloadKeepsTheLoadUnderWay()
    {
        WebViewFixture f;
        StreamOptions slow;
        // The delay keeps the page loading long enough for the reload to arrive in the middle of
        // it.
        slow.delayPerChunk = 500ms;
        FakeReply page = FakeReply::stream("<!DOCTYPE html><script src=\"/pagora.js\"></script><p>slow</p>", slow);
        // Declares the body as HTML, so that the view treats it as a page and runs its script.
        page.contentType = "text/html; charset=utf-8";
        f.service.on(FakeHost::web, "GET", QStringLiteral("/slow"), page);
        QVERIFY(f.start());

        // Nothing under way: the page shown loads again.
        awaitTask(f.controller->reload());
        // One load from the start and one from the reload.
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), 2, kTimeoutMs);
        // The next step must begin with nothing loading, or its reload could meet the end of this
        // one instead of the slow page.
        QVERIFY(f.idle());

        // At once, as the theme sync's reload can come right after the member's tab.
        auto opening = f.controller->openPage(f.web(QStringLiteral("/slow")));
        awaitTask(f.controller->reload());
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/slow")), 1, kTimeoutMs);
        QVERIFY(f.idle());
        awaitTask(std::move(opening));
        // The slow page ends up as the one shown, although a reload was asked for before it had
        // arrived.
        QCOMPARE(f.controller->currentUrl(), QUrl(f.web(QStringLiteral("/slow"))));
        // Still two: a reload of the page that was shown at that moment would have made this
        // three.
        QCOMPARE(f.loads(QStringLiteral("/")), 2);
    }

    void loginCookieReachesTheWebHostOnly_data()
    {
        // "values" goes into setLoginCookie, "cookie" is the text expected in the request header,
        // and "pageReads" is what the page's script gets after parsing it. The last two differ
        // only when characters had to be escaped.
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("cookie");
        QTest::addColumn<QByteArray>("pageReads");
        QTest::newRow("member")
            << QByteArray(R"({"session_id":"S1","library_seq":"12","mem_seq":"34","free_payment_target_yn":"Y"})")
            << QByteArray(R"({"session_id":"S1","library_seq":"12","mem_seq":"34","free_payment_target_yn":"Y"})")
            << QByteArray(R"({"session_id":"S1","library_seq":"12","mem_seq":"34","free_payment_target_yn":"Y"})");
        // A null is written as the text "null", in quotes, so each of the four keys is present and
        // holds a string.
        QTest::newRow("no member")
            << QByteArray(R"({"session_id":"S1","library_seq":null,"mem_seq":null,"free_payment_target_yn":null})")
            << QByteArray(
                   R"({"session_id":"S1","library_seq":"null","mem_seq":"null","free_payment_target_yn":"null"})")
            << QByteArray(
                   R"({"session_id":"S1","library_seq":"null","mem_seq":"null","free_payment_target_yn":"null"})");
        // Quotes, the cookie separator and Korean stay inside the value, and the page reads them back.
        QTest::newRow("hostile session")
            << QByteArray("{\"session_id\":\"a\\\";b=1; path=/x 한\",\"mem_seq\":\"34\"}")
            << QByteArray("{\"session_id\":\"a\\\"\\u003bb=1\\u003b path=/x "
                          "\\ud55c\",\"library_seq\":\"null\",\"mem_seq\":\"34\",\"free_payment_target_yn\":\"null\"}")
            << QByteArray("{\"session_id\":\"a\\\";b=1; path=/x "
                          "한\",\"library_seq\":\"null\",\"mem_seq\":\"34\",\"free_payment_target_yn\":\"null\"}");
    }

    void loginCookieReachesTheWebHostOnly()
    {
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, cookie);
        QFETCH(QByteArray, pageReads);
        WebViewFixture f;
        QVERIFY(f.start());
        // Written while another origin is shown: the cookie still belongs to the web host alone.
        QVERIFY(f.open(f.otherOrigin(QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere")));

        // No web-host address is shown at this moment, so the cookie's origin cannot be taken from
        // the current page.
        awaitTask(f.controller->setLoginCookie(jsonObject(values)));
        QVERIFY(f.open(f.web(QStringLiteral("/v3/search")), QStringLiteral("/v3/search")));

        // The cookie is read from the request itself, which shows what a server receives rather
        // than what the profile stores.
        const RecordedRequest page = f.service.lastRequest(FakeHost::web, QStringLiteral("/v3/search"));
        QCOMPARE(cookieValue(page, "pagora"), std::optional<QByteArray>(cookie));
        // Not HttpOnly: the page's own script reads the member from it.
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("member")).size(), 3, kTimeoutMs);
        // Three pages have loaded by now: home, /elsewhere and /v3/search. Only the last was
        // loaded on the web host after the login, so its report is compared.
        QCOMPARE(pageEvents(f.service, QStringLiteral("member")).last().toObject(), jsonObject(pageReads));

        QVERIFY(f.open(f.otherOrigin(QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere")));
        // The same fake server answers for the other origin too, so the request is recorded under
        // FakeHost::web although the page had a different address.
        const RecordedRequest other = f.service.lastRequest(FakeHost::web, QStringLiteral("/elsewhere"));
        QVERIFY(!cookieValue(other, "pagora"));
        // The session id must not appear in the log either, whatever characters it contains.
        QVERIFY(!f.console.contains(jsonObject(values).value(QStringLiteral("session_id")).toString()));
    }

    void domainCookieIsWrittenAfterTheFirstPageOnly()
    {
        WebViewFixture f;
        awaitTask(f.controller->setLoginCookie({})); // makes the profile, so its cookies can be watched
        int written = 0;
        QObject::connect(f.controller->profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded,
                         [&written](const QNetworkCookie &cookie) {
                             // The login cookie and any cookies of the pages also raise this
                             // signal, so only the one named "domain" is counted.
                             if (cookie.name() == "domain")
                                 ++written;
                         });
        // Creating the profile and writing a cookie does not count as a finished page.
        QVERIFY(!f.controller->firstPageFinished());
        QVERIFY(f.start());
        QTRY_COMPARE_WITH_TIMEOUT(written, 1, kTimeoutMs);
        QVERIFY(f.controller->firstPageFinished());

        QVERIFY(f.open(f.web(QStringLiteral("/v3/feed")), QStringLiteral("/v3/feed")));
        QVERIFY(f.open(f.web(QStringLiteral("/v4/story")), QStringLiteral("/v4/story")));
        // Two more pages have finished since, and the count has not moved.
        QCOMPARE(written, 1);
        const RecordedRequest later = f.service.lastRequest(FakeHost::web, QStringLiteral("/v4/story"));
        // Writing it once is enough: the profile sends the cookie along with later requests by
        // itself.
        QCOMPARE(cookieValue(later, "domain"), std::optional<QByteArray>("pagora.example"));
    }

    void urlChangesHighlightTabsAndAnswerTheLibraryPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tab"); // the selection after the change, from story
        QTest::addColumn<QString>("myShelf"); // the library number of the callback, empty: none
        // The test selects story first, so a row that expects story means "left as it was". No
        // address in the table selects story itself.
        const int story = int(GnbTab::story);
        QTest::newRow("home with a query") << QStringLiteral("/?popup_open=y") << int(GnbTab::home) << QString();
        // The query is ignored for home but not for search: /v3/search?q=1 below leaves the
        // selection alone.
        QTest::newRow("feed") << QStringLiteral("/v3/feed") << int(GnbTab::feed) << QString();
        QTest::newRow("search") << QStringLiteral("/v3/search") << int(GnbTab::search) << QString();
        QTest::newRow("shelf") << QStringLiteral("/v4/library") << int(GnbTab::shelf) << QString();
        QTest::newRow("search with a query keeps") << QStringLiteral("/v3/search?q=1") << story << QString();
        QTest::newRow("detail keeps") << QStringLiteral("/v3/bookDetail/200012345") << story << QString();
        // 900 is the member's own library number in the test, so the shelf tab is selected as well
        // as the page answered.
        QTest::newRow("own library") << QStringLiteral("/v4/library/900") << int(GnbTab::shelf)
                                     << QStringLiteral("900");
        // Another member's library is answered with its number but does not select the shelf tab.
        QTest::newRow("another library") << QStringLiteral("/v4/library/123") << story << QStringLiteral("123");
        // The number has to be the whole rest of the path: a slash after it, or letters in its
        // place, leave both the tab and the page untouched.
        QTest::newRow("library with a slash") << QStringLiteral("/v4/library/123/") << story << QString();
        QTest::newRow("library not a number") << QStringLiteral("/v4/library/abc") << story << QString();
    }

    void urlChangesHighlightTabsAndAnswerTheLibraryPage()
    {
        QFETCH(QString, path);
        QFETCH(int, tab);
        QFETCH(QString, myShelf);
        WebViewFixture f;
        // The stored library number decides whether an address counts as the member's own, so it
        // is set before anything loads.
        f.prefs->librarySeq = QStringLiteral("900");
        QVERIFY(f.start());
        auto &rail = f.container.read<shell::MainRailState>();
        // Set after the start, because loading the home page would otherwise change the selection
        // again.
        rail.setTab(GnbTab::story);

        // The fixture awaits a page by its path alone: "/?popup_open=y" is opened in full and
        // awaited as "/".
        const QString pagePath = QUrl(path).path();
        QVERIFY(f.open(f.web(path), pagePath));

        QCOMPARE(rail.tabIndex(), tab);
        // The shared state holds the full address, query included, even where the tab is decided
        // without it.
        QCOMPARE(f.container.read<ui::webview::UrlState>().value(), f.web(path));
        // The page has loaded and reported; a callback made at its URL change has reached it by then.
        runInPage(f, QStringLiteral("pagora.report('mark', 1)"));
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("mark")).size(), 1, kTimeoutMs);
        // Other replies may reach the page too, so only those addressed to myShelf are collected.
        QList<QJsonValue> callbacks;
        for (const QJsonValue &reply : pageEvents(f.service, QStringLiteral("reply"))) {
            if (reply.toObject().value(QStringLiteral("funcName")) == QStringLiteral("myShelf"))
                callbacks.append(reply);
        }
        if (myShelf.isEmpty()) {
            QVERIFY(callbacks.isEmpty());
        } else {
            // Exactly one callback, so a single address change does not answer the page twice.
            QCOMPARE(callbacks.size(), 1);
            QCOMPARE(callbacks.first().toObject().value(QStringLiteral("params")).toObject(),
                     (QJsonObject{{QStringLiteral("library_seq"), myShelf}}));
        }
    }

    void channelListensToTheWebHostOnly()
    {
        WebViewFixture f;
        QVERIFY(f.start());
        RecordingMessageHandler handler;
        f.controller->attachHandler(&handler);

        // A cross-origin frame inside a web-host page has no channel and cannot reach its parent's.
        runInPage(f,
                  QStringLiteral("var frame = document.createElement('iframe');"
                                 "frame.src = %1; document.body.appendChild(frame);")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{f.otherOrigin(QStringLiteral(
                                                               "/frame?autopost=%7B%22function%22%3A"
                                                               "%22logout%22%2C%22parameter%22%3A%7B%7D%7D"))})
                                                 .toJson(QJsonDocument::Compact))
                               .mid(1)
                               .chopped(1)));
        // The frame's address carries a logout message that it tries to post by itself. Waiting
        // for its report shows that the attempt was made, so the missing message is a result and
        // not a matter of timing.
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("autopost")).size(), 1, kTimeoutMs);
        QCOMPARE(pageEvents(f.service, QStringLiteral("autopost")).first(),
                 QJsonValue(QStringLiteral("SecurityError")));
        // A text without "parameter" is ignored; one over the size limit is dropped unread.
        runInPage(f, QStringLiteral("tindralChannel.postMessage(JSON.stringify({function: 'logout'}))"));
        // 262144 letters are 256 * 1024, and the JSON around them takes the message over the
        // limit.
        runInPage(f, QStringLiteral("pagora.post('share', {url: 'x'.repeat(262144)})"));
        // Messages from one page arrive in order, so once this valid one is here, the two before
        // it have been dealt with. That makes the single entry checked below meaningful.
        runInPage(f, QStringLiteral("pagora.post('getBookDownloadCount', {id: 'on web host'})"));
        QTRY_COMPARE_WITH_TIMEOUT(handler.messages.size(), 1, kTimeoutMs);
        QCOMPARE(functionsOf(handler), QStringList{QStringLiteral("getBookDownloadCount")});
        QCOMPARE(f.console.lines().filter(QStringLiteral("dropped: over")).size(), 1);

        // Another origin in the main frame: refused and logged without the text.
        QVERIFY(f.open(f.otherOrigin(QStringLiteral("/other")), QStringLiteral("/other")));
        // The script object exists on the other origin as well, so the refusal has to happen where
        // the message is received. The id is a marker to search the log for.
        runInPage(f, QStringLiteral("pagora.post('logout', {id: 'secret-text'})"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.console.lines().filter(QStringLiteral("message refused")).isEmpty(), kTimeoutMs);
        QVERIFY(!f.console.contains(QStringLiteral("secret-text")));
        // Still the one message from the web host; the refused logout did not reach the handler.
        QCOMPARE(handler.messages.size(), 1);
    }

    // Asked to load the web host, the view names its address at once, while the page it is
    // leaving still runs until the new one arrives: what that page posts meanwhile is refused.
    void postsOfThePageBeingLeftForTheWebHostAreRefused()
    {
        // The order here sets up the moment in question: another origin is shown, the web host's
        // reply is held back, and then the web host is asked for.
        WebViewFixture f;
        QVERIFY(f.start());
        RecordingMessageHandler handler;
        f.controller->attachHandler(&handler);
        QVERIFY(f.open(f.otherOrigin(QStringLiteral("/other")), QStringLiteral("/other")));
        // The web host's page does not come until the test ends.
        f.service.on(FakeHost::web, "GET", QStringLiteral("/v3/feed"), FakeReply::stalled());
        const QUrl feed(f.web(QStringLiteral("/v3/feed")));
        // Set on the view directly, which starts the navigation and returns. The stalled reply
        // means this load does not finish during the test.
        f.controller->view()->setProperty("url", feed);
        // From here the view names the web host while the other page is still running, so the
        // view's address alone cannot tell who is posting.
        QTRY_COMPARE_WITH_TIMEOUT(f.controller->currentUrl(), feed, kTimeoutMs);

        runInPage(f, QStringLiteral("pagora.post('logout', {id: 'foreign'})"));
        const auto refusals = [&f] { return f.console.lines().filter(QStringLiteral("message refused")).size(); };
        // Waits for either outcome, so a message that got through fails the next comparison at
        // once instead of running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.messages.isEmpty() || refusals() > 0, kTimeoutMs);
        QCOMPARE(functionsOf(handler), QStringList());
        QCOMPARE(refusals(), 1);
        QVERIFY(!f.console.contains(QStringLiteral("foreign")));
    }

    void pageCallsAreDroppedOnceThePageLeftTheWebHost()
    {
        WebViewFixture f;
        QVERIFY(f.start());
        // One argument, itself a string of JSON: the page's function receives text and parses it,
        // so the inner quotes are escaped.
        const QJsonArray reply{
            QStringLiteral("{\"id\":\"r1\",\"name\":\"getBookDownloadCount\",\"data\":{\"count\":2}}")};

        QVERIFY(f.open(f.otherOrigin(QStringLiteral("/other")), QStringLiteral("/other")));
        awaitTask(f.controller->callPageFunction(QStringLiteral("callAppCallback"), reply));
        // The call completes without an error and leaves one log line, so a caller does not notice
        // the drop from the call itself.
        QCOMPARE(f.console.lines().filter(QStringLiteral("page call callAppCallback dropped")).size(), 1);
        // Scripts of one page run in order: a reply run before this mark would have been reported first.
        runInPage(f, QStringLiteral("pagora.report('mark', 1)"));
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("mark")).size(), 1, kTimeoutMs);
        QCOMPARE(pageEvents(f.service, QStringLiteral("reply")).size(), 0);

        QVERIFY(f.open(f.web(QStringLiteral("/v3/feed")), QStringLiteral("/v3/feed")));
        // The same call with the same data, now with the web host shown, so only the page's origin
        // explains the different result.
        awaitTask(f.controller->callPageFunction(QStringLiteral("callAppCallback"), reply));
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("reply")).size(), 1, kTimeoutMs);
        QCOMPARE(pageEvents(f.service, QStringLiteral("reply")).first().toObject().value(QStringLiteral("id")),
                 QStringLiteral("r1"));
        // The pages' other entry points, called the same way.
        awaitTask(f.controller->callPageFunction(QStringLiteral("window.userDataCallback"),
                                                 QJsonArray{QStringLiteral("{\"mem_seq\":\"34\"}")}));
        awaitTask(f.controller->runJavaScript(QStringLiteral("appMoveToPage();")));
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("appMoveToPage")).size(), 1, kTimeoutMs);
        // The user data call was sent before appMoveToPage, whose report has arrived, so this list
        // can be read without another wait.
        const QList<QJsonValue> userData = pageEvents(f.service, QStringLiteral("userData"));
        QCOMPARE(userData.size(), 1);
        QCOMPARE(userData.first().toObject().value(QStringLiteral("mem_seq")), QStringLiteral("34"));
        // Only function names: data never becomes code.
        awaitTask(f.controller->callPageFunction(QStringLiteral("pagora.report('x', 1); callAppCallback"), reply));
        // The dotted name window.userDataCallback was accepted above. This one contains a call and
        // a semicolon, so it is refused although the web host is shown.
        QCOMPARE(f.console.lines().filter(QStringLiteral("page call refused")).size(), 1);
    }

    void newestHandlerReceivesAndThePreviousReturns()
    {
        WebViewFixture f;
        QVERIFY(f.start());
        RecordingMessageHandler first;
        f.controller->attachHandler(&first);
        {
            // The inner block limits the second handler's life. Its end is the event under test:
            // the controller has to go back to the first handler without being told to attach it
            // again.
            RecordingMessageHandler second;
            f.controller->attachHandler(&second);
            runInPage(f, QStringLiteral("pagora.post('getBookDownloadCount', {id: 'a'})"));
            // Awaited inside the block, because a message still under way at its end would go to
            // the first handler.
            QTRY_COMPARE_WITH_TIMEOUT(second.messages.size(), 1, kTimeoutMs);
        }
        runInPage(f, QStringLiteral("pagora.post('getFirstOpenTab', {id: 'b'})"));
        // The first handler holds only "b", so the message delivered to the second one was not
        // passed to both.
        QTRY_COMPARE_WITH_TIMEOUT(functionsOf(first), QStringList{QStringLiteral("getFirstOpenTab")}, kTimeoutMs);
        // Destroys the controller while the first handler is still attached, the reverse of the
        // order in the block above. The handler is then told once that its controller is gone.
        f.controller.reset();
        QCOMPARE(first.cleared, 1);
    }

    void termsPagesOpenInTheBrowser()
    {
        WebViewFixture f;
        QVERIFY(f.start());
        // The terms address uses the production host, not the fake one, so it has to be caught
        // before the view loads it.
        const QString terms = ui::webview::productionWebHost() + QStringLiteral("/v3/terms/privacy?type=marketing");
        // Wrapping the address in a JSON array and cutting off the brackets turns ["..."] into a
        // quoted literal with its special characters escaped, which can stand in a script as it
        // is.
        runInPage(f,
                  QStringLiteral("location.href = %1")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{terms}).toJson(QJsonDocument::Compact))
                               .mid(1)
                               .chopped(1)));
        // The address reaches the launcher once and with its query intact, while the view stays on
        // the home page.
        QTRY_COMPARE_WITH_TIMEOUT(f.launcher->opened, QList<QUrl>{QUrl(terms)}, kTimeoutMs);
        QCOMPARE(f.controller->currentUrl(), QUrl(f.web(QStringLiteral("/"))));
    }

    void dataImagesGoThroughTheSaveDialog_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("chosen");
        // The length is given explicitly: 8 bytes of PNG signature and the 6 of "-image" make 14.
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n-image", 14) << QStringLiteral("image/png")
                             << QStringLiteral("png") << true;
        // The payload decides: PDF bytes are offered as .pdf whatever the address says.
        QTest::newRow("pdf named png") << QByteArray("%PDF-1.4 x") << QStringLiteral("image/png")
                                       << QStringLiteral("pdf") << true;
        // The chooser is left without an answer, which stands for the user closing the save
        // dialog.
        QTest::newRow("cancelled") << QByteArray("GIF89a-x") << QStringLiteral("image/gif") << QStringLiteral("gif")
                                   << false;
    }

    void dataImagesGoThroughTheSaveDialog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        QFETCH(QString, extension);
        QFETCH(bool, chosen);
        WebViewFixture f;
        QVERIFY(f.start());
        // Inside the fixture's own folder, so that the search for leftover files in the cancelled
        // case covers the right place.
        const QString target = f.appDir.filePath(QStringLiteral("saved.bin"));
        if (chosen)
            f.chooser->answer = target;

        // The type in the address comes from the data row and may contradict the bytes, as in the
        // PDF case.
        const QString address = QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
        runInPage(f,
                  QStringLiteral("var a = document.createElement('a'); a.href = '%1'; a.download = 'x';"
                                 "document.body.appendChild(a); a.click();")
                      .arg(address));

        // The dialog is asked for exactly once in each case, including the cancelled one.
        QTRY_COMPARE_WITH_TIMEOUT(f.chooser->requests.size(), 1, kTimeoutMs);
        QCOMPARE(f.chooser->requests.first().first, QStringLiteral("Please select an output file:"));
        // The proposed name is "pagora_", some digits and the extension of the real content, for
        // example pagora_1.pdf for the PDF bytes labelled as PNG.
        QVERIFY2(QRegularExpression(QStringLiteral("^pagora_\\d+\\.") + extension + u'$')
                     .match(f.chooser->requests.first().second)
                     .hasMatch(),
                 qPrintable(f.chooser->requests.first().second));
        if (chosen) {
            // The file is written after the dialog has answered, so its appearance is awaited
            // before it is read.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), kTimeoutMs);
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The saved file holds the decoded bytes, not the base64 text of the address.
            QCOMPARE(file.readAll(), bytes);
        } else {
            // After a cancel nothing may be left under the target name, not even a partial file
            // with a longer suffix.
            QCOMPARE(QDir(f.appDir.path()).entryList({QStringLiteral("saved*")}), QStringList());
        }
    }

    void saveDialogViewLoads()
    {
        // The engine is declared before the dialog and so destroyed after it; an object made by a
        // component must not outlive its engine.
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tindral/Ui/SaveImageDialog.qml")));
        // The page comes from the built-in resources and loads at once, so the component is either
        // ready or has an error to print.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The caller owns the created object, hence the unique_ptr. The proposed file is handed
        // over during creation, so the dialog's bindings see it from the start.
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{QStringLiteral("proposedFile"), QUrl::fromLocalFile(QStringLiteral("/tmp/pagora_1.png"))}}));
        QVERIFY(dialog);
        // Before the user has chosen, the path is an empty string, not the proposed file.
        QCOMPARE(dialog->property("chosenPath").toString(), QString());
    }

    void registrationPutsTheControllerInTheContainer()
    {
        // A bare container without the fixture, so the registration alone has to supply the
        // controller.
        Container container;
        ui::registerUi(container);
        auto *controller = container.find<MainWebviewController>();
        QVERIFY(controller);
        // Both lookups have to give one object. Two separate controllers would mean that the
        // address kept through one is unknown to the other.
        QCOMPARE(controller,
                 static_cast<MainWebviewController *>(container.find<ui::webview::WebViewControllerStateNotifier>()));
        // Until initialize, a login's address is kept for the first load.
        awaitTask(controller->openPage(QStringLiteral("https://www.pagora.example/v4/story")));
        // No view exists yet, so openPage can only remember the address; its task still completes
        // and does not wait for a load.
        QCOMPARE(controller->webUri(), QStringLiteral("https://www.pagora.example/v4/story"));
    }
};

QTEST_MAIN(tst_main_web_view)

#include "tst_main_web_view.moc"
