// Closing viewer windows: the requests of each kind of item, the read percent stored, the review
// prompt, and a close that always completes: through failing steps, and when the window's own
// button closed it while a new opening starts.

#include "library/state/shelf_cells.h"
#include "support/await_task.h"
#include "support/viewer_window_fixture.h"
#include "viewer/window/viewer_geometry.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <limits>
#include <stdexcept>

using namespace tindral;
using namespace tindral::test;
using namespace tindral::viewer;

namespace {

// Holds a recorded call until released.
class Gate final : public QObject
{
    Q_OBJECT
public:
    // Opens the gate for good: nothing sets the flag back, so a pass() that begins after this call
    // returns without waiting.
    void release()
    {
        // The flag goes up before the signal. A coroutine resumed by the signal that called pass()
        // again would otherwise still find the gate closed and wait for a second release.
        open = true;
        Q_EMIT released();
    }
    // Checks the flag before it awaits the signal: a signal emitted while nobody waits is lost, so
    // the flag alone lets late callers through.
    QCoro::Task<void> pass()
    {
        if (!open)
            co_await qCoro(this, &Gate::released);
    }
    bool open = false;
Q_SIGNALS:
    void released();
};

// Joins what both hosts recorded, the api host's requests first, so the list is not in order of
// sending across hosts. Nothing here filters by HTTP method.
QList<RecordedRequest> posted(const FakeService &service, const QString &path)
{
    return service.requests(FakeHost::api, path) + service.requests(FakeHost::apis, path);
}

// Whether a coroutine waits for a close sequence to end: such a wait is a connection to the
// holder's signal, which only the holder's own subclasses may ask about.
bool waitsForACloseToEnd(const ViewerWebViewStateNotifier &viewers)
{
    // isSignalConnected() is protected in QObject, and the using declaration gives it a public
    // name. The member still belongs to QObject, so its pointer can be applied to the notifier
    // without a cast, and no Peek object is ever made.
    struct Peek : QObject
    {
        using QObject::isSignalConnected;
    };
    return (viewers.*(&Peek::isSignalConnected))(QMetaMethod::fromSignal(&ViewerWebViewStateNotifier::closeFinished));
}

// A body that is not a JSON object gives an empty object, so a comparison on one of its fields
// fails in the test instead of crashing it.
QJsonObject bodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

const QString kVisibility
    = QStringLiteral("webview.runJavaScript ") + QLatin1String(ViewerWebViewStateNotifier::kWebviewVisibilityScript);

} // namespace

// The tests that open a window build their own harness as a local, so no window, database or
// request list carries over from one test or data row to the next.
class tst_viewer_close : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this static function by its name before it creates the application object,
    // which is when Qt WebEngine has to be initialized.
    static void initMain() { QtWebEngineQuick::initialize(); }

private Q_SLOTS:
    void closeWithoutWindowReturnsAtOnce()
    {
        ViewerHarness h;
        QCoro::Task<void> closing = h.viewers->closeViewer();
        // The task is ready before the event loop has turned, so the close never suspended. The
        // empty call list then shows that the main web view was not told of a close that had
        // nothing to close.
        QVERIFY(closing.isReady());
        QCOMPARE(h.calls, QStringList{});
    }

    // The episode row uses an epub book like the first row, yet expects no PC close record: the
    // item decides this, not only the file type. The audio book row is the one that expects both
    // records.
    void closeRequests_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<bool>("pcLog");
        QTest::addColumn<bool>("readingBookLog");
        QTest::newRow("epub") << int(FileTypeCode::epub) << false << true << false;
        QTest::newRow("episode") << int(FileTypeCode::epub) << true << false << false;
        QTest::newRow("mp3AudioBook") << int(FileTypeCode::mp3AudioBook) << false << true << true;
    }
    void closeRequests()
    {
        QFETCH(int, type);
        QFETCH(bool, episode);
        QFETCH(bool, pcLog);
        QFETCH(bool, readingBookLog);
        ViewerHarness h;
        const QString bookId = type == int(FileTypeCode::mp3AudioBook) ? QStringLiteral("A1") : QStringLiteral("B1");
        BookModel book = h.saveBook(bookId, FileTypeCode(type));
        book.readerName = QStringLiteral("낭독자");
        // The reader name was set on the local copy only. It has to be stored before the opening,
        // since the episode row later looks for it in the member history's detail.
        h.db().saveBook(book);
        if (episode) {
            h.saveEpisode(QStringLiteral("E1"), book);
            awaitTask(h.viewers->openEpisodeViewer(QStringLiteral("E1"), QString(), h.host));
        } else {
            awaitTask(h.viewers->openBookViewer(bookId, QString(), h.host));
        }
        QVERIFY(h.viewers->isAnyOpen());
        // Two ids run through the checks below. The window, the viewer log path and the reading
        // list go by the item's own id, E1 for an episode, while the PC close record and the
        // member history name the book.
        const QString itemId = episode ? QStringLiteral("E1") : bookId;
        QCOMPARE(h.viewers->viewerBookId(), itemId);

        awaitTask(h.viewers->closeViewer());
        QVERIFY(!h.viewers->isAnyOpen());
        QCOMPARE(h.viewers->runningCloses(), 0);

        const QList<RecordedRequest> pc = posted(h.service, QStringLiteral("/v3/viewer/pc/%1/close/").arg(bookId));
        QCOMPARE(pc.size(), pcLog ? 1 : 0);
        if (pcLog) {
            const QJsonObject record = bodyOf(pc.first());
            QCOMPARE(record.value(u"mem_seq").toInt(), 99);
            QCOMPARE(record.value(u"library_seq").toInt(), 7);
            QVERIFY(record.contains(u"view_time"));
            // The blank shows that date and time are written as two words, not joined by the "T"
            // of ISO 8601.
            QVERIFY(record.value(u"read_at").toString().contains(QLatin1Char(' ')));
        }
        const QList<RecordedRequest> reading = posted(h.service, QStringLiteral("/v3/viewer/readingbooklog/"));
        QCOMPARE(reading.size(), readingBookLog ? 1 : 0);
        if (readingBookLog) {
            const QJsonObject record = bodyOf(reading.first());
            QCOMPARE(record.value(u"method").toString(), QStringLiteral("readingbooklog"));
            QCOMPARE(record.value(u"mode").toString(), QStringLiteral("close"));
            QCOMPARE(record.value(u"book_seq").toString(), bookId);
            QCOMPARE(record.value(u"os_div").toString(), QStringLiteral("F"));
        }

        // One request over both hosts together: the history goes to a single host and is not sent
        // twice. It is read without polling, so it has to be out by the time closeViewer()
        // completes.
        const QList<RecordedRequest> history = posted(h.service, QStringLiteral("/v3/member/history/"));
        QCOMPARE(history.size(), 1);
        const QJsonObject body = bodyOf(history.first());
        QCOMPARE(body.value(u"service_type").toInt(), 1);
        QCOMPARE(body.value(u"service_id").toString(), bookId);
        const QJsonObject detail = body.value(u"detail").toObject();
        if (episode) {
            QCOMPARE(detail.value(u"episode_uuid").toString(), QStringLiteral("E1"));
            QCOMPARE(detail.value(u"content_id").toString(), bookId);
            QCOMPARE(detail.value(u"reader_name").toString(), QStringLiteral("낭독자"));
            QVERIFY(detail.value(u"badge").isObject());
        } else {
            // Comparing the whole key list, not one value, shows that a plain book carries none of
            // the episode's fields.
            QCOMPARE(detail.keys(), QStringList{QStringLiteral("view_percent")});
        }
        // Unlike the requests above, this log may still be on its way when the close completes, so
        // it is polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(
            h.service.requests(FakeHost::apis, viewerLogPath(episode ? u"episode"_qs : u"book"_qs, u"close"_qs, itemId))
                .size(),
            1, 10000);
        QVERIFY(h.container.read<library::ReadingBookSeqState>().value().contains(itemId));
        QVERIFY(h.calls.contains(QStringLiteral("library.lastRead")));
        // Being last matters: the main web view is told after the last-read refresh, not before
        // it.
        QCOMPARE(h.calls.last(), kVisibility);
    }

    // An audio book's reading-book log goes out with the book's own push, also when the window
    // holds one of its episodes: the book's annotations and position reach the service, and the
    // log carries the book's percent, not the episode's.
    void readingBookLogOfAnEpisodePushesItsBook_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("mp3AudioBook") << int(FileTypeCode::mp3AudioBook);
        QTest::newRow("pdfReadingBook") << int(FileTypeCode::pdfReadingBook);
    }
    void readingBookLogOfAnEpisodePushesItsBook()
    {
        QFETCH(int, type);
        // No listener here: the page's own "audioState" goes unhandled, and only the close pushes.
        ViewerHarness h;
        const BookModel book = h.saveBook(QStringLiteral("A1"), FileTypeCode(type));
        h.saveEpisode(QStringLiteral("E1"), book);
        // The book stands at 40 percent and the episode at 70, with locations 12 and 7, so a log
        // or push that took the wrong one of the two shows up in the checks below.
        History bookPosition;
        bookPosition.location = QStringLiteral("12");
        bookPosition.locationPercent = 40;
        bookPosition.lastDateMs = 1700000000000;
        h.db().saveHistory(QStringLiteral("A1"), bookPosition);
        EpisodeHistoryModel episodePosition;
        episodePosition.location = QStringLiteral("7");
        episodePosition.locationPercent = 70;
        h.db().saveEpisodeHistory(QStringLiteral("E1"), episodePosition);
        awaitTask(h.viewers->openEpisodeViewer(QStringLiteral("E1"), QString(), h.host));
        QVERIFY(h.viewers->isAnyOpen());
        awaitTask(h.viewers->closeViewer());

        QJsonObject closeLog;
        // Picks the record by its mode, so a log of another mode does not count. If no close log
        // went out, the object stays empty and the book_seq check fails.
        for (const RecordedRequest &request : posted(h.service, QStringLiteral("/v3/viewer/readingbooklog/"))) {
            if (bodyOf(request).value(u"mode").toString() == QStringLiteral("close"))
                closeLog = bodyOf(request);
        }
        QCOMPARE(closeLog.value(u"book_seq").toString(), QStringLiteral("A1"));
        QCOMPARE(closeLog.value(u"view_percent").toInt(), 40);
        // The book's own position reached the service by its family's route.
        if (type == int(FileTypeCode::pdfReadingBook)) {
            QVERIFY(h.sync.pdfLastPage(QStringLiteral("A1")).has_value());
            QCOMPARE(h.sync.pdfLastPage(QStringLiteral("A1"))->value(u"location").toString(), QStringLiteral("12"));
        } else {
            QVERIFY(h.sync.history(QStringLiteral("A1")).has_value());
            QCOMPARE(h.sync.history(QStringLiteral("A1"))->value(u"location").toString(), QStringLiteral("12"));
        }
    }

    // The rows fix the rule: limit to 0 to 100, then drop the fraction, so 37.9 gives 37 and not
    // 38. Not-a-number needs its own handling, because ordering comparisons with it are false and
    // converting it to an integer is undefined.
    void readPercent_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<qint64>("written");
        QTest::newRow("180") << 180.0 << qint64(100);
        QTest::newRow("100") << 100.0 << qint64(100);
        QTest::newRow("37.9") << 37.9 << qint64(37);
        QTest::newRow("negative") << -3.0 << qint64(0);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(100);
    }
    void readPercent()
    {
        QFETCH(double, stored);
        QFETCH(qint64, written);
        QCOMPARE(readPercentOf(stored), written);
        QCOMPARE(readPercentOf(std::nullopt), qint64(0));
    }

    void closeStoresTheReadPercent()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        History history;
        history.location = QStringLiteral("epubcfi(/6/2)");
        // Past the end on purpose: the close has to write 100 into the book's row, where copying
        // the stored position would give 180.
        history.locationPercent = 180;
        h.db().saveHistory(QStringLiteral("B1"), history);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        awaitTask(h.viewers->closeViewer());
        QCOMPARE(h.db().getBook(QStringLiteral("B1"))->readPercent, std::optional<qint64>(100));
    }

    void everyCloseCompletes()
    {
        // The push throws; the other steps run and the close completes.
        ViewerWebViewStateNotifier::Options options;
        options.closePush = [](ViewerWindowContext &) -> QCoro::Task<ViewerPCLogModel> {
            throw std::runtime_error("push failed");
            // Never reached, but it makes the lambda a coroutine. The exception is therefore kept
            // in the task and comes out where the push is awaited, not at the call.
            co_return ViewerPCLogModel{};
        };
        ViewerHarness h(options);
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        // The member history fails at the service too.
        h.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/member/history/"), FakeReply::empty(500));
        // Both hosts answer 500, so the failure does not depend on which of them gets the request.
        h.service.on(FakeHost::api, "POST", QStringLiteral("/v3/member/history/"), FakeReply::empty(500));
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        // The task is kept rather than awaited so the wait has a limit: a close that hangs fails
        // the next check after ten seconds.
        QCoro::Task<void> closing = h.viewers->closeViewer();
        QTRY_VERIFY_WITH_TIMEOUT(closing.isReady(), 10000);
        QCOMPARE(h.viewers->runningCloses(), 0);
        QCOMPARE(posted(h.service, QStringLiteral("/v3/viewer/pc/B1/close/")).size(), 1);
        QCOMPARE(h.calls.last(), kVisibility);

        // And the next opening goes on.
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.viewers->isAnyOpen());
        awaitTask(h.viewers->closeViewer());
    }

    void aStepThrowingOutsideItsCatchStillEndsTheClose()
    {
        // The close record's clock throws, outside every step's own catch.
        ViewerWebViewStateNotifier::Options options;
        // An ordinary function, not a coroutine, so it throws right at the call inside the close.
        // The return type is written out because a body that only throws would be deduced as void.
        options.now = []() -> QDateTime { throw std::runtime_error("no clock"); };
        ViewerHarness h(options);
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QCoro::Task<void> closing = h.viewers->closeViewer();
        QTRY_VERIFY_WITH_TIMEOUT(closing.isReady(), 10000);
        // The count has to fall back to 0 even when an exception leaves the sequence. The opening
        // below relies on that.
        QCOMPARE(h.viewers->runningCloses(), 0);

        // Later openings are not held behind it.
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(h.viewers->isAnyOpen());
        awaitTask(h.viewers->closeViewer());
    }

    void teardownEndsEveryWait()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        ViewerWebViewStateNotifier::Options options;
        options.mainWindowCorner = [] { return ViewerHarness::kMainCorner; };
        // A second notifier over the harness's container, held by pointer so that the test can
        // destroy it in mid-close while the container, database and host live on.
        auto viewers = std::make_unique<ViewerWebViewStateNotifier>(h.container, options);
        awaitTask(viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        QVERIFY(viewers->isAnyOpen());

        // A close runs; a close, an opening and a second opening queued behind that one all wait
        // when the holder goes.
        const auto closeAndMark = [](ViewerWebViewStateNotifier *viewers, bool &done) -> QCoro::Task<void> {
            co_await viewers->closeViewer();
            done = true;
        };
        // The id and the host are taken by value, so they live in the coroutine frame. A reference
        // to the caller's temporary would dangle after the first suspension.
        const auto openAndMark = [](ViewerWebViewStateNotifier *viewers, QString id, std::weak_ptr<OpenBookHost> host,
                                    bool &done) -> QCoro::Task<void> {
            co_await viewers->openBookViewer(id, QString(), host);
            done = true;
        };
        bool closed = false;
        bool opened = false;
        bool queuedOpened = false;
        // A QCoro task starts at once and runs to its first suspension, so the close already
        // counts as running on the next line.
        QCoro::Task<void> closing = closeAndMark(viewers.get(), closed);
        QCOMPARE(viewers->runningCloses(), 1);
        QCoro::Task<void> opening = openAndMark(viewers.get(), QStringLiteral("P1"), h.host, opened);
        QCoro::Task<void> queued = openAndMark(viewers.get(), QStringLiteral("B1"), h.host, queuedOpened);
        QVERIFY(!closed && !queuedOpened);

        viewers.reset();
        // The waiting close and the queued opening have to be finished by the time the destructor
        // returns. The first opening may need further turns of the event loop, so it is polled.
        QVERIFY(closed);
        QVERIFY(queuedOpened);
        QTRY_VERIFY_WITH_TIMEOUT(opened, 10000);
    }

    void closedByItsOwnButtonWhileAnotherOpens()
    {
        ViewerHarness h;
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        h.saveBook(QStringLiteral("P1"), FileTypeCode::pdf);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        ViewerWindow *first = h.viewers->window();
        QVERIFY(first);

        // The close sequence is held at the last-read refresh.
        Gate gate;
        h.library.hold = {QStringLiteral("library.lastRead")};
        h.library.wait = [&gate] { return gate.pass(); };
        first->window()->close(); // the member's close button
        // The window counts as gone at once, while its close sequence is still held at the gate.
        // The opening below starts in exactly this state.
        QVERIFY(!h.viewers->isAnyOpen());
        QCOMPARE(h.viewers->runningCloses(), 1);

        bool opened = false;
        // Parameters, not captures: the closure is a temporary, the coroutine frame is not.
        QCoro::Task<void> opening
            = [](auto *viewers, std::weak_ptr<OpenBookHost> host, bool &done) -> QCoro::Task<void> {
            co_await viewers->openBookViewer(QStringLiteral("P1"), QString(), host);
            done = true;
        }(h.viewers, h.host, opened);
        // The opening waits for the close that runs.
        QTRY_VERIFY_WITH_TIMEOUT(waitsForACloseToEnd(*h.viewers), 10000);
        // This proves something only after the wait above was seen: earlier, the opening might
        // just not have got that far.
        QVERIFY(!opened);
        QVERIFY(!h.viewers->window());
        const QString moveToPage = QStringLiteral("webview.runJavaScript appMoveToPage();");
        QCOMPARE(h.calls.count(moveToPage), 1); // the first opening's

        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(opened, 10000);
        // The first close told the main web view before the new window's opening started.
        QVERIFY(h.calls.indexOf(kVisibility) >= 0);
        // Compares the first visibility call with the last page move. With two moves recorded, the
        // last one belongs to the second opening.
        QVERIFY(h.calls.indexOf(kVisibility) < h.calls.lastIndexOf(moveToPage));
        QCOMPARE(h.calls.count(moveToPage), 2);
        QVERIFY(h.viewers->window());
        QCOMPARE(h.viewers->context()->bookId(), QStringLiteral("P1"));
        awaitTask(h.viewers->closeViewer());
    }

    void reviewPromptAsksTheWindowsOwner()
    {
        ViewerWebViewStateNotifier::Options options;
        options.closePush = [](ViewerWindowContext &) -> QCoro::Task<ViewerPCLogModel> {
            ViewerPCLogModel pushed;
            // No position is stored for this book, so the 51 checked in the close record and in
            // the reading list can only come from this replaced push.
            pushed.viewPercent = 51;
            pushed.bookType = 1;
            co_return pushed;
        };
        ViewerHarness h(options);
        h.saveBook(QStringLiteral("B1"), FileTypeCode::epub);
        awaitTask(h.viewers->openBookViewer(QStringLiteral("B1"), QString(), h.host));
        awaitTask(h.viewers->closeViewer());
        // The prompt may come after the close has completed, so it is polled rather than read at
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(h.host->reviewPopups, 1, 10000);
        const QJsonObject record = bodyOf(posted(h.service, QStringLiteral("/v3/viewer/pc/B1/close/")).first());
        QCOMPARE(record.value(u"view_percent").toInt(), 51);
        QCOMPARE(record.value(u"book_type").toInt(), 1);
        QCOMPARE(h.container.read<library::ReadingBookSeqState>().value().value(QStringLiteral("B1")),
                 std::optional<int>(51));
    }
};

QTEST_MAIN(tst_viewer_close)

#include "tst_viewer_close.moc"
