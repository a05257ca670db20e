// The downloaded-books list: the one query over a real db.sqlite, the order, the series mark,
// the book count and when the grid's list loads.

#include "library/state/shelf_cells.h"
#include "service/container/container.h"
#include "service/http/network_state_notifier.h"
#include "service/neighbours/session_preferences.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/model_tester.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "ui/shelf/shelf_book_sort.h"
#include "ui/shelf/shelf_books_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tindral;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// Exercises the path from stored rows to the shelf list at three depths: getShelfBooks for the raw
// rows, loadShelfBooks for the sorted items, and ShelfBooksModel for what the grid holds. Tests
// fill a temporary database through the database notifier, or with raw SQL where a particular
// stored state is wanted, then read it back. The model tests also depend on two switches, since a
// model loads when it is active and the network state is disconnected. The fixed time here stands
// in for the clock, so the place of undated books does not depend on when the tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));

// Builds the smallest book the tests need, with the id doubling as bookSeq. An empty createdAt,
// null or not, leaves the field untouched, which is how a test asks for an undated book; text that
// is no date is still stored as given.
BookModel book(const QString &id, const QString &createdAt = {})
{
    BookModel model(id);
    model.bookSeq = id;
    model.contentName = u"책 "_s + id;
    if (!createdAt.isEmpty())
        model.createdAt = createdAt;
    return model;
}

// Reduces the items to their ids in list order, so one comparison catches a wrong order as well as
// a missing or extra book.
QStringList ids(const QList<ui::ShelfBookItem> &items)
{
    QStringList list;
    for (const ui::ShelfBookItem &item : items)
        list << item.bookId();
    return list;
}

} // namespace

// The class keeps no state of its own. Each test makes its own Fixture, so tests can run alone or
// in any order.
class ShelfBooksTest : public QObject
{
    Q_OBJECT

private:
    // The services a shelf load needs, over a temporary app directory. It starts connected; a test
    // that wants the model to load calls goOffline.
    struct Fixture
    {
        Fixture()
        {
            // The container owns the preferences; the raw pointer is kept so that the same object
            // can be initialised and then registered under its SessionPreferences interface as
            // well.
            prefs = &container.put(std::make_unique<storage::PrefHelper>());
            prefs->init();
            container.registerRef<SessionPreferences>(*prefs);
            container.registerRef<platform::ConnectivityMonitor>(monitor);
            // Makes sure the notifier exists before a test changes the monitor or builds a model
            // that depends on the network state.
            container.read<NetworkStateNotifier>();
        }
        storage::DatabaseStateNotifier &database() { return container.read<storage::DatabaseStateNotifier>(); }
        // Runs on the notifier's own connection, so its next query sees the change. Going round
        // the save methods lets a test store values no model would carry, such as a file type of
        // 999.
        void exec(const QString &sql) { database().database().connection().exec(sql); }
        void addEpisodes(const QString &bookId, int count)
        {
            // The uuids are built from the book id and the index, so three episodes of book 200
            // become 200-e0, 200-e1 and 200-e2, and the same index under another book does not
            // clash.
            for (int i = 0; i < count; ++i)
                exec(u"INSERT INTO \"episode\" (\"book_id\", \"episode_uuid\") VALUES ('%1', '%1-e%2');"_s.arg(bookId)
                         .arg(i));
        }
        QList<ui::ShelfBookItem> load(ShelfBookSort sort = ShelfBookSort::negCreatedAt)
        {
            return ui::loadShelfBooks(container, sort, kNow);
        }
        void goOffline()
        {
            monitor.change({platform::ConnectionKind::none});
            // Waits for the notifier rather than the monitor, because the notifier's state is what
            // the rest of the code reads and it may follow the change only after events have run.
            QTRY_COMPARE_WITH_TIMEOUT(container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);
        }

        // Member order matters: destruction runs in reverse, so the container and its services go
        // first, while the monitor it refers to and the directory holding the database still
        // exist.
        TempAppDir dir;
        FakeConnectivityMonitor monitor;
        Container container;
        storage::PrefHelper *prefs = nullptr;
    };

private Q_SLOTS:
    void queryListsEveryBookWithBadgeAndEpisodeCount()
    {
        Fixture f;
        BookModel withBadge = book(u"100"_s, u"2026-01-03T00:00:00"_s);
        BookBadgeModel badge;
        badge.bookId = u"100"_s;
        badge.isAudiobook = true;
        badge.seriesCount = 4;
        withBadge.badge = badge;
        f.database().saveBook(withBadge);
        // Stored as not a serial; its stored episodes make it one.
        BookModel plain = book(u"200"_s, u"2026-01-02T00:00:00"_s);
        plain.isEpisode = false;
        f.database().saveBook(plain);
        f.addEpisodes(u"200"_s, 3);
        // A serial row without stored episodes is not listed as one.
        BookModel serial = book(u"300"_s, u"2026-01-01T00:00:00"_s);
        serial.isEpisode = true;
        f.database().saveBook(serial);
        // An empty id never makes a series, whatever is stored under it.
        f.database().saveBook(book(QString(), u"2025-12-31T00:00:00"_s));
        f.addEpisodes(QString(), 2);

        const QList<ui::ShelfBookItem> items = f.load();
        // The creation dates fall by a day or two from one book to the next, so newest first gives
        // the order in which they were saved.
        QCOMPARE(ids(items), (QStringList{u"100"_s, u"200"_s, u"300"_s, QString()}));
        QVERIFY(items[0].book->badge.has_value());
        QCOMPARE(items[0].book->badge->seriesCount, std::optional<qint64>(4));
        QCOMPARE(items[0].book->badge->isAudiobook, std::optional<bool>(true));
        QVERIFY(!items[1].book->badge.has_value());
        QCOMPARE(items[1].downloadedEpisodeCount, 3);
        QCOMPARE(items[1].book->isEpisode, std::optional<bool>(true));
        QCOMPARE(items[2].downloadedEpisodeCount, 0);
        // The row was saved with isEpisode true, but with 0 stored episodes it reads back as
        // false: the stored count decides, not the saved flag.
        QCOMPARE(items[2].book->isEpisode, std::optional<bool>(false));
        QCOMPARE(items[3].downloadedEpisodeCount, 2);
        QCOMPARE(items[3].book->isEpisode, std::optional<bool>(false));
        for (const ui::ShelfBookItem &item : items)
            QVERIFY(item.isStored);
        // The load also publishes the book count, and the row with the empty id is counted like
        // the others.
        QCOMPARE(f.container.read<library::OfflineBookCountState>().value(), 4);
    }

    // The columns read by position give the same book as the row form read by name.
    void queryReadsEveryColumnAsTheRowForm()
    {
        Fixture f;
        // Neighbouring columns of one type get different values where a mix-up could hide, such as
        // 3 and 4 for the two categories: reading them in swapped positions would then break the
        // comparison. A new column needs its own distinct value here to be covered.
        BookModel full = book(u"7"_s, u"2026-02-01T10:00:00"_s);
        full.contentSeq = u"c7"_s;
        full.contentCode = 101;
        full.contentThumbUrl = u"https://img.example/7.jpg"_s;
        full.author = u"지은이"_s;
        full.publisher = u"펴낸곳"_s;
        full.publishedAt = u"2020-05-05T00:00:00"_s;
        full.categorySeq = 3;
        full.categorySeq2 = 4;
        full.fileSize = 12345;
        full.fileTypeCode = FileTypeCode::pdf;
        full.readerName = u"낭독자"_s;
        full.isUserAudiobook = true;
        full.serviceCloseDate = u"2030-01-01"_s;
        full.seriesMasterSeq = 55;
        full.seriesType = 1;
        full.seriesCount = 9;
        full.pageDirection = u"R"_s;
        full.isSeries = true;
        full.seriesName = u"시리즈"_s;
        full.readAt = u"2026-02-02T00:00:00"_s;
        full.expireAt = u"2027-01-01T00:00:00"_s;
        full.expireDDay = 12;
        full.ttsYn = u"Y"_s;
        full.isAdult = false;
        full.canRent = true;
        full.loadPercentage = 0.5;
        full.readPercent = 42;
        full.isAudio = true;
        full.coverImageUrl = u"https://img.example/c.jpg"_s;
        BookBadgeModel badge;
        badge.bookId = u"7"_s;
        badge.bookSeq = u"7"_s;
        badge.isChatbook = true;
        badge.audioCategoryIconValue = 2;
        badge.userReadingBookVolume = u"AF"_s;
        badge.isExclusive = true;
        full.badge = badge;
        f.database().saveBook(full);
        f.exec(u"UPDATE \"book\" SET \"last_opened\" = 1700000000, \"downloaded_at\" = 1700000100, "
               "\"audio_code\" = 'A1', \"is_favorite\" = 1 WHERE \"book_id\" = '7';"_s);

        const std::optional<BookModel> byName = f.database().getBook(u"7"_s);
        QVERIFY(byName);
        const QList<storage::ShelfBookRow> rows = f.database().getShelfBooks();
        QCOMPARE(rows.size(), 1);
        const BookModel &byPosition = rows[0].book;
        // The companion form compares many fields at once. The columns written by SQL above are
        // checked one by one after it.
        QCOMPARE(byPosition.toCompanion(), byName->toCompanion());
        QCOMPARE(byPosition.lastOpened, byName->lastOpened);
        QCOMPARE(byPosition.downloadedAt, byName->downloadedAt);
        // Compared with the literal, not with the other reading, so that two readings which both
        // lost the value cannot agree and pass.
        QCOMPARE(byPosition.audioCode, std::optional<QString>(u"A1"_s));
        QCOMPARE(byPosition.isFavorite, std::optional<bool>(true));
        QVERIFY(byPosition.badge);
        QCOMPARE(byPosition.badge->toCompanion(), byName->badge->toCompanion());
    }

    void queryRefusesAFileTypeOutOfRange()
    {
        Fixture f;
        f.database().saveBook(book(u"1"_s));
        f.exec(u"UPDATE \"book\" SET \"file_type_code\" = 999;"_s);
        // One row with an unknown file type fails the whole query with RowError; the row is not
        // skipped or given a default.
        QVERIFY_THROWS_EXCEPTION(RowError, f.database().getShelfBooks());
        // The statement was left reset: the next load runs.
        f.exec(u"UPDATE \"book\" SET \"file_type_code\" = 1;"_s);
        QCOMPARE(f.database().getShelfBooks().size(), 1);
    }

    void episodeIndexExistsAfterOpenAndAfterTableReset()
    {
        Fixture f;
        const QString indexQuery = u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = 'episode' AND name = 'episode_book_id';"_s;
        // Counts the index by name, giving 1 or 0. The value is read before the reset, which ends
        // the row, and the reset is needed because SQLite refuses to drop an index while a select
        // on the same connection is still running.
        auto indexCount = [&] {
            sqlite::Statement &statement = f.database().database().connection().cached(indexQuery);
            statement.step();
            const qint64 count = statement.int64(0);
            statement.reset();
            return count;
        };
        QCOMPARE(indexCount(), 1);
        f.database().resetTables();
        QCOMPARE(indexCount(), 1);
        // A load brings it back if anything dropped it since.
        f.exec(u"DROP INDEX \"episode_book_id\";"_s);
        QCOMPARE(indexCount(), 0);
        // The table is empty here, so the index must come back from the load itself and not from
        // handling any row.
        QCOMPARE(f.database().getShelfBooks().size(), 0);
        QCOMPARE(indexCount(), 1);
        // Resetting the tables and rebuilding the index must leave this schema version in place;
        // raising the version means changing the number here too.
        QCOMPARE(f.database().database().connection().userVersion(), 26);
    }

    // Undated books stand for the load's `now`, so they come before every dated one; a date that
    // does not parse counts as undated.
    void newestFirstPutsUndatedBooksFirst_data()
    {
        // Position in the list gives the id, so the second date belongs to b1. In the first row b1
        // is undated and takes 2 March 2026, ahead of b2 in February, b0 in January and b3 in
        // December. All dates used here lie before that time.
        QTest::addColumn<QStringList>("createdAt");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three dated, one undated")
            << QStringList{u"2026-01-01T00:00:00"_s, u""_s, u"2026-02-01T00:00:00"_s, u"2025-12-01T12:30:00"_s}
            << QStringList{u"b1"_s, u"b2"_s, u"b0"_s, u"b3"_s};
        QTest::newRow("invalid date counts as undated")
            << QStringList{u"2026-01-01T00:00:00"_s, u"not a date"_s, u"2026-02-01T00:00:00"_s}
            << QStringList{u"b1"_s, u"b2"_s, u"b0"_s};
        // The three undated books share one sort key, so only a stable sort keeps them as b0, b2,
        // b3.
        QTest::newRow("undated keep their stored order")
            << QStringList{u""_s, u"2026-01-01T00:00:00"_s, u"garbage"_s, u""_s}
            << QStringList{u"b0"_s, u"b2"_s, u"b3"_s, u"b1"_s};
        // A time without a fraction counts as .000, so .500 comes first, then .100, then the bare
        // second.
        QTest::newRow("with milliseconds")
            << QStringList{u"2026-01-01T00:00:00.100"_s, u"2026-01-01T00:00:00.500"_s, u"2026-01-01T00:00:00"_s}
            << QStringList{u"b1"_s, u"b0"_s, u"b2"_s};
    }
    void newestFirstPutsUndatedBooksFirst()
    {
        QFETCH(QStringList, createdAt);
        QFETCH(QStringList, expected);
        Fixture f;
        for (int i = 0; i < createdAt.size(); ++i)
            f.database().saveBook(book(u"b%1"_s.arg(i), createdAt[i]));
        QCOMPARE(ids(f.load()), expected);
    }

    // The books are saved as a, b, c and no row expects that order, so a sort that does nothing
    // fails every case.
    void everyOrderSortsByItsKey_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("negCreatedAt") << int(ShelfBookSort::negCreatedAt) << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("negReadAt") << int(ShelfBookSort::negReadAt) << QStringList{u"a"_s, u"c"_s, u"b"_s};
        QTest::newRow("title ignores case") << int(ShelfBookSort::title) << QStringList{u"b"_s, u"c"_s, u"a"_s};
        // Book c has no author, and the empty text it counts as sorts before Kim and lee.
        QTest::newRow("author, absent as empty") << int(ShelfBookSort::author) << QStringList{u"c"_s, u"a"_s, u"b"_s};
        // Latin letters sort before Hangul, so Alpha leads, followed by the two Korean names in
        // their own order.
        QTest::newRow("publisher") << int(ShelfBookSort::publisher) << QStringList{u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("negPublishedAt") << int(ShelfBookSort::negPublishedAt) << QStringList{u"b"_s, u"a"_s, u"c"_s};
    }
    void everyOrderSortsByItsKey()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        Fixture f;
        BookModel a = book(u"a"_s, u"2026-01-01T00:00:00"_s);
        a.contentName = u"zebra"_s;
        a.author = u"Kim"_s;
        a.publisher = u"나무"_s;
        a.readAt = u"2026-03-01T00:00:00"_s;
        a.publishedAt = u"2020-01-01T00:00:00"_s;
        BookModel b = book(u"b"_s, u"2026-01-02T00:00:00"_s);
        b.contentName = u"Apple"_s;
        b.author = u"lee"_s;
        b.publisher = u"Alpha"_s;
        b.readAt = u"2026-01-01T00:00:00"_s;
        b.publishedAt = u"2021-01-01T00:00:00"_s;
        BookModel c = book(u"c"_s, u"2026-01-03T00:00:00"_s);
        c.contentName = u"banana"_s;
        c.publisher = u"하늘"_s;
        c.readAt = u"2026-02-01T00:00:00"_s;
        c.publishedAt = u"2019-01-01T00:00:00"_s;
        for (const BookModel &model : {a, b, c})
            f.database().saveBook(model);
        QCOMPARE(ids(f.load(ShelfBookSort(sort))), expected);
    }

    void gridLoadsWhenShownOfflineAndNeverOnline()
    {
        Fixture f;
        f.database().saveBook(book(u"1"_s));
        // The model is declared after the fixture and so is destroyed before the container it was
        // given.
        ui::ShelfBooksModel model(f.container);
        attachModelTester(&model);
        model.setClock([] { return kNow; });
        QSignalSpy loads(&model, &ui::ShelfBooksModel::loaded);
        model.setActive(true);
        // Gives a queued load the chance to run, so that the zero below means none was asked for.
        QCoreApplication::processEvents();
        QCOMPARE(loads.size(), 0); // connected: nothing is read
        QCOMPARE(model.count(), 0);

        // The model is already active, so the network change alone must start the load.
        f.goOffline();
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 10000);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), ui::ShelfBooksModel::ItemRole).value<ui::ShelfBookItem>().bookId(), u"1"_s);

        // Hidden: writes do not reload.
        model.setActive(false);
        f.database().saveBook(book(u"2"_s));
        QCoreApplication::processEvents();
        // The write made while hidden is remembered, not lost: activation below brings the count
        // to 2.
        QCOMPARE(loads.size(), 1);
        // Shown again: it loads what changed meanwhile.
        model.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 2, 10000);
        QCOMPARE(model.count(), 2);
    }

    void burstOfSavesReloadsOnce()
    {
        Fixture f;
        // Going offline first means that activating the model is enough to start its first load.
        f.goOffline();
        ui::ShelfBooksModel model(f.container);
        attachModelTester(&model);
        model.setActive(true);
        QSignalSpy loads(&model, &ui::ShelfBooksModel::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 10000);
        // Drops the first load from the spy, so the counts below belong to the burst alone.
        loads.clear();

        // One event-loop turn: book rows, a badge and episodes, as a download's end writes them.
        for (int i = 0; i < 20; ++i)
            f.database().saveBook(book(u"burst%1"_s.arg(i)));
        BookBadgeModel badge;
        badge.bookId = u"burst0"_s;
        f.database().saveBookBadge(badge);
        // The 21 writes only ask for a reload, which waits for the event loop; this one turn must
        // deliver it once, with all 20 books. The second turn further down shows that no other
        // reload was left queued.
        QCoreApplication::processEvents();
        QCOMPARE(loads.size(), 1);
        QCOMPARE(model.count(), 20);
        QCoreApplication::processEvents();
        QCOMPARE(loads.size(), 1);

        // A table the grid does not list from changes nothing.
        f.database().saveViewerSetting([] {
            ViewerSettingModel setting;
            setting.bookId = u"burst0"_s;
            return setting;
        }());
        QCoreApplication::processEvents();
        QCOMPARE(loads.size(), 1);
    }

    void failedLoadKeepsTheList()
    {
        Fixture f;
        f.database().saveBook(book(u"1"_s));
        f.goOffline();
        ui::ShelfBooksModel model(f.container);
        attachModelTester(&model);
        model.setActive(true);
        // Waits for a good load first, so there is a list to lose when the next one fails.
        QTRY_COMPARE_WITH_TIMEOUT(model.count(), 1, 10000);
        f.exec(u"UPDATE \"book\" SET \"file_type_code\" = 999;"_s);
        QSignalSpy loads(&model, &ui::ShelfBooksModel::loaded);
        // Called directly, so the result can be checked without running events. The RowError from
        // the bad file type must stay inside load: no loaded signal is sent, and both the list and
        // the published count keep their 1.
        model.load();
        QCOMPARE(loads.size(), 0);
        QCOMPARE(model.count(), 1);
        QCOMPARE(f.container.read<library::OfflineBookCountState>().value(), 1);
    }
};

// Nothing here draws, so a core application is enough; its event loop is still needed for the
// queued reloads.
QTEST_GUILESS_MAIN(ShelfBooksTest)
#include "tst_shelf_books.moc"
