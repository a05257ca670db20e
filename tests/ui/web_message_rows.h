#pragma once

// The body of the page-function tables: one row per function and per edge case, each on a fixture
// of its own (a view shared across rows could carry state from one to the next). Every
// tst_web_messages_<area> program holds the rows of one area.

#include "web_message_fixture.h"

#include "library/state/library_state.h"
#include "library/state/shelf_cells.h"
#include "shell/router/route_notifier.h"
#include "shell/router/routes.h"
#include "shell/session/member_state.h"
#include "shell/state/app_flags.h"
#include "shell/state/main_rail_state.h"
#include "support/fake_batch.h"
#include "ui/web_view/selected_book_state.h"

#include <QJsonDocument>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace tindral::test {

inline constexpr int kTimeoutMs = MessageFixture::kTimeoutMs;
// The reply column's value for "the page sees no reply".
inline const QByteArray kNoReply = "-";

inline QJsonValue parsed(const QByteArray &text) { return QJsonDocument::fromJson("[" + text + "]").array().first(); }

// The state a row starts from.
inline void arrange(MessageFixture &f, const QString &setup)
{
    using namespace Qt::StringLiterals;
    if (setup == u"books3") {
        f.storeBook(QStringLiteral("11"), [](BookModel &b) {
            b.contentName = QStringLiteral("b");
            b.readPercent = 30;
        });
        f.storeBook(QStringLiteral("12"), [](BookModel &b) {
            b.contentName = QStringLiteral("C");
            b.expireDDay = 5;
        });
        f.storeBook(QStringLiteral("13"), [](BookModel &b) {
            b.contentName = QStringLiteral("a");
            b.seriesCount = 2;
        });
    } else if (setup == u"books30" || setup == u"books80") {
        const int count = setup == u"books30" ? 30 : 80;
        for (int i = 0; i < count; ++i)
            f.storeBook(QString::number(1000 + i));
    } else if (setup == u"publisher") {
        f.storeBook(QStringLiteral("21"), [](BookModel &b) { b.publisher = QStringLiteral("나무"); });
        f.storeBook(QStringLiteral("22"), [](BookModel &b) { b.publisher = std::nullopt; });
        f.storeBook(QStringLiteral("23"), [](BookModel &b) { b.publisher = QStringLiteral("가람"); });
    } else if (setup == u"series") {
        f.storeBook(QStringLiteral("31"), [](BookModel &b) {
            b.seriesMasterSeq = 77;
            b.expireDDay = 9;
        });
        f.storeBook(QStringLiteral("32"), [](BookModel &b) { b.seriesMasterSeq = 77; });
        f.storeBook(QStringLiteral("33"));
    } else if (setup == u"episodes") {
        f.storeEpisode(QStringLiteral("500"), QStringLiteral("e1"), 1);
        f.storeEpisode(QStringLiteral("500"), QStringLiteral("e3"), 3);
        f.scriptEpisodeList(QStringLiteral("500"), {QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3")},
                            5);
    } else if (setup == u"readable") {
        f.scriptReadableBook(kOpenBookId);
    } else if (setup == u"viewerOpen") {
        f.scriptReadableBook(kOpenBookId);
        f.viewerAccess->open = true;
        f.viewerAccess->id = kOpenBookId;
    } else if (setup == u"member") {
        awaitTask(f.container.read<shell::MemberInfoNotifier>().getMemberInfo());
        awaitTask(f.container.read<shell::MemberStateNotifier>().getMemberStatus());
    } else if (setup == u"sso") {
        f.service.on(FakeHost::apis, "GET", QStringLiteral("/v1/member/sso/pagora/"),
                     FakeReply::json(QJsonObject{
                         {QStringLiteral("sso_auth_url"), QStringLiteral("https://auth.example/sso/login?code=a1")}}));
        f.service.on(FakeHost::api, "POST", QStringLiteral("/v3/content/deep"),
                     FakeReply::json(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")}}));
    } else if (setup == u"batch") {
        // The fake's series 30001 of volumes 30002…30004 and its serial 30010 of four episodes,
        // for a signed-in member on this device.
        answerBatch(f.service);
        f.prefs->setMemberSeq(QStringLiteral("41017"));
        awaitTask(f.container.read<shell::MemberPremiumStateNotifier>().getMemberPremium());
    } else if (setup == u"lastReadEpisode" || setup == u"lastReadBook") {
        QJsonObject content{{QStringLiteral("book_id"), QStringLiteral("30010")}};
        if (setup == u"lastReadEpisode")
            content.insert(QStringLiteral("episode"), QJsonObject{{QStringLiteral("episode_uuid"), u"30010-e2"_s}});
        f.service.on(
            FakeHost::apis, "GET", QStringLiteral("/v3/library/bookread/last_readed/"),
            FakeReply::json(QJsonObject{{QStringLiteral("timestamp"), 1}, {QStringLiteral("content_info"), content}}));
        auto &lastRead = f.container.read<library::LibraryLastReadBookStateNotifier>();
        awaitTask(lastRead.libraryLastBookReadRead());
        QVERIFY(lastRead.state().has_value());
    } else {
        QVERIFY2(setup.isEmpty(), qPrintable(setup));
    }
}

// One row per function and per edge case: the state before, what the page posts, the client
// call it triggers (a recorded call, a request to the fake service, or a state), and the
// `data` of the reply the page sees ("-": none; "*": any).
inline void addPageFunctionColumns()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("parameter"); // a script object; "%ID%" is the row's id
    QTest::addColumn<QString>("effect"); // "call:<text>", "request:<path>", "state:<name>", "stored:<ids>",
                                         // "batch:<ids>" (stored through the multi-item check), "" none
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("replyId"); // the reply's id: "%ID%", or another text
}

// Runs the current row of a table made by addPageFunctionColumns().
inline void checkPageFunction()
{
    using namespace Qt::StringLiterals;
    QFETCH(QString, setup);
    QFETCH(QString, function);
    QFETCH(QByteArray, parameter);
    QFETCH(QString, effect);
    QFETCH(QByteArray, data);
    QFETCH(QString, replyId);
    MessageFixture f;
    f.prefs->setLibrarySeq(QStringLiteral("900"));
    arrange(f, setup);
    if (effect.startsWith(u"state:route"_s)) {
        // A member signed in after start-up: the router shows what it is asked for.
        f.container.read<shell::InitializationState>().setValue(true);
        f.container.read<shell::LoginState>().setValue(true);
        f.container.read<shell::RouteNotifier>().router()->go(shell::routes::mainWebview);
    }
    QVERIFY(f.start());
    if (effect == u"state:back"_s)
        QVERIFY(f.open(f.web(QStringLiteral("/v3/feed")), QStringLiteral("/v3/feed")));
    const QString id = QStringLiteral("row-") + function;
    const QString expectedId = replyId == u"%ID%" ? id : replyId;
    auto &rail = f.container.read<shell::MainRailState>();
    rail.setTab(GnbTab::story);
    const int homeLoads = f.loads(QStringLiteral("/"));

    if (data.startsWith('*')) {
        // Long lists do not fit the page's report address: the page reports their book numbers.
        awaitTask(f.controller->runJavaScript(QStringLiteral(
            "var shown = window.callAppCallback; window.callAppCallback = function (text) {"
            " var r = JSON.parse(text); pagora.report('list', {id: r.id, name: r.name,"
            " seqs: (r.data || []).map(function (b) { return b.book_seq; }).join(',')}); shown(text); };")));
    }
    f.post(function, QByteArray(parameter).replace("%ID%", id.toUtf8()));

    // The client call the message triggers.
    const QString kind = effect.section(u':', 0, 0);
    const QString what = effect.section(u':', 1);
    if (kind == u"call") {
        QTRY_VERIFY2_WITH_TIMEOUT(f.calls.contains(what), qPrintable(f.calls.join(u'|')), kTimeoutMs);
    } else if (kind == u"request") {
        const FakeHost host = what == u"/" ? FakeHost::userAct : FakeHost::apis;
        QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(host, what).isEmpty(), kTimeoutMs);
        if (function == u"ma"_s) {
            // The page's tracking record reaches the tracker as the page wrote it.
            QCOMPARE(QJsonDocument::fromJson(f.service.lastRequest(host, what).body).object(),
                     (QJsonObject{{u"event"_s, u"view"_s}, {u"n"_s, 1}, {u"nested"_s, QJsonObject{{u"k"_s, u"v"_s}}}}));
        }
    } else if (kind == u"stored" || kind == u"batch") {
        // Exactly the rows asked for are stored, each fetched once: books by id, episodes by uuid.
        // "batch": through the multi-item check, not the single-book path.
        QStringList books;
        QStringList episodes;
        for (const QString &id : what.split(u','))
            (id.contains(u"-e"_s) ? episodes : books).append(id);
        const auto storedBooks = [&f] {
            QStringList ids;
            for (const BookModel &book : f.database().getBooks())
                ids.append(book.bookId.value_or(QString()));
            ids.sort();
            return ids;
        };
        const auto storedEpisodes = [&f] {
            QStringList uuids;
            for (const EpisodeModel &episode : f.database().getEpisodesWithBook())
                uuids.append(episode.episodeUuid.value_or(QString()));
            uuids.sort();
            return uuids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedBooks(), books, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storedEpisodes(), episodes, kTimeoutMs);
        for (const QString &id : books)
            QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/viewer/download/%1/"_s.arg(id)).size(), 1);
        for (const QString &uuid : episodes)
            QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/viewer/episode/down-pc/%1/"_s.arg(uuid)).size(), 1);
        if (kind == u"batch")
            QCOMPARE(f.service.requests(FakeHost::apis, u"/v3/library/bookread/"_s).size(), 1);
    } else if (what.startsWith(u"offline count ")) {
        QTRY_COMPARE_WITH_TIMEOUT(f.container.read<library::OfflineBookCountState>().value(),
                                  what.section(u' ', 2).toInt(), kTimeoutMs);
    } else if (what.startsWith(u"dialog ")) {
        QTRY_COMPARE_WITH_TIMEOUT(f.presenter.textModals.size(), std::size_t(1), kTimeoutMs);
        QCOMPARE(f.presenter.textModals.front().title, what.section(u' ', 1));
        QCOMPARE(f.presenter.textModals.front().subtitle,
                 QString::fromUtf8(ui::webview::PageMessageHandler::kMobileOnlyMessage));
    } else if (what.startsWith(u"rows ")) {
        QTRY_COMPARE_WITH_TIMEOUT(f.database().getBooks().size(), 2, kTimeoutMs);
        QStringList ids;
        for (const BookModel &book : f.database().getBooks())
            ids.append(book.bookId.value_or(QString()));
        ids.sort();
        QCOMPARE(ids.join(u','), what.section(u' ', 1));
    } else if (what == u"full screen") {
        QTRY_VERIFY_WITH_TIMEOUT(f.container.read<shell::FullScreenState>().value(), kTimeoutMs);
    } else if (what == u"back" || what == u"home page") {
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, kTimeoutMs);
    } else if (what == u"payment") {
        // Signed on to the page asked for, opened in the browser, back to the web host's home.
        QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(FakeHost::apis, u"/v1/member/sso/pagora/"_s).isEmpty(),
                                 kTimeoutMs);
        QCOMPARE(f.service.lastRequest(FakeHost::apis, u"/v1/member/sso/pagora/"_s).queryValue(u"next"_s),
                 std::optional<QString>(f.web(u"/v3/pay?plan=1"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(f.calls.filter(u"browser "_s).size(), 1, kTimeoutMs);
        QVERIFY2(f.calls.filter(u"browser "_s).first().startsWith(u"browser "_s + f.web()),
                 qPrintable(f.calls.join(u'|')));
        QCOMPARE(rail.tab(), GnbTab::home);
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/")), homeLoads + 1, kTimeoutMs);
        QVERIFY(f.idle());
    } else if (what == u"shelf tab") {
        QTRY_COMPARE_WITH_TIMEOUT(rail.tab(), GnbTab::shelf, kTimeoutMs);
        if (function == u"myshelf") {
            // The library page replaces this one: a message posted meanwhile would be lost.
            QTRY_COMPARE_WITH_TIMEOUT(f.loads(QStringLiteral("/v4/library/900")), 1, kTimeoutMs);
            QVERIFY(f.idle());
        }
    } else if (what.startsWith(u"route ")) {
        QTRY_COMPARE_WITH_TIMEOUT(f.container.read<shell::RouteNotifier>().router()->location(), what.section(u' ', 1),
                                  kTimeoutMs);
    } else if (what.startsWith(u"user data")) {
        // Without member information its values are the text null, as in the login cookie.
        const QStringList values
            = what == u"user data"_s ? QStringList{u"null"_s, u"null"_s, u"null"_s} : what.section(u' ', 2).split(u' ');
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, QStringLiteral("userData")).size(), 1, kTimeoutMs);
        QCOMPARE(pageEvents(f.service, QStringLiteral("userData")).first().toObject(),
                 (QJsonObject{{QStringLiteral("session_id"), MessageFixture::kSession},
                              {QStringLiteral("library_seq"), values.at(0)},
                              {QStringLiteral("mem_seq"), values.at(1)},
                              {QStringLiteral("free_payment_target_yn"), values.at(2)}}));
        QVERIFY(!f.console.contains(MessageFixture::kSession));
    } else {
        QVERIFY2(effect.isEmpty(), qPrintable(effect));
    }

    // The reply the page sees, or none.
    if (data == kNoReply) {
        QVERIFY(f.settle());
        QVERIFY(f.repliesTo(expectedId).isEmpty());
        for (const QJsonObject &reply : f.replies()) {
            if (reply.contains(u"funcName"_s)) {
                // myshelf's callback to the library page, which is not a reply.
                QCOMPARE(function, u"myshelf"_s);
                QCOMPARE(reply.value(u"params"_s).toObject(), (QJsonObject{{u"library_seq"_s, u"900"_s}}));
                continue;
            }
            if (function == u"myshelf" && reply.value(u"id"_s).toString().startsWith(u'm')) {
                // The library page's own messages, numbered by its script.
                continue;
            }
            if (kind == u"stored" && reply.value(u"name"_s) == u"webviewVisibility"_s) {
                // The queue's word to the page after each item: its lists changed.
                QCOMPARE(reply.value(u"data"_s).toArray(), (QJsonArray{u"GET_BOOK_EPISODE_LIST"_s}));
                continue;
            }
            QCOMPARE(reply.value(QStringLiteral("name")).toString(), QStringLiteral("getBookDownloadCount"));
        }
        return;
    }
    if (data.startsWith('*')) {
        QTRY_COMPARE_WITH_TIMEOUT(pageEvents(f.service, u"list"_s).size(), 1, kTimeoutMs);
        const QJsonObject list = pageEvents(f.service, u"list"_s).first().toObject();
        QCOMPARE(list.value(u"id"_s).toString(), expectedId);
        QCOMPARE(list.value(u"name"_s).toString(), function);
        const QByteArray expected = data.mid(1);
        const QStringList seqs = list.value(u"seqs"_s).toString().split(u',', Qt::SkipEmptyParts);
        if (expected.contains(','))
            QCOMPARE(seqs.join(u','), QString::fromUtf8(expected));
        else
            QCOMPARE(seqs.size(), expected.toInt());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.repliesTo(expectedId).size(), 1, kTimeoutMs);
    const QJsonObject reply = f.repliesTo(expectedId).first();
    QCOMPARE(reply.keys(), (QStringList{QStringLiteral("data"), QStringLiteral("id"), QStringLiteral("name")}));
    QCOMPARE(reply.value(QStringLiteral("name")).toString(), function);
    QCOMPARE(reply.value(QStringLiteral("data")), parsed(data));
    // The members in the order the pages read them: id, name, data.
    for (const RecordedRequest &request : f.service.requests(FakeHost::web, u"/__event"_s)) {
        const QString text = request.queryValue(u"data"_s).value_or(QString());
        if (request.queryValue(u"kind"_s) != u"reply"_s || !text.contains(function))
            continue;
        QVERIFY2(text.startsWith(u"{\"id\":"_s) && text.indexOf(u"\"name\":"_s) < text.indexOf(u"\"data\":"_s),
                 qPrintable(text));
    }
}

} // namespace tindral::test
