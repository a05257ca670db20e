// An "open" link reaches the signed-in client from a second start of the built client, as the
// desktop hands it over, and the book flow runs on it against the fake service: the client as
// main() assembles it, signed in by a login link the same way, then asked for a book.

#include "app/single_instance.h"
#include "client_process.h"
#include "design/overlay/overlay_slot.h"
#include "in_process_client.h"
#include "library/files/book_storage.h"
#include "shell/state/app_flags.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/fake_web_login.h"
#include "support/fake_web_pages.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::shell;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kBookId = "70123";
constexpr auto kSummaryPath = "/v3/content/summary/book/70123/";

constexpr auto kRefreshPath = "/v3/member/session/refresh/";
constexpr auto kLogoutPath = "/v3/member/logout/";

// A login link for member 55555 with the given session.
QString otherMembersLink(const QByteArray &session)
{
    const QByteArray payload = "x." + session + ".55555.6.uuid-other";
    return u"tindralpcviewer://login/"_s + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding));
}

// Starts a second client with `link` and waits until it has handed the link over and ended.
bool forward(test::ClientProcesses &clients, const QString &link)
{
    QProcess &second = clients.start({link});
    if (!second.waitForFinished(30000))
        return false;
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

} // namespace

class TestDeepLinkEndToEnd : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void openLinkFromASecondStartRunsTheBookFlow()
    {
        test::InProcessClient client;
        test::LocalService &local = client.local;
        const test::FakeMember &member = client.member;
        test::answerWebPages(local.service);
        test::ClientProcesses clients(local.service);

        app::installSingleInstance(client.make(), clients.socketPath(), std::nullopt);
        QVERIFY(client.start());
        QVERIFY(QTest::qWaitForWindowExposed(client.startup->mainWindow()));
        Container &container = client.container();
        AppRouter &router = client.router();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/auth"_s, 30000);

        // Signed in the way the browser login ends.
        QVERIFY(forward(clients, test::webLoginLink(member)));
        QTRY_VERIFY_WITH_TIMEOUT(container.read<LoginState>().value(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);

        // The book: the flow asks the service to describe it, with the member's session.
        QVERIFY(forward(clients, u"tindralpcviewer://open/"_s + QLatin1String(kBookId)));
        QTRY_VERIFY_WITH_TIMEOUT(!local.service.requests(test::FakeHost::apis, QLatin1String(kSummaryPath)).isEmpty(),
                                 15000);
        const test::RecordedRequest summary
            = local.service.lastRequest(test::FakeHost::apis, QLatin1String(kSummaryPath));
        QCOMPARE(summary.header("session-id").value_or("<none>"), member.sessionAfter->toLatin1());

        // A book id that would name a folder outside its own starts nothing; the link after it,
        // handled in arrival order, shows that it has been looked at.
        local.service.clearRequests();
        QVERIFY(forward(clients, u"tindralpcviewer://open/%2E%2E"_s));
        QVERIFY(forward(clients, u"tindralpcviewer://open/70124"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            !local.service.requests(test::FakeHost::apis, u"/v3/content/summary/book/70124/"_s).isEmpty(), 15000);
        for (const test::RecordedRequest &request : local.service.requests()) {
            if (request.path.contains(u"/summary/book/"_s))
                QCOMPARE(request.path, u"/v3/content/summary/book/70124/"_s);
        }
    }

    // Any page can hand the client another member's login link. Refused by the service, or
    // answered with nothing usable, it leaves the signed-in member as they were, the downloaded
    // book with its files and its reading position included. Taken, the member changes: the
    // previous one leaves with the downloads, and the session the check handed out signs in.
    void anotherMembersLinkTakesEffectOnlyOnceTheServiceTookIt()
    {
        test::InProcessClient client;
        test::LocalService &local = client.local;
        const test::FakeMember &member = client.member;
        test::answerWebPages(local.service);
        test::ClientProcesses clients(local.service);

        app::installSingleInstance(client.make(), clients.socketPath(), std::nullopt);
        QVERIFY(client.start());
        QVERIFY(QTest::qWaitForWindowExposed(client.startup->mainWindow()));
        Container &container = client.container();
        AppRouter &router = client.router();
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/auth"_s, 30000);
        QVERIFY(forward(clients, test::webLoginLink(member)));
        QTRY_VERIFY_WITH_TIMEOUT(container.read<LoginState>().value(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), u"/main_webview"_s, 10000);

        storage::PrefHelper &prefs = *container.find<storage::PrefHelper>();
        storage::DatabaseStateNotifier &db = container.read<storage::DatabaseStateNotifier>();
        BookModel book{QLatin1String(kBookId)};
        book.bookSeq = book.bookId;
        book.fileTypeCode = FileTypeCode::epub;
        book.contentName = u"내려받은 책"_s;
        db.saveBook(book);
        History position;
        position.bookId = book.bookId;
        position.location = u"epubcfi(/6/4!/4/2)"_s;
        position.locationPercent = 37.5;
        db.saveHistory(QLatin1String(kBookId), position);
        const QString folder = library::BookStorage::getBooksPath() + u"/epub/"_s + QLatin1String(kBookId);
        QVERIFY(QDir().mkpath(folder));
        QFile content(folder + u"/content.opf"_s);
        QVERIFY(content.open(QIODevice::WriteOnly));
        content.write("<package/>");
        content.close();

        // The service answers each session as it knows it.
        local.service.setOverride(test::FakeHost::api, [](const test::RecordedRequest &request) {
            std::optional<test::FakeReply> reply;
            if (request.path != QLatin1String(kRefreshPath))
                return reply;
            const QByteArray session = request.header("session-id").value_or(QByteArray());
            const auto renewed = [](const QJsonObject &data) {
                return test::FakeReply::json(QJsonObject{{u"data"_s, data}});
            };
            if (session == "S-REFUSED")
                reply = renewed({});
            else if (session == "S-PORTAL")
                reply = test::FakeReply::text("<html>sign in to this network</html>");
            else if (session == "S-OTHER")
                reply = renewed({{u"session_id"_s, u"S-OTHER-2"_s}});
            else if (session == "S-OTHER-2")
                reply = renewed({{u"session_id"_s, u"S-OTHER-3"_s}});
            return reply;
        });
        test::ConsoleCapture console;
        const auto refused = [&console] { return console.lines().filter(u"its session was not taken"_s).size(); };

        qsizetype refusals = 0;
        for (const QByteArray &session : {QByteArray("S-REFUSED"), QByteArray("S-PORTAL")}) {
            QVERIFY(forward(clients, otherMembersLink(session)));
            const auto asked = [&local, &session] {
                for (const test::RecordedRequest &request :
                     local.service.requests(test::FakeHost::api, QLatin1String(kRefreshPath))) {
                    if (request.header("session-id") == session)
                        return true;
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(asked(), 15000);
            ++refusals;
            QTRY_VERIFY_WITH_TIMEOUT(refused() == refusals || !container.read<LoginState>().value(), 15000);
            QVERIFY(db.getBook(QLatin1String(kBookId)));
            QCOMPARE(db.getHistory(QLatin1String(kBookId)).value_or(History()).location, position.location);
            QVERIFY(QFile::exists(content.fileName()));
            QVERIFY(container.read<LoginState>().value());
            QCOMPARE(prefs.getMemberSeq(), std::optional(QString::number(member.memberSeq)));
            QCOMPARE(prefs.getSessionId(), member.sessionAfter);
            QCOMPARE(container.find<design::OverlaySlot>()->message(),
                     u"로그인 정보가 올바르지 않습니다. 다시 로그인해주세요."_s);
            QVERIFY(local.service.requests(test::FakeHost::apis, QLatin1String(kLogoutPath)).isEmpty());
        }

        QVERIFY(forward(clients, otherMembersLink("S-OTHER")));
        QTRY_VERIFY_WITH_TIMEOUT(prefs.getMemberSeq() == u"55555"_s && container.read<LoginState>().value(), 15000);
        QCOMPARE(local.service.requests(test::FakeHost::apis, QLatin1String(kLogoutPath)).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(prefs.getSessionId(), std::optional(u"S-OTHER-3"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!db.getBook(QLatin1String(kBookId)), 10000);
        QVERIFY(!db.getHistory(QLatin1String(kBookId)));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 10000);
    }
};

QTEST_MAIN(TestDeepLinkEndToEnd)
#include "tst_deep_link_end_to_end.moc"
