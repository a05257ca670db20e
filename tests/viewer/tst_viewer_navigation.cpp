// Episode, series and detail navigation from the reader page, with a real viewer window on the
// fixture page, the fake service over loopback and an owner that scripts the episode check and
// download: the page functions the client calls back, the switch to another episode, the next
// volume and the detail page.

#include "listener_fixture.h"
#include "recording_owner.h"
#include "service/http/network_state_notifier.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;
using namespace Qt::StringLiterals;

namespace {

// Replaces four functions the client calls on the page with recorders that append [name, value] to
// window.__calls, in call order. The script ends in true so that run() returns something the
// openers can check: if the script throws, for instance because __calls does not exist, they
// report failure.
constexpr auto kCapturePageCalls
    = "['setEpisodes', 'episodeDownloaded', 'downloadPercentage', 'onGetReviewData'].forEach(function (name) {"
      " window[name] = function (value) { window.__calls.push([name, value]); }; }); true";

// A listener run whose viewer flows all go to one recording owner.
struct NavigationRun
{
    // Declared before the owner, whose initializer below uses l.h.
    ListenerHarness l;
    // The viewers get this same object when an item is opened, so a test can change how it behaves
    // between the opening and a post, and read its calls afterwards.
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>(l.h);

    bool openBook(FileTypeCode type = FileTypeCode::epub)
    {
        // Stored before the opening, which is given just the id and has to find the book's row.
        l.h.saveBook(u"B1"_s, type);
        awaitTask(l.h.viewers->openBookViewer(u"B1"_s, QString(), owner));
        // The recorders go in once the reader is there: a page loaded later would bring its own
        // functions back. If the reader does not appear, the script is not run.
        return l.h.waitForReader() && l.h.run(QLatin1String(kCapturePageCalls)).toBool();
    }
    bool openEpisode(const QString &uuid, FileTypeCode type)
    {
        // The type is that of the book: the episode is saved under B1 and takes its type from
        // there.
        const BookModel book = l.h.saveBook(u"B1"_s, type);
        l.h.saveEpisode(uuid, book);
        awaitTask(l.h.viewers->openEpisodeViewer(uuid, QString(), owner));
        return l.h.waitForReader() && l.h.run(QLatin1String(kCapturePageCalls)).toBool();
    }
    // The page calls so far, as [name, value] pairs.
    QJsonArray pageCalls()
    {
        // The calls leave the page as JSON text and are parsed here, which keeps nested objects,
        // their order and the difference between null and a missing value.
        return QJsonDocument::fromJson(l.h.run(u"JSON.stringify(window.__calls)"_s).toString().toUtf8()).array();
    }
    // Gives the values alone, in the order of the calls. A call with null still adds an entry, so
    // the size counts calls, not results.
    QJsonArray callsNamed(const QString &name)
    {
        QJsonArray found;
        for (const QJsonValue &call : pageCalls()) {
            if (call.toArray().at(0).toString() == name)
                found.append(call.toArray().at(1));
        }
        return found;
    }
    // A post of a JSON text body on the page's named interface, or the same as a web message.
    void post(bool named, const QString &name, const QString &text)
    {
        // On the named interface the text is the message itself. As a web message it is one string
        // inside the array [name, text], so its JSON is encoded a second time.
        if (named)
            l.postNamedText(name, text);
        else
            l.postWeb(QString::fromUtf8(QJsonDocument(QJsonArray{name, text}).toJson(QJsonDocument::Compact)));
    }
    void goOffline()
    {
        // Changing the monitor is not enough: the client acts on the notifier's state, which
        // follows later, and a post made before that would still count as online.
        l.h.monitor.change({platform::ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(l.h.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected,
                                  10000);
    }
    // Online, asks for another book's episodes and waits for their list: a request an earlier
    // post on the channel started went out first, and the service has it by then.
    [[nodiscard]] bool otherBooksEpisodesAnswered()
    {
        const auto network = [this] { return l.h.container.read<NetworkStateNotifier>().state(); };
        // A run that went offline has to come back first, as a request for episodes made offline
        // is left without an answer.
        if (network() != NetworkState::connected) {
            l.h.monitor.change({platform::ConnectionKind::ethernet});
            if (!QTest::qWaitFor([&] { return network() == NetworkState::connected; }, 5000))
                return false;
        }
        // Counted before the post, so that lists which arrived earlier do not end the wait. The
        // list may be null: a failed request is answered to the page as well.
        const qsizetype before = callsNamed(u"setEpisodes"_s).size();
        l.postNamedText(u"getEpisodes"_s, uR"({"bookId": 13, "page": 1, "size": 1})"_s);
        return QTest::qWaitFor([&] { return callsNamed(u"setEpisodes"_s).size() > before; }, 10000);
    }
};

} // namespace

// Waits poll for a state, with a limit of mostly 10 s, because page, service and window answer
// through the event loop. Where a test expects that nothing happens, it first waits for something
// that comes later.
class tst_viewer_navigation : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, and the web engine has
    // to be initialized before that point.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void getEpisodes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("answer");
        // The default query of the list: page 2 as text or as a number gives the same result.
        const QString asked = u"page=2&size=20&ordering=sort_number"_s;
        // The page may send its numbers as text; without an ordering, sort_number is used.
        QTest::addRow("text page, default ordering")
            << uR"({"bookId": 12, "page": "2", "size": 20})"_s << true << 200 << asked << u"list"_s;
        QTest::addRow("given ordering") << uR"({"bookId": "12", "page": 2, "size": "20", "ordering": "-sort"})"_s
                                        << true << 200 << u"page=2&size=20&ordering=-sort"_s << u"list"_s;
        // A page that is not a number stops the call before the service: both the query and the
        // answer are empty, unlike a failed request, which gives the page null.
        QTest::addRow("page not a number")
            << uR"({"bookId": 12, "page": "x", "size": 20})"_s << true << 200 << QString() << QString();
        QTest::addRow("offline") << uR"({"bookId": 12, "page": 2, "size": 20})"_s << false << 200 << QString()
                                 << QString();
        QTest::addRow("list request fails")
            << uR"({"bookId": 12, "page": 2, "size": 20})"_s << true << 500 << asked << u"null"_s;
    }
    void getEpisodes()
    {
        QFETCH(QString, body);
        QFETCH(bool, online);
        QFETCH(int, replyStatus);
        QFETCH(QString, query);
        QFETCH(QString, answer);
        NavigationRun n;
        // This stores E1 on the way, which later makes it the downloaded one of the two listed
        // episodes.
        QVERIFY(n.openEpisode(u"E1"_s, FileTypeCode::storyComic));
        const QString path = u"/contents/content/12/episodes/"_s;
        // The reply names one episode that is stored, E1, and one that is not, E9. Neither carries
        // is_download, so the flag checked below has to come from the client.
        n.l.h.service.on(FakeHost::apis, "GET", path,
                         replyStatus == 200
                             ? FakeReply::json(QJsonObject{{u"count"_s, 2},
                                                           {u"results"_s,
                                                            QJsonArray{QJsonObject{{u"episode_uuid"_s, u"E1"_s}},
                                                                       QJsonObject{{u"episode_uuid"_s, u"E9"_s}}}}})
                             : FakeReply::empty(replyStatus));
        // Done after the reader has opened, so that just the page's request meets the missing
        // network.
        if (!online)
            n.goOffline();
        n.l.postNamedText(u"getEpisodes"_s, body);
        QVERIFY(n.l.handled());
        if (answer.isEmpty()) {
            // Silence cannot be waited for. A request for book 13 is sent behind the first post
            // instead; once its list is back, a request for book 12 would have been recorded too.
            QVERIFY(n.otherBooksEpisodesAnswered());
            QVERIFY(n.l.h.service.requests(FakeHost::apis, path).isEmpty());
            // The other book's list alone.
            QCOMPARE(n.callsNamed(u"setEpisodes"_s).size(), 1);
            // Shows that the one list counted above belongs to book 13.
            QCOMPARE(n.l.h.service.requests(FakeHost::apis, u"/contents/content/13/episodes/"_s).size(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(n.callsNamed(u"setEpisodes"_s).size(), 1, 10000);
        // Compares the raw text, so the order of the parameters counts as well as their values.
        QCOMPARE(n.l.h.service.lastRequest(FakeHost::apis, path).rawQuery, query);
        const QJsonValue list = n.callsNamed(u"setEpisodes"_s).first();
        if (answer == u"null"_s) {
            // The page has to be told of the failure with an explicit null, or it would go on
            // waiting for its list.
            QVERIFY(list.isNull());
            return;
        }
        const QJsonArray results = list.toObject().value(u"results"_s).toArray();
        QCOMPARE(results.size(), 2);
        // True for E1, which is in the local database, and false for E9, although the service
        // listed them alike.
        QCOMPARE(results.at(0).toObject().value(u"is_download"_s), QJsonValue(true));
        QCOMPARE(results.at(1).toObject().value(u"is_download"_s), QJsonValue(false));
    }

    void openEpisode_data()
    {
        QTest::addColumn<FileTypeCode>("type");
        // The trailing underscore is needed because case is a keyword.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("expected"); // the episodeDownloaded value, "none" for no call
        // The page claims the episode is downloaded but the database has no row for it, so the
        // switch ends with null and no download is tried.
        QTest::addRow("downloaded, not stored") << FileTypeCode::epub << u"missing"_s << u"null"_s;
        QTest::addRow("downloaded, stored") << FileTypeCode::epub << u"stored"_s << u"body"_s;
        // The offline row and the two message rows compare the text shown to the member, so a
        // changed wording has to be changed here too.
        QTest::addRow("offline") << FileTypeCode::epub << u"offline"_s << u"오프라인 모드입니다."_s;
        QTest::addRow("story comic download") << FileTypeCode::storyComic << u"download"_s << u"body"_s;
        QTest::addRow("EPUB download") << FileTypeCode::epub << u"download"_s << u"body"_s;
        QTest::addRow("download fails") << FileTypeCode::epub << u"fails"_s << u"null"_s;
        // An error message from the service reaches the page unchanged, whereas the busy row below
        // gets a text of the client's own, chosen by the status.
        QTest::addRow("service message") << FileTypeCode::epub << u"refused"_s << u"권한 없음"_s;
        QTest::addRow("status message") << FileTypeCode::epub << u"busy"_s
                                        << u"다운로드 중인 파일이 있습니다.\n완료후에 다시 시도해주세요"_s;
        // Code 5132 is the exception among the refusals: the page hears nothing, the owner's pay
        // modal comes up and the window closes.
        QTest::addRow("subscription needed") << FileTypeCode::epub << u"5132"_s << u"none"_s;
    }
    void openEpisode()
    {
        QFETCH(FileTypeCode, type);
        QFETCH(QString, case_);
        QFETCH(QString, expected);
        NavigationRun n;
        QVERIFY(n.openEpisode(u"E1"_s, type));
        // Only this case has E2 in the database. The book may be dereferenced without a check
        // because openEpisode() above has just saved B1.
        if (case_ == u"stored"_s)
            n.l.h.saveEpisode(u"E2"_s, *n.l.h.db().getBook(u"B1"_s));
        if (case_ == u"offline"_s)
            n.goOffline();
        // The owner is changed after E1 has opened, so its answers affect the switch to E2 and not
        // the opening.
        if (case_ == u"fails"_s)
            n.owner->downloads = false;
        if (case_ == u"refused"_s)
            n.owner->status = EpisodeStatusModel::orderCheckFail(Errors{.code = 4001, .message = u"권한 없음"_s});
        if (case_ == u"busy"_s)
            n.owner->status.status = EpisodeOpenStatus::downloading;
        if (case_ == u"5132"_s)
            n.owner->status = EpisodeStatusModel::orderCheckFail(Errors{.code = 5132, .message = u"구독"_s});
        // A failed check returns from the test function at once, so the console lines are printed
        // from a guard that runs on every way out.
        const auto explain = qScopeGuard([&n] {
            if (QTest::currentTestFailed())
                qInfo() << n.l.console.lines();
        });
        // Decides the path taken: with isDownload true the client looks for a stored episode,
        // otherwise it asks the owner to check and download it.
        const bool downloaded = case_ == u"missing"_s || case_ == u"stored"_s;
        const QJsonObject body{
            {u"episode_uuid"_s, u"E2"_s},
            {u"book"_s,
             QJsonObject{{u"book_id"_s, u"B1"_s}, {u"file_type_code"_s, type == FileTypeCode::storyComic ? 911 : 288}}},
            {u"isDownload"_s, downloaded}};
        n.l.postNamed(u"openEpisode"_s, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));

        if (expected == u"none"_s) {
            // No page call is expected, so the test waits for what happens instead: first the pay
            // modal, then the closing of the window.
            QTRY_VERIFY_WITH_TIMEOUT(n.owner->calls.contains(u"payModal"_s), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->window(), 10000);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(n.callsNamed(u"episodeDownloaded"_s).size(), 1, 10000);
        const QJsonValue result = n.callsNamed(u"episodeDownloaded"_s).first();
        // Read after the page was called, when the switch has settled. The item it serves shows
        // whether the switch took place.
        const std::shared_ptr<ViewerWindowContext> context = n.l.h.viewers->context();
        if (expected == u"null"_s) {
            QVERIFY(result.isNull());
            // A switch that fails leaves the window with E1, so the reader goes on with the
            // episode it was showing.
            QCOMPARE(context->itemId(), u"E1"_s);
        } else if (expected == u"body"_s) {
            QCOMPARE(result.toObject().value(u"episode_uuid"_s).toString(), u"E2"_s);
            // The window now serves the other episode, with its own settings.
            QCOMPARE(context->itemId(), u"E2"_s);
            // The settings have to follow the item: kept from E1, later changes would be stored
            // for the wrong episode.
            QCOMPARE(context->viewerSetting.episodeUuid, std::optional<QString>(u"E2"_s));
        } else {
            // Refusals come as an object with errorMessage, unlike the bare null of a failed
            // download, and the window stays with E1.
            QCOMPARE(result.toObject().value(u"errorMessage"_s).toString(), expected);
            QCOMPARE(context->itemId(), u"E1"_s);
        }
        if (case_ == u"download"_s) {
            // The check has to come before the download, and the exact list also rules out a
            // second attempt.
            QCOMPARE(n.owner->calls, (QStringList{u"check E2"_s, u"openEpisode E2 1"_s}));
            // Progress is passed on for story comics alone, as 10, 45 and 99 in that order; an
            // EPUB download is silent until episodeDownloaded. The id tells the page which episode
            // a percentage belongs to.
            QList<int> percents;
            for (const QJsonValue &progress : n.callsNamed(u"downloadPercentage"_s)) {
                QCOMPARE(progress.toObject().value(u"id"_s).toString(), u"E2"_s);
                percents.append(progress.toObject().value(u"loadPercentage"_s).toInt());
            }
            QCOMPARE(percents, type == FileTypeCode::storyComic ? (QList<int>{10, 45, 99}) : QList<int>{});
        }
    }

    // A switch to another episode changes the item the handlers serve (its book's audio kind,
    // read-aloud flag and series count, the episode's number), but not the window's own values:
    // the title, cover and type of the book data, the reading log's method and the audio code of a
    // next-volume request stay those of the book the window was opened with.
    void episodeSwitchKeepsTheWindowsOwnValues()
    {
        NavigationRun n;
        ViewerHarness &h = n.l.h;
        // The books B1 and B3 differ in each property read later, so a value shows which of the
        // two it came from: a totalCount of 4 would be B1's, 12 is B3's.
        BookModel first = h.saveBook(u"B1"_s, FileTypeCode::docentBook, u"첫 책"_s);
        first.contentThumbUrl = u"http://img/B1.jpg"_s;
        first.ttsYn = u"Y"_s;
        first.seriesCount = 4;
        // Saved a second time, because the helper had stored the row before the cover, the
        // read-aloud flag and the series count were set.
        h.db().saveBook(first);
        h.saveEpisode(u"E1"_s, first);
        BookModel other = h.saveBook(u"B3"_s, FileTypeCode::epubAudioBook, u"다른 책"_s);
        other.contentThumbUrl = u"http://img/B3.jpg"_s;
        other.ttsYn = u"N"_s;
        other.seriesCount = 12;
        h.db().saveBook(other);
        EpisodeModel second = h.saveEpisode(u"E2"_s, other);
        // The number belongs to the episode, not to its book, and is what getBookData has to
        // return as sortNumber after the switch.
        second.sortNumber = 5;
        h.db().saveEpisode(second);
        // The client reads a book's audio code from its row but never writes it.
        h.db().database().connection().exec(u"UPDATE book SET audio_code = 'A-1' WHERE book_id = 'B1'"_s);
        h.db().database().connection().exec(u"UPDATE book SET audio_code = 'A-3' WHERE book_id = 'B3'"_s);
        // Collects the logs from both service hosts, so the test does not depend on which of them
        // the client uses for this path.
        const auto readingLogs = [&h] {
            QList<QJsonObject> logs;
            for (const FakeHost host : {FakeHost::api, FakeHost::apis}) {
                for (const RecordedRequest &request : h.service.requests(host, u"/v3/viewer/readingbooklog/"_s))
                    logs.append(QJsonDocument::fromJson(request.body).object());
            }
            return logs;
        };
        // Opened directly and not through the run's openEpisode(), which would save B1 again with
        // default values and lose those set above.
        awaitTask(h.viewers->openEpisodeViewer(u"E1"_s, QString(), n.owner));
        QVERIFY(h.waitForReader());
        QVERIFY(h.run(QLatin1String(kCapturePageCalls)).toBool());
        // The reader's own "audioState" as it starts.
        QTRY_COMPARE_WITH_TIMEOUT(readingLogs().size(), 1, 10000);

        // E2 is stored and isDownload is true, so the switch needs no download by the owner.
        const QJsonObject body{
            {u"episode_uuid"_s, u"E2"_s},
            {u"book"_s,
             QJsonObject{{u"book_id"_s, u"B3"_s}, {u"file_type_code"_s, serviceCode(FileTypeCode::epubAudioBook)}}},
            {u"isDownload"_s, true}};
        n.l.postNamed(u"openEpisode"_s, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QTRY_COMPARE_WITH_TIMEOUT(n.callsNamed(u"episodeDownloaded"_s).size(), 1, 10000);
        const std::shared_ptr<ViewerWindowContext> context = h.viewers->context();
        // Both ids have to move: the episode's and that of its book, which is another one than the
        // window was opened with.
        QCOMPARE(context->itemId(), u"E2"_s);
        QCOMPARE(context->bookId(), u"B3"_s);

        // Asks the way the reader page does, so that the data passes through the message handler
        // and not just the context. The answer is JSON text.
        const QJsonObject data
            = QJsonDocument::fromJson(h.run(u"window.__ask('getBookData')"_s).toString().toUtf8()).object();
        // The window's.
        QCOMPARE(data.value(u"bookName"_s).toString(), u"첫 책"_s);
        // The key is spelled this way in the data the page receives.
        QCOMPARE(data.value(u"corverImage"_s).toString(), u"http://img/B1.jpg"_s);
        // Still the type of B1, although the episode now shown belongs to an epubAudioBook.
        QCOMPARE(data.value(u"fileTypeCode"_s).toInt(), serviceCode(FileTypeCode::docentBook));
        // The item's.
        QCOMPARE(data.value(u"audioCode"_s).toString(), u"mp3"_s);
        // B1 has Y here, so N can come only from the new item's book.
        QCOMPARE(data.value(u"ttsYn"_s).toString(), u"N"_s);
        QCOMPARE(data.value(u"totalCount"_s).toInt(), 12);
        QCOMPARE(data.value(u"sortNumber"_s).toInt(), 5);

        // One log was sent when the reader started, so this post has to bring the count to 2;
        // waiting for that keeps last() from reading the first one.
        n.l.postNamed(u"audioState"_s, u"null"_s);
        QTRY_COMPARE_WITH_TIMEOUT(readingLogs().size(), 2, 10000);
        const QJsonObject log = readingLogs().last();
        // One log mixes both sources: the method follows the docentBook the window was opened
        // with, the book number the item now served.
        QCOMPARE(log.value(u"method"_s).toString(), u"docentbooklog"_s);
        QCOMPARE(log.value(u"book_seq"_s).toString(), u"B3"_s);

        // Called directly, as the body can then be checked without closing the window. The page's
        // text names just the book; the audio code is added from the context, and it is A-1 of B1,
        // not A-3 of B3.
        const QJsonObject next
            = ViewerWebviewListenerUtil::nextSeriesBody(QJsonValue(uR"({"book_id": "B2"})"_s), *context);
        QCOMPARE(next.value(u"book_id"_s).toString(), u"B2"_s);
        QCOMPARE(next.value(u"audioCode"_s).toString(), u"A-1"_s);
        awaitTask(h.viewers->closeViewer());
    }

    // A switch to another episode that is still downloading when its window closes: the episode
    // stays stored, but nothing opens it any more. The server keeps its item, and nothing of the
    // episode (sync, settings, open log) goes to the service.
    void episodeSwitchOutlivingItsWindowOpensNothing()
    {
        NavigationRun n;
        QVERIFY(n.openEpisode(u"E1"_s, FileTypeCode::epub));
        // Keeps the context alive past the window, so that its item can still be read after the
        // close.
        const std::shared_ptr<ViewerWindowContext> context = n.l.h.viewers->context();
        // The member closes the window while the episode downloads.
        n.owner->writeFiles = [&n](const QString &) {
            // Runs in the middle of the owner's download, so the window is gone before the switch
            // continues. The check covers a call that finds it closed already.
            if (ViewerWindow *window = n.l.h.viewers->window())
                window->close();
        };
        // Drops what the opening of E1 sent, so that the loop at the end sees the requests of the
        // switch and the close alone.
        n.l.h.service.clearRequests();
        // With isDownload false the switch goes through the owner's download, which is where the
        // close happens.
        const QJsonObject body{{u"episode_uuid"_s, u"E2"_s},
                               {u"book"_s, QJsonObject{{u"book_id"_s, u"B1"_s}, {u"file_type_code"_s, 288}}},
                               {u"isDownload"_s, false}};
        n.l.postNamed(u"openEpisode"_s, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        QTRY_VERIFY_WITH_TIMEOUT(n.owner->calls.contains(u"openEpisode E2 1"_s), 10000);
        QVERIFY(!n.l.h.viewers->window());

        // The server answers in order: a command the switch sent was answered before this one,
        // and the switch went on from there before this answer arrived.
        QCOMPARE(awaitTask(n.l.h.server->sendCommand(ServerCommand::bookOpen)),
                 std::optional<QString>(u"localServerOk"_s));
        // The switch stopped before it gave the server the new episode.
        QCOMPARE(context->itemId(), u"E1"_s);
        // A close goes on after its window has gone and may still send requests, so it has to end
        // before the recorded ones are searched.
        QTRY_COMPARE_WITH_TIMEOUT(n.l.h.viewers->runningCloses(), 0, 10000);
        // The download itself was completed: the episode is kept for a later opening.
        QVERIFY(n.l.h.db().getEpisode(u"E2"_s).has_value());
        for (const RecordedRequest &request : n.l.h.service.requests())
            QVERIFY2(!request.path.contains(u"E2"_s), qPrintable(request.path));
    }

    // A switch to the next volume that opens nothing takes the loading overlay down again: the
    // close left it up for the next reader, and it would cover the main window for good.
    void nextSeriesOpeningNothingHidesTheOverlay_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("owner"); // refuses, fails
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("opened"); // the owner's call, "" for none
        const QString next = uR"({"book_id": "B2", "book_seq": "B2"})"_s;
        QTest::addRow("book: open flow refuses") << true << false << u"refuses"_s << next << u"openBookBySeq B2"_s;
        QTest::addRow("book: open flow refuses, web message")
            << false << false << u"refuses"_s << next << u"openBookBySeq B2"_s;
        // For an episode the owner is asked for E1 again, not for the B2 of the body: the window's
        // item is an episode and stays the one to open.
        QTest::addRow("episode: download refused") << true << true << u"refuses"_s << next << u"openEpisode E1 0"_s;
        QTest::addRow("book: open flow fails") << true << false << u"fails"_s << next << u"openBookBySeq B2"_s;
        // Without book_id the switch ends before the owner is asked. The window has closed by
        // then, so the overlay has to go down here too.
        QTest::addRow("next book without its id")
            << true << false << QString() << uR"({"book_seq": "B2"})"_s << QString();
    }
    void nextSeriesOpeningNothingHidesTheOverlay()
    {
        QFETCH(bool, named);
        QFETCH(bool, episode);
        QFETCH(QString, owner);
        QFETCH(QString, body);
        QFETCH(QString, opened);
        NavigationRun n;
        QVERIFY(episode ? n.openEpisode(u"E1"_s, FileTypeCode::epub) : n.openBook());
        // Names B2 as the next book, so the switch has something to open and what stops it is the
        // owner or the page's body.
        n.l.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/B1/"_s,
                         FakeReply::json(QJsonObject{
                             {u"data"_s, QJsonObject{{u"after_book"_s, QJsonObject{{u"book_id"_s, u"B2"_s}}}}}}));
        // Refusing turns off both switches, as a book row meets opensBooks and an episode row
        // downloads. Failing leaves them on and sets openFails instead: the open starts and then
        // breaks off.
        n.owner->opensBooks = owner != u"refuses"_s;
        n.owner->downloads = owner != u"refuses"_s;
        n.owner->openFails = owner == u"fails"_s;
        // Forgets the overlay calls of the first opening, so the show and hide found below belong
        // to the switch.
        n.l.h.overlays.calls.clear();
        n.post(named, u"nextSeries"_s, body);
        // The window closes before the next item is tried, so it is gone even though nothing opens
        // afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->window(), 10000);
        // The flag goes down once the switch has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->isNextSeries(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(n.l.h.viewers->runningCloses(), 0, 10000);
        // An exact list: the owner is asked once, or not at all when the body lacks the id.
        QCOMPARE(n.owner->calls, opened.isEmpty() ? QStringList() : QStringList{opened});
        // Requires that the overlay went up at all, since a run that had not shown it would meet
        // the last check without hiding anything.
        QVERIFY(n.l.h.overlays.calls.contains(u"show"_s));
        QCOMPARE(n.l.h.overlays.calls.last(), u"hide"_s);
        QVERIFY(!n.l.h.overlays.shown);
    }

    void nextSeriesRequestFails_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addRow("named interface") << true;
        QTest::addRow("web message") << false;
    }
    // A failed next-book request leaves the window open and the series flag down, so a later close
    // hides its overlay.
    void nextSeriesRequestFails()
    {
        QFETCH(bool, named);
        NavigationRun n;
        QVERIFY(n.openBook());
        // Scripted after the opening, so just the switch meets the failure. Compare the empty 200
        // reply in nextSeriesOpensTheNextItem, which counts as "no next item" and not as an error.
        n.l.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/B1/"_s, FakeReply::empty(500));
        n.post(named, u"nextSeries"_s, uR"({"book_id": "B2", "book_seq": "B2"})"_s);
        QTRY_VERIFY_WITH_TIMEOUT(n.l.h.service.requests(FakeHost::apis, u"/v3/viewer/next/B1/"_s).size() >= 2, 10000);
        // The flag goes down as the switch ends, after anything it started.
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->isNextSeries(), 10000);
        // The request comes before the close: as it failed, the member keeps the open reader and
        // no close was begun.
        QVERIFY(n.l.h.viewers->window());
        QCOMPARE(n.l.h.viewers->runningCloses(), 0);
        // From here on an ordinary close is tested. Were the series flag still up, the close would
        // leave the overlay for a next reader that does not come.
        n.l.h.overlays.calls.clear();
        awaitTask(n.l.h.viewers->closeViewer());
        QVERIFY(n.l.h.overlays.calls.contains(u"hide"_s));
        QVERIFY(n.owner->calls.isEmpty());
    }

    // Both channels open the next item the service names; without one, only the named interface's
    // form opens the item the page names.
    void nextSeriesOpensTheNextItem_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<bool>("information");
        QTest::addColumn<QString>("opened");
        // With next information both channels behave alike, so these rows are made for both; the
        // four rows after the loop are where they differ.
        for (const bool named : {true, false}) {
            const char *channel = named ? "named interface" : "web message";
            QTest::addRow("%s: book, next volume", channel) << named << false << true << u"openBookBySeq B2"_s;
            QTest::addRow("%s: episode, opened again", channel) << named << true << true << u"openEpisode E1 0"_s;
        }
        // The service names nothing, but the named interface falls back on the B2 in the page's
        // body.
        QTest::addRow("named interface: no next information") << true << false << false << u"openBookBySeq B2"_s;
        QTest::addRow("named interface: episode, no next information")
            << true << true << false << u"openEpisode E1 0"_s;
        // The web message has no such fallback: the window closes and the owner is not asked for
        // anything.
        QTest::addRow("web message: no next information") << false << false << false << QString();
        QTest::addRow("web message: episode, no next information") << false << true << false << QString();
    }
    void nextSeriesOpensTheNextItem()
    {
        QFETCH(bool, named);
        QFETCH(bool, episode);
        QFETCH(bool, information);
        QFETCH(QString, opened);
        NavigationRun n;
        QVERIFY(episode ? n.openEpisode(u"E1"_s, FileTypeCode::epub) : n.openBook());
        // The reply without information is a success with an empty body, not an error, so the
        // switch goes on to close the window.
        n.l.h.service.on(FakeHost::apis, "GET", u"/v3/viewer/next/B1/"_s,
                         information ? FakeReply::json(QJsonObject{
                             {u"data"_s, QJsonObject{{u"after_book"_s, QJsonObject{{u"book_id"_s, u"B2"_s}}}}}})
                                     : FakeReply::empty());
        n.l.h.overlays.calls.clear();
        n.post(named, u"nextSeries"_s, uR"({"book_id": "B2", "book_seq": "B2"})"_s);
        // Holds in all rows, also in those that open nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->window(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->isNextSeries(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(n.l.h.viewers->runningCloses(), 0, 10000);
        // The flag is down and no close is running at this point, so a call to the owner would
        // have been made by now.
        if (opened.isEmpty()) {
            QVERIFY(n.owner->calls.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(n.owner->calls, QStringList{opened}, 10000);
        // The close kept the overlay up for the next item, which showed it again.
        QVERIFY(!n.l.h.overlays.calls.contains(u"hide"_s));
        // Together with the missing hide, this shows the overlay stayed up from the close until
        // the next item.
        QVERIFY(n.l.h.overlays.calls.contains(u"show"_s));
    }

    void getReviewData_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasReview");
        QTest::addRow("reviewed") << 200 << true;
        QTest::addRow("review request fails") << 500 << false;
    }
    void getReviewData()
    {
        QFETCH(int, status);
        QFETCH(bool, hasReview);
        NavigationRun n;
        QVERIFY(n.openBook());
        // Scripted on both hosts, so the test does not depend on which one the client asks for
        // reviews.
        for (const FakeHost host : {FakeHost::api, FakeHost::apis})
            n.l.h.service.on(host, "GET", u"/v3/review/point/B1/"_s,
                             status == 200 ? FakeReply::json(QJsonObject{{u"point"_s, 5}}) : FakeReply::empty(status));
        // The function takes no argument; the page sends null as its body.
        n.l.postNamed(u"getReviewData"_s, u"null"_s);
        QTRY_COMPARE_WITH_TIMEOUT(n.callsNamed(u"onGetReviewData"_s).size(), 1, 10000);
        const QJsonObject data = n.callsNamed(u"onGetReviewData"_s).first().toObject();
        // The default is the opposite of the expected value, so a missing or non-boolean hasReview
        // fails in both rows. Plain toBool() would read a missing one as false and pass the
        // second.
        QCOMPARE(data.value(u"hasReview"_s).toBool(!hasReview), hasReview);
        // Present in both rows: the address is built from the book id and does not need the review
        // request to succeed.
        QCOMPARE(data.value(u"reviewWriteUrl"_s).toString(),
                 n.l.h.service.baseUrl(FakeHost::web)
                     + u"/v3/bookDetail/more/review/B1?isReadComplete=true&from_viewer=y"_s);
    }

    // The book id is one path segment of the review page's address, whatever it holds.
    void reviewWriteUrlEncodesTheBookId_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("segment");
        QTest::addRow("plain") << u"200012345"_s << u"200012345"_s;
        QTest::addRow("space") << u"12 34"_s << u"12%2034"_s;
        // The slashes are encoded and the dots are not: without a slash around them the dots are
        // plain text and cannot step up to another page.
        QTest::addRow("slash and dots") << u"../../v3/member"_s << u"..%2F..%2Fv3%2Fmember"_s;
        // Left as they are, the ? would start the query early and the # would cut off the real
        // parameters as a fragment.
        QTest::addRow("query and fragment") << u"B1?isReadComplete=false#x"_s << u"B1%3FisReadComplete%3Dfalse%23x"_s;
        // The percent sign is encoded too, so %41 arrives as those three characters and is not
        // decoded to A.
        QTest::addRow("ampersand and percent") << u"a&b%41"_s << u"a%26b%2541"_s;
        // Encoded byte by byte from UTF-8: the one Korean letter is three bytes and becomes
        // %EC%B1%85, while the digit stays.
        QTest::addRow("Korean") << u"책1"_s << u"%EC%B1%851"_s;
        // A null string stands for a book without an id; the segment is then empty and the address
        // keeps its two slashes around nothing.
        QTest::addRow("none") << QString() << QString();
    }
    void reviewWriteUrlEncodesTheBookId()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, segment);
        NavigationRun n;
        // Opened as B1 and renamed afterwards, so that the unusual ids meet the address and not
        // the loading of the reader.
        QVERIFY(n.openBook());
        // The window's book as another listing would name it.
        n.l.h.viewers->context()->book.bookId = bookId.isNull() ? std::nullopt : std::optional<QString>(bookId);
        n.l.postNamed(u"getReviewData"_s, u"null"_s);
        // No review is scripted for these ids, and the page is answered all the same, with the
        // address.
        QTRY_COMPARE_WITH_TIMEOUT(n.callsNamed(u"onGetReviewData"_s).size(), 1, 10000);
        const QString url = n.callsNamed(u"onGetReviewData"_s).first().toObject().value(u"reviewWriteUrl"_s).toString();
        QCOMPARE(url,
                 n.l.h.service.baseUrl(FakeHost::web) + u"/v3/bookDetail/more/review/"_s + segment
                     + u"?isReadComplete=true&from_viewer=y"_s);
        // Strict mode rejects a malformed address, where the default mode would repair it and hide
        // a wrong encoding.
        const QUrl parsed(url, QUrl::StrictMode);
        QVERIFY(parsed.isValid());
        // Read back as a browser would: with "B1?isReadComplete=false#x" put in unencoded, the
        // first value found would be false.
        QCOMPARE(QUrlQuery(parsed).queryItemValue(u"isReadComplete"_s), u"true"_s);
        QVERIFY(!parsed.hasFragment());
    }

    void moveToBookDetail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // The fake host's port is known only at run time, so the row holds {web}, which the test
        // replaces. The other addresses lack the mark and stay as written.
        QTest::addRow("web host page") << u"{web}/v3/bookDetail/B1"_s << true;
        // The same path on another host is refused, so it is the host that decides and not the
        // look of the path.
        QTest::addRow("another host") << u"https://elsewhere.example/v3/bookDetail/B1"_s << false;
        QTest::addRow("script address") << u"javascript:alert(1)"_s << false;
        QTest::addRow("local file") << u"file:///etc/passwd"_s << false;
    }
    void moveToBookDetail()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        NavigationRun n;
        QVERIFY(n.openBook());
        url.replace(u"{web}"_s, n.l.h.service.baseUrl(FakeHost::web));
        // Opening the reader may have logged rejections of its own, so the refused address has to
        // add exactly one to this number.
        const qsizetype rejectedBefore = n.l.rejectionLines().size();
        n.l.postNamed(u"moveToBookDetail"_s, QString::fromUtf8(QJsonDocument(QJsonObject{{u"url"_s, url}}).toJson()));
        if (!opened) {
            // The checks that follow look for things that did not happen, so the post must have
            // been dealt with first.
            QVERIFY(n.l.handled());
            QVERIFY(n.l.h.viewers->window());
            // Joined into one text to search for the call's name whatever address follows it.
            QVERIFY(!n.l.h.calls.join(u'\n').contains(u"webview.openPage"_s));
            QCOMPARE(n.l.rejectionLines().size(), rejectedBefore + 1);
            return;
        }
        // An accepted address closes the reader, and the page opens in the main webview with the
        // address unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(!n.l.h.viewers->window(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(n.l.h.calls.contains(u"webview.openPage "_s + url), 10000);
    }
};

// Unlike a guiless main this creates the full GUI application, which the viewer window needs.
QTEST_MAIN(tst_viewer_navigation)
#include "tst_viewer_navigation.moc"
