// The rights check of several items at once: what may be queued, what the limit leaves out
// (and that the member is told), what is already stored or refused, and the adult refusal that
// wins over everything.

#include "library/open/book_permission_checker.h"
#include "service/http/http_types.h"

#include "batch_fakes.h"

#include <QTest>

#include <functional>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

using Requests = QList<std::shared_ptr<DownloadBookModel>>;
using Setup = std::function<Requests(BatchFixture &)>;

// The empty episode together with the final true asks for the whole book rather than one episode.
// The check answers such a request with one item per episode, as the row for book 700 shows.
std::shared_ptr<DownloadBookModel> allEpisodes(const QString &bookId)
{
    return std::make_shared<DownloadBookModel>(DownloadBookModel::request(bookId, std::nullopt, true));
}

// Names a single episode by its uuid and leaves the third argument at its default, so this request
// goes to the episode rights call rather than the episode list.
std::shared_ptr<DownloadBookModel> episodeRequest(const QString &bookId, const QString &uuid)
{
    return std::make_shared<DownloadBookModel>(DownloadBookModel::request(bookId, uuid));
}

// Gives one string per collected item: the episode uuid if there is one, otherwise the book id. An
// item with neither becomes "?", so it fails the comparison instead of reading an empty optional.
// The order is kept, so the rows check the order of collection too.
QStringList idsOf(const MultiCheckModel &result)
{
    QStringList ids;
    for (const auto &item : result.books)
        ids.append(item->episodeUuid.value_or(item->bookId.value_or(QStringLiteral("?"))));
    return ids;
}

// Builds the expected ids as text: numbered(501, 3) gives "501", "502", "503". A count of 0 gives
// an empty list.
QStringList numbered(int first, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QString::number(first + i));
    return ids;
}

// The code is nested under "errors" as a JSON number. The check reads it from there, which is why
// the row with only "detail" ends differently.
QJsonObject errorsBody(qint64 code)
{
    return QJsonObject{{QStringLiteral("errors"),
                        QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), QStringLiteral("x")}}}};
}

} // namespace

// A test data column needs a type known to Qt's meta-type system, and std::function is not one by
// itself. The macro has to stand at global scope, hence after the namespace.
Q_DECLARE_METATYPE(Setup)

class TestMultiCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows only store their setup; multiCheck() runs it later against a fresh fixture. A setup
    // scripts the fake service and the stored items, then returns the requests in the order in
    // which they are checked.
    void multiCheck_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("overLimit");
        QTest::addColumn<qint64>("leftOut");
        QTest::addColumn<bool>("adult");
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<qint64>("refused");

        // The walk stops once 30 are collected; the ten never reached are left out, and said so.
        QTest::newRow("40 plain books") << Setup([](BatchFixture &f) { return bookRequests(f.addBooks(40)); })
                                        << numbered(501, 30) << true << qint64(10) << false << qint64(0) << qint64(0);
        // The limit itself is still allowed: with 30 of 30 collected nothing is left over, so the
        // flag stays false.
        QTest::newRow("exactly 30") << Setup([](BatchFixture &f) { return bookRequests(f.addBooks(30)); })
                                    << numbered(501, 30) << false << qint64(0) << false << qint64(0) << qint64(0);
        // The limit counts volumes, not requests. The 29 books leave one place, 901 takes it, and
        // 902 and 903 are cut, which makes 2 left out of a series that is partly taken.
        QTest::newRow("29 and a 3-volume series") << Setup([](BatchFixture &f) {
            QStringList ids = f.addBooks(29);
            f.addSeries(QStringLiteral("900"), 3, 901);
            ids.append(QStringLiteral("900"));
            return bookRequests(ids);
        }) << (numbered(501, 29) << QStringLiteral("901"))
                                                  << true << qint64(2) << false << qint64(0) << qint64(0);
        // The count adds two kinds of leftovers: volumes 902 and 903, cut from the series at the
        // limit, and book 950, which the walk never reached. That makes 3.
        QTest::newRow("cut and unchecked count together") << Setup([](BatchFixture &f) {
            QStringList ids = f.addBooks(29);
            f.addSeries(QStringLiteral("900"), 3, 901);
            f.addBooks(1, 950);
            ids << QStringLiteral("900") << QStringLiteral("950");
            return bookRequests(ids);
        }) << (numbered(501, 29) << QStringLiteral("901")) << true
                                                          << qint64(3) << false << qint64(0) << qint64(0);
        // The queue merges repeated ids: each is collected once, and takes one place.
        QTest::newRow("a book and its series") << Setup([](BatchFixture &f) {
            f.addSeries(QStringLiteral("900"), 3, 901);
            return bookRequests({QStringLiteral("901"), QStringLiteral("900")});
        }) << QStringList{"901", "902", "903"} << false
                                               << qint64(0) << false << qint64(0) << qint64(0);
        // The repeat is merged silently: it counts neither as left out nor as saved or refused.
        QTest::newRow("the same book twice") << Setup([](BatchFixture &f) {
            const QStringList ids = f.addBooks(1);
            return bookRequests(ids + ids);
        }) << QStringList{"501"} << false << qint64(0)
                                             << false << qint64(0) << qint64(0);
        // One adult refusal discards the whole answer. The four readable books before 505 and the
        // two after it are all missing from the result, and the counters stay at 0.
        QTest::newRow("fifth item -44") << Setup([](BatchFixture &f) {
            QStringList ids = f.addBooks(4);
            f.batch.add({.id = QStringLiteral("505"), .code = QStringLiteral("-44")});
            ids << QStringLiteral("505") << f.addBooks(2, 506);
            return bookRequests(ids);
        }) << QStringList() << false << qint64(0)
                                        << true << qint64(0) << qint64(0);
        // Of 12 episodes, 2 and 11 are stored and count as saved, and 7 has no uuid and counts as
        // refused. The other 9 are listed in episode order.
        QTest::newRow("all episodes of 12, 2 stored, 1 without uuid") << Setup([](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("700"), .episodes = 12, .episodesWithoutUuid = {7}});
            f.storeEpisode(QStringLiteral("700"), FakeBatchBook::episodeUuid(QStringLiteral("700"), 2));
            f.storeEpisode(QStringLiteral("700"), FakeBatchBook::episodeUuid(QStringLiteral("700"), 11));
            return Requests{allEpisodes(QStringLiteral("700"))};
        }) << QStringList{"700-e1", "700-e3", "700-e4", "700-e5", "700-e6", "700-e8", "700-e9", "700-e10", "700-e12"}
                                                                      << false << qint64(0) << false << qint64(2)
                                                                      << qint64(1);
        // Being stored is looked at before the refusal code: 901 has the same "-44" that ends the
        // check in the row above, but here it only adds to the saved count and 902 is still
        // collected.
        QTest::newRow("stored volume with -44 counts as saved") << Setup([](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("901"), .code = QStringLiteral("-44")});
            f.batch.add({.id = QStringLiteral("902")});
            f.batch.add({.id = QStringLiteral("900"),
                         .seriesType = 1,
                         .volumes = {QStringLiteral("901"), QStringLiteral("902")}});
            f.store(QStringLiteral("901"));
            return bookRequests({QStringLiteral("900")});
        }) << QStringList{"902"} << false << qint64(0) << false << qint64(1)
                                                                << qint64(0);
        // Three different cases count as refused: 501 with a refusal code, 502 with no code at
        // all, and 503, which the fixture was never given. The stored 504 counts as saved, so only
        // 505 remains.
        QTest::newRow("refused, unknown and stored books") << Setup([](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("501"), .code = QStringLiteral("-41")});
            f.batch.add({.id = QStringLiteral("502"), .code = std::nullopt});
            f.addBooks(1, 504);
            f.store(QStringLiteral("504"));
            f.addBooks(1, 505);
            return bookRequests({"501", "502", "503", "504", "505"});
        }) << QStringList{"505"} << false << qint64(0) << false
                                                           << qint64(1) << qint64(3);
        // The plain book is readable, yet the adult code on the episode call empties the list for
        // both requests.
        QTest::newRow("episode refused as adult") << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/episode/"),
                         FakeReply::json(errorsBody(5043), 403));
            return Requests{bookRequests(f.addBooks(1)).first(), episodeRequest("700", "700-e1")};
        }) << QStringList() << false << qint64(0) << true
                                                  << qint64(0) << qint64(0);
        // The status is 403 as in the row above, so it is the code in the body that separates an
        // adult refusal from an ordinary one.
        QTest::newRow("episode refused with another code") << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/episode/"),
                         FakeReply::json(errorsBody(4100), 403));
            return Requests{episodeRequest("700", "700-e1")};
        }) << QStringList() << false << qint64(0) << false << qint64(0)
                                                           << qint64(1);
        // Without a code to read, the episode is dropped without being counted: it is not listed,
        // not refused and not adult.
        QTest::newRow("episode error without errors map") << Setup([](BatchFixture &f) {
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/episode/"),
                         FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("no")}}, 403));
            return Requests{episodeRequest("700", "700-e1")};
        }) << QStringList() << false << qint64(0) << false << qint64(0)
                                                          << qint64(0);
        // Here the request for the episode list is refused, before any single episode can be
        // judged. The adult result is the same as for one episode.
        QTest::newRow("episode list refused as adult") << Setup([](BatchFixture &f) {
            f.batch.add({.id = QStringLiteral("700"), .episodes = 2});
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/contents/library/bookread/episode/all/"),
                         FakeReply::json(errorsBody(5044), 403));
            return Requests{allEpisodes(QStringLiteral("700"))};
        }) << QStringList() << false << qint64(0) << true
                                                       << qint64(0) << qint64(0);
    }
    // Compares the whole result for each row, so a change to one counter shows up even where the
    // ids are still right.
    void multiCheck()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, ids);
        QFETCH(bool, overLimit);
        QFETCH(qint64, leftOut);
        QFETCH(bool, adult);
        QFETCH(qint64, saved);
        QFETCH(qint64, refused);
        BatchFixture f;
        // The setup has to run before the check, since it scripts the replies the check will meet.
        const Requests requests = setup(f);

        const MultiCheckModel result = awaitTask(f.flow->permissionChecker().multiCheck(requests));

        QCOMPARE(idsOf(result), ids);
        QCOMPARE(result.isOverLimit, overLimit);
        QCOMPARE(result.leftOutCount, leftOut);
        QCOMPARE(result.isAdultError, adult);
        QCOMPARE(result.saveCount, saved);
        QCOMPARE(result.orderFailCount, refused);
    }

    // One rights call for the plain books, with the ids as the page gave them.
    void plainBooksAskedInOneCall()
    {
        BatchFixture f;
        const QStringList ids = f.addBooks(3);
        Requests requests = bookRequests(ids);
        // An all-episodes request is mixed in to show that its id stays out of the plain books'
        // call.
        requests.append(allEpisodes(QStringLiteral("700")));
        // The first recorded request is examined below, so the record is emptied just before the
        // check.
        f.service.clearRequests();

        awaitTask(f.flow->permissionChecker().multiCheck(requests));

        const QList<RecordedRequest> asked
            = f.service.requests(FakeHost::apis, QStringLiteral("/v3/library/bookread/"));
        // A failed QVERIFY leaves the test function, so first() is not called on an empty list.
        QVERIFY(!asked.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(asked.first().body).object(),
                 (QJsonObject{{"books", QJsonArray{"501", "502", "503"}}, {"certificate", "Y"}}));
        // The same selection is open to callers as a static function, and it keeps the order of
        // the requests.
        QCOMPARE(BookPermissionChecker::plainBookIds(requests), ids);
    }

    // A series id goes out as one path segment, whatever it holds.
    void seriesIdStaysInOneSegment()
    {
        BatchFixture f;
        // Unescaped, this id would read as a path with a step upwards and resolve to another
        // series, 8.
        f.batch.add({.id = QStringLiteral("9/../8"), .seriesType = 1});

        const MultiCheckModel result
            = awaitTask(f.flow->permissionChecker().multiCheck(bookRequests({QStringLiteral("9/../8")})));

        // The series has no volumes, so nothing is collected; what matters is the path below,
        // where each slash has become %2F.
        QVERIFY(result.books.isEmpty());
        QCOMPARE(f.requestsTo(FakeHost::apis, QStringLiteral("/v3/library/books/series/9%2F..%2F8/")), 1);
    }

    // The plain books' rights are not caught: the caller decides how the check ends.
    void failedRightsRequestThrows()
    {
        BatchFixture f;
        // A failure of this call reaches the caller as an exception, unlike the 403 replies to the
        // episode calls above, which end up in the result.
        f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/bookread/"), FakeReply::empty(400));

        QVERIFY_THROWS_EXCEPTION(HttpRequestError,
                                 awaitTask(f.flow->permissionChecker().multiCheck(bookRequests({"501"}))));
    }
};

// The test class with its Q_OBJECT is defined in this .cpp, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestMultiCheck)
#include "tst_multi_check.moc"
