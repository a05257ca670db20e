// The queued run: a prepared batch made the queue and downloaded item after item, the page told
// after each one, and every item that cannot finish taken once and let go.

#include "service/exceptions/book_download_exceptions.h"

#include "batch_fakes.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

struct Run
{
    bool finished = false;
    QueueRunOutcome outcome;
    std::exception_ptr failure;
};

QCoro::Task<void> watchRun(QCoro::Task<QueueRunOutcome> task, std::shared_ptr<Run> run)
{
    try {
        run->outcome = co_await std::move(task);
    } catch (...) {
        run->failure = std::current_exception();
    }
    run->finished = true;
}

// Runs the queue to its end, or gives up after a while: a run that never ends fails the test
// instead of holding it.
std::shared_ptr<Run> runQueue(BatchFixture &f, const QList<DownloadItem> &items, std::vector<QCoro::Task<void>> &tasks)
{
    auto run = std::make_shared<Run>();
    tasks.push_back(watchRun(f.queue().downloadQueue(items), run));
    return run;
}

std::shared_ptr<EpisodeModel> episodeOf(const QString &bookId, int number)
{
    auto episode = std::make_shared<EpisodeModel>();
    episode->episodeUuid = FakeBatchBook::episodeUuid(bookId, number);
    episode->bookId = bookId;
    episode->book = BookModel::fromJson(FakeBatchBook{.id = bookId}.toJson());
    return episode;
}

using Items = std::function<QList<DownloadItem>(BatchFixture &)>;

} // namespace

Q_DECLARE_METATYPE(Items)

class TestQueuedDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A stored book is only marked done; the others are fetched and stored in the given order;
    // the page hears of each item once, as one string argument.
    void storedBookIsOnlyMarkedDone()
    {
        BatchFixture f;
        const QStringList ids = f.addBooks(3);
        f.store(ids.at(1));
        const QList<DownloadItem> items = queuedBooks(ids);
        std::vector<QCoro::Task<void>> tasks;

        const auto run = runQueue(f, items, tasks);
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);

        QVERIFY(!run->failure);
        QCOMPARE(run->outcome.finished, 3);
        QCOMPARE(run->outcome.skipped, 0);
        QVERIFY(!run->outcome.stopped);
        QCOMPARE(f.downloadsOf(ids.at(0)), 1);
        QCOMPARE(f.downloadsOf(ids.at(1)), 0);
        QCOMPARE(f.downloadsOf(ids.at(2)), 1);
        for (const DownloadItem &item : items) {
            QCOMPARE(item->state, BookDownloadState::done);
            QCOMPARE(item->loadPercentage, 1.0);
            QVERIFY(f.queue().state().contains(item));
            QVERIFY(f.database().getBook(*item->bookId).has_value());
        }
        QCOMPARE(f.calls.count(kEpisodeListCall), 3);
        const QList<RecordedRequest> fetched = f.service.requests();
        QStringList order;
        for (const RecordedRequest &request : fetched) {
            if (request.path.startsWith(QStringLiteral("/v3/viewer/download/")))
                order.append(request.path);
        }
        QCOMPARE(order, (QStringList{"/v3/viewer/download/501/", "/v3/viewer/download/503/"}));
    }

    void onlyPausedItemsMakeNoRequest()
    {
        BatchFixture f;
        const QList<DownloadItem> items = queuedBooks(f.addBooks(2));
        for (const DownloadItem &item : items)
            item->state = BookDownloadState::pause;
        f.service.clearRequests();

        const QueueRunOutcome outcome = awaitTask(f.queue().downloadQueue(items));

        QCOMPARE(outcome.finished, 0);
        QCOMPARE(outcome.skipped, 0);
        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(f.calls.count(kEpisodeListCall), 0);
    }

    // Cancelling one episode in the panel drops every queued item of its book; the run goes on
    // with the other book.
    void cancelledEpisodeDropsItsBook()
    {
        BatchFixture f;
        f.batch.add({.id = QStringLiteral("700"), .episodes = 3});
        f.addBooks(1, 800);
        const QString first = FakeBatchBook::episodeUuid(QStringLiteral("700"), 1);
        f.service.on(FakeHost::install, "GET", QStringLiteral("/packages/%1.pdf").arg(first),
                     FakeReply::generated(
                         qint64{512} * 1024, 7,
                         {.withLength = true, .chunkBytes = 1024, .delayPerChunk = std::chrono::milliseconds(5)}));
        const QList<DownloadItem> items{episodeOf(QStringLiteral("700"), 1), episodeOf(QStringLiteral("700"), 2),
                                        episodeOf(QStringLiteral("700"), 3),
                                        queuedBooks({QStringLiteral("800")}).first()};
        QObject::connect(&f.queue(), &BookDownloadStateNotifier::changed, &f.queue(), [&] {
            if (items.first()->state == BookDownloadState::downloading && items.first()->cancelToken)
                f.queue().cancelDownload(first);
        });
        std::vector<QCoro::Task<void>> tasks;

        const auto run = runQueue(f, items, tasks);
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);

        QVERIFY(!run->failure);
        QCOMPARE(run->outcome.finished, 1);
        QCOMPARE(run->outcome.skipped, 1);
        for (int number : {2, 3}) {
            QCOMPARE(f.requestsTo(FakeHost::apis,
                                  QStringLiteral("/v3/viewer/episode/down-pc/%1/")
                                      .arg(FakeBatchBook::episodeUuid(QStringLiteral("700"), number))),
                     0);
        }
        QCOMPARE(f.downloadsOf(QStringLiteral("800")), 1);
        QVERIFY(f.database().getBook(QStringLiteral("800")).has_value());
        QVERIFY(f.toasts().contains(QStringLiteral("overlay.toast 사용자가 다운로드를 취소하였습니다.")));
        QCOMPARE(f.queue().state().size(), std::size_t(1));
        QCOMPARE(f.calls.count(kEpisodeListCall), 2);
    }

    // Every item that cannot finish is taken once, leaves the queue and counts as skipped; the
    // one beside it still downloads. The run ends after a number of requests the items fix.
    void itemThatCannotFinishIsTakenOnce_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("route"); // the failing item's request, asked once by the run
        QTest::addColumn<int>("asked");

        QTest::newRow("no book id") << Items([](BatchFixture &) {
            auto book = std::make_shared<BookModel>();
            book->fileTypeCode = FileTypeCode::pdf;
            return QList<DownloadItem>{book};
        }) << QStringLiteral("/v3/library/books/")
                                    << 1; // the good book's only
        QTest::newRow("neither book nor episode") << Items([](BatchFixture &) {
            return QList<DownloadItem>{
                std::make_shared<DownloadBookModel>(DownloadBookModel::request(QStringLiteral("590")))};
        }) << QStringLiteral("/v3/viewer/download/590/")
                                                  << 0;
        // A uuid that would climb out of the book folders never reaches a path or a request.
        QTest::newRow("uuid that is no plain name") << Items([](BatchFixture &) {
            auto episode = episodeOf(QStringLiteral("700"), 1);
            episode->episodeUuid = QStringLiteral("../501");
            return QList<DownloadItem>{episode};
        }) << QStringLiteral("/v3/library/books/") << 1; // the good book's only
        QTest::newRow("summary 404") << Items([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/contents/content/summary/episode/700-e1/"),
                         FakeReply::empty(404));
            f.batch.add({.id = QStringLiteral("700"), .episodes = 1});
            return QList<DownloadItem>{episodeOf(QStringLiteral("700"), 1)};
        }) << QStringLiteral("/contents/content/summary/episode/700-e1/")
                                     << 1;
    }
    void itemThatCannotFinishIsTakenOnce()
    {
        QFETCH(Items, items);
        QFETCH(QString, route);
        QFETCH(int, asked);
        BatchFixture f;
        f.addBooks(1);
        QList<DownloadItem> queued = items(f);
        queued.append(queuedBooks({QStringLiteral("501")}));
        f.stopRunAfter(10);
        std::vector<QCoro::Task<void>> tasks;

        const auto run = runQueue(f, queued, tasks);
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);

        QVERIFY(!run->failure);
        QCOMPARE(run->outcome.finished, 1);
        QCOMPARE(run->outcome.skipped, 1);
        QVERIFY(!run->outcome.stopped);
        QCOMPARE(
            f.requestsTo(route.startsWith(QStringLiteral("/packages")) ? FakeHost::install : FakeHost::apis, route),
            asked);
        QCOMPARE(f.queue().state().size(), std::size_t(1));
        QCOMPARE(f.queue().downloadState(), BookDownloadState::done);
        QCOMPARE(f.calls.count(kEpisodeListCall), 2);
    }

    // One download per content, however it was started: a book that another download is still
    // fetching is skipped by the run, with no request of its own; the next item goes on.
    void bookDownloadingElsewhereIsSkipped()
    {
        BatchFixture f;
        const QStringList ids = f.addBooks(2);
        f.service.on(FakeHost::install, "GET", QStringLiteral("/packages/501.pdf"), FakeReply::stalled());
        std::vector<QCoro::Task<void>> tasks;
        tasks.push_back([](BatchFixture &fixture) -> QCoro::Task<void> {
            const DownloadItem item = queuedBooks({QStringLiteral("501")}).first();
            try {
                QCoro::Task<bool> downloading = fixture.queue().download(true, item, {});
                co_await std::move(downloading);
            } catch (...) {
            }
        }(f));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(FakeHost::install, QStringLiteral("/packages/501.pdf")), 1, 10000);
        QVERIFY(f.queue().isRunning(QStringLiteral("501")));

        const auto run = runQueue(f, queuedBooks(ids), tasks);
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);

        QVERIFY(!run->failure);
        QCOMPARE(run->outcome.finished, 1);
        QCOMPARE(run->outcome.skipped, 1);
        QCOMPARE(f.downloadsOf(QStringLiteral("501")), 1); // the first download's only
        QCOMPARE(f.downloadsOf(QStringLiteral("502")), 1);
        awaitTask(f.queue().stopDownloads(QStringLiteral("501")));
    }

    // Offline the run stops at once and empties what is left: nothing stays waiting.
    void offlineStopsTheRun()
    {
        BatchFixture f;
        const QList<DownloadItem> items = queuedBooks(f.addBooks(3));
        f.goOffline();
        f.service.clearRequests();

        const QueueRunOutcome outcome = awaitTask(f.queue().downloadQueue(items));

        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.finished, 0);
        QVERIFY(f.service.requests().isEmpty());
        QVERIFY(f.queue().state().empty());
    }

    // Without a member number or a device uuid: the toast, and an empty queue, so that no later
    // flow is refused as busy.
    void noLoginDataEmptiesTheQueue_data()
    {
        QTest::addColumn<bool>("withMember");
        QTest::addColumn<bool>("withUuid");
        QTest::newRow("no member number") << false << true;
        QTest::newRow("no device uuid") << true << false;
    }
    void noLoginDataEmptiesTheQueue()
    {
        QFETCH(bool, withMember);
        QFETCH(bool, withUuid);
        BatchFixture f;
        f.prefs->setMemberSeq(withMember ? kMemberSeq : QString());
        f.prefs->setUUID(withUuid ? kDeviceUuid : QString());
        const QList<DownloadItem> items = queuedBooks(f.addBooks(2));
        f.service.clearRequests();

        const QueueRunOutcome outcome = awaitTask(f.queue().downloadQueue(items));

        QVERIFY(outcome.stopped);
        QCOMPARE(f.toasts(), QStringList{kNoLoginToast});
        QVERIFY(f.queue().state().empty());
        QVERIFY(f.service.requests().isEmpty());
    }

    // A failed item drops its book's items and the failure reaches the caller; the transfer's
    // retries run on the recorded delays, so the run ends after a fixed number of requests.
    void failedTransferIsRaisedOnce()
    {
        BatchFixture f;
        const QStringList ids = f.addBooks(2);
        f.service.on(FakeHost::install, "GET", QStringLiteral("/packages/501.pdf"), FakeReply::empty(500));
        std::vector<QCoro::Task<void>> tasks;

        const auto run = runQueue(f, queuedBooks(ids), tasks);
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 10000);

        QVERIFY(run->failure);
        QVERIFY_THROWS_EXCEPTION(BookDownloadFailException, std::rethrow_exception(run->failure));
        QCOMPARE(f.requestsTo(FakeHost::install, QStringLiteral("/packages/501.pdf")), 4);
        QCOMPARE(f.delays->waits.size(), 3);
        QCOMPARE(f.downloadsOf(QStringLiteral("502")), 0);
        QVERIFY(!f.queue().isRunning(QString()));
    }

    // The ids of a queued episode stay one path segment each.
    void episodeIdsStayInOneSegment()
    {
        BatchFixture f;
        auto episode = episodeOf(QStringLiteral("700"), 1);
        episode->episodeUuid = QStringLiteral("a?b#c");
        f.service.clearRequests();

        const QueueRunOutcome outcome = awaitTask(f.queue().downloadQueue({episode}));

        QCOMPARE(outcome.skipped, 1);
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/contents/content/summary/episode/a%3Fb%23c/")), 1);
    }
};

QTEST_MAIN(TestQueuedDownloads)
#include "tst_queued_downloads.moc"
