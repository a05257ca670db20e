// The holder's fast reads against its reads by column name, and the statement texts it keeps per
// statement shape against one another, on a real db.sqlite.

#include "holder_fixture.h"

#include "service/models/base/row_values.h"
#include "storage/state/table_access.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;
using namespace Qt::StringLiterals;

namespace {

// Sets the fields that a save writes, badge included. The five columns that lists only read, such
// as last_opened, stay unset here; the "read-only columns" data row fills them through SQL.
BookModel fullBook(const QString &bookId)
{
    BookModel book(bookId);
    book.bookSeq = bookId;
    // For "7" this is "c7" while bookSeq is "7", so a list that mixed up the two columns would not
    // equal the book read by name.
    book.contentSeq = u"c"_s + bookId;
    book.contentCode = 101;
    book.contentName = u"종이배를 접는 밤"_s;
    book.author = u"지은이"_s;
    book.publishedAt = u"2020-05-05T00:00:00"_s;
    book.categorySeq = 3;
    book.fileSize = 12345;
    book.fileTypeCode = FileTypeCode::pdf;
    book.isUserAudiobook = true;
    book.seriesMasterSeq = 55;
    book.seriesType = 1;
    book.pageDirection = u"R"_s;
    book.isSeries = true;
    book.expireDDay = 12;
    book.isAdult = false;
    book.canRent = true;
    book.loadPercentage = 0.5;
    book.readPercent = 42;
    book.isAudio = true;
    BookBadgeModel badge;
    badge.bookId = bookId;
    badge.bookSeq = bookId;
    badge.isChatbook = true;
    badge.seriesCount = 9;
    badge.audioCategoryIconValue = 2;
    badge.userReadingBookVolume = u"AF"_s;
    badge.isExclusive = true;
    book.badge = badge;
    return book;
}

// A failed QCOMPARE returns from this helper only: the failure is recorded, but the calling test
// carries on with its next line.
void compareBooks(const BookModel &listed, const BookModel &byName)
{
    QCOMPARE(listed.toCompanion(), byName.toCompanion());
    // Read from the table, never written through the row form.
    QCOMPARE(listed.lastOpened, byName.lastOpened);
    QCOMPARE(listed.downloadedAt, byName.downloadedAt);
    QCOMPARE(listed.audioCode, byName.audioCode);
    QCOMPARE(listed.isFavorite, byName.isFavorite);
    QCOMPARE(listed.coverImageUrl, byName.coverImageUrl);
    // Comes before the badges are compared: once both sides agree, a badge in `listed` means there
    // is one in `byName` to dereference.
    QCOMPARE(listed.badge.has_value(), byName.badge.has_value());
    if (listed.badge)
        QCOMPARE(listed.badge->toCompanion(), byName.badge->toCompanion());
}

// Location doubles as cfi, and the book is always B1. Color is always set and memSeq never, so a
// test that needs them otherwise changes the row through SQL.
Companion highlightRow(const QString &location, std::optional<QString> memo, qint64 updatedAt)
{
    Highlight highlight{.cfi = location,
                        .location = location,
                        .preview = u"한 문장"_s,
                        .memo = std::move(memo),
                        .color = u"yellow"_s,
                        .deleteYn = false,
                        .updatedAt = updatedAt,
                        .isPushed = true,
                        .bookId = u"B1"_s};
    return highlight.toCompanion();
}

QStringList locations(const QList<RowValues> &rows)
{
    QStringList list;
    for (const RowValues &row : rows)
        list << row.text(u"location"_s).value_or(u"<none>"_s);
    return list;
}

} // namespace

class TestDatabaseReads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The book lists read their columns by position; whatever a column holds, the book equals
    // the one getBook reads by name.
    void bookListsEqualTheBookReadByName_data()
    {
        // SQL run on the saved book before it is read; empty means no change.
        QTest::addColumn<QString>("change");
        QTest::newRow("as saved") << QString();
        QTest::newRow("no badge row") << u"DELETE FROM book_badge;"_s;
        QTest::newRow("read-only columns") << u"UPDATE book SET last_opened = 1700000000, downloaded_at = 1700000100, "
                                              "audio_code = 'A1', is_favorite = 1, cover_image_url = 'c.jpg';"_s;
        // SQLite's column types are only a preference: 2.75 does not fit an integer, so it stays a
        // fraction in the column. Both ways of reading must then convert it alike.
        QTest::newRow("fraction in a number column")
            << u"UPDATE book SET file_size = 2.75, read_percent = 41.5; UPDATE book_badge SET series_count = 8.5;"_s;
        // A blob is stored as it is, whatever type the column declares, so the reads meet bytes
        // where they expect a number.
        QTest::newRow("bytes in a number column") << u"UPDATE book SET content_code = X'3132';"_s;
    }

    void bookListsEqualTheBookReadByName()
    {
        QFETCH(QString, change);
        HolderFixture f;
        f.holder->saveBook(fullBook(u"7"_s));
        if (!change.isEmpty())
            f.exec(change);

        // The reference for both lists, read after the change so that all three see the same row.
        const std::optional<BookModel> byName = f.holder->getBook(u"7"_s);
        QVERIFY(byName);
        const QList<BookModel> books = f.holder->getBooks();
        QCOMPARE(books.size(), 1);
        compareBooks(books[0], *byName);
        const QList<ShelfBookRow> shelf = f.holder->getShelfBooks();
        QCOMPARE(shelf.size(), 1);
        compareBooks(shelf[0].book, *byName);
    }

    // A value the row form cannot take fails the lists as it fails getBook, and leaves their
    // statements ready for the next read.
    void bookListsRefuseWhatGetBookRefuses_data()
    {
        QTest::addColumn<QString>("change");
        // SQLite turns text into a number only if it looks like one, so 'twelve' stays text in the
        // column.
        QTest::newRow("text where a number is stored") << u"UPDATE book SET content_code = 'twelve';"_s;
        QTest::newRow("text where a time is stored") << u"UPDATE book SET last_opened = 'yesterday';"_s;
        // A valid number for SQLite; it is refused only when the row is turned into a book.
        QTest::newRow("file type out of range") << u"UPDATE book SET file_type_code = 99;"_s;
    }

    void bookListsRefuseWhatGetBookRefuses()
    {
        QFETCH(QString, change);
        HolderFixture f;
        f.holder->saveBook(fullBook(u"7"_s));
        f.exec(change);

        QVERIFY_THROWS_EXCEPTION(RowError, (void)f.holder->getBook(u"7"_s));
        QVERIFY_THROWS_EXCEPTION(RowError, (void)f.holder->getBooks());
        QVERIFY_THROWS_EXCEPTION(RowError, (void)f.holder->getShelfBooks());

        // The failed reads stopped partway through a row. With the bad book gone, both lists must
        // run again from the start and find the new one.
        f.exec(u"DELETE FROM book; DELETE FROM book_badge;"_s);
        f.holder->saveBook(fullBook(u"8"_s));
        QCOMPARE(f.holder->getBooks().size(), 1);
        QCOMPARE(f.holder->getShelfBooks().size(), 1);
    }

    // Annotation lists read their rows one at a time into one set of values: a column that is
    // NULL in a row keeps nothing of the row before.
    void annotationListsEqualTheRowsReadByName()
    {
        HolderFixture f;
        sqlite::Connection &db = f.db();
        const TableSchema &table = AppDatabase::highlightDrift();
        sql::insert(db, table, highlightRow(u"a"_s, u"메모"_s, 10));
        // Placed between two full rows: "b" shows whether a memo is carried over from "a", and "c"
        // whether mem_seq is carried over from "b".
        sql::insert(db, table, highlightRow(u"b"_s, std::nullopt, 20));
        // Done in SQL because highlightRow always gives a color and never a mem_seq.
        f.exec(u"UPDATE highlight_drift SET color = NULL, mem_seq = 7 WHERE location = 'b';"_s);
        sql::insert(db, table, highlightRow(u"c"_s, u"또 메모"_s, 30));

        const QList<Highlight> listed = f.holder->getHighlights(u"B1"_s);
        const QList<Highlight> byName
            = sql::models<Highlight>(sql::select(db, table, {sql::equals(u"book_id"_s, u"B1"_s)}));
        QCOMPARE(listed.size(), 3);
        // Also keeps byName[i] within range in the loop.
        QCOMPARE(listed.size(), byName.size());
        for (qsizetype i = 0; i < listed.size(); ++i)
            QCOMPARE(listed[i].toCompanion(), byName[i].toCompanion());
        // Named one by one, so that the test does not rest on the two reads agreeing. The row
        // before [1] had a memo and a color, and the one before [2] had mem_seq 7.
        QCOMPARE(listed[1].memo, std::nullopt);
        QCOMPARE(listed[1].color, std::nullopt);
        QCOMPARE(listed[2].memSeq, std::nullopt);
    }

    // Statements alike but for one part (a condition's operator or column, the columns written,
    // a conflict clause) each run their own text, in any order.
    void statementShapesKeepTheirOwnText()
    {
        HolderFixture f;
        sqlite::Connection &db = f.db();
        const TableSchema &table = AppDatabase::highlightDrift();
        // With times 10, 20 and 30, "equals 20" finds one row and "at least 20" finds two, so a
        // mixed-up operator changes the result.
        for (const auto &[location, time] : {std::pair{u"a"_s, 10}, {u"b"_s, 20}, {u"c"_s, 30}})
            sql::insert(db, table, highlightRow(location, std::nullopt, time));

        // The next select differs in its operator alone. Were this text used again for it, "c"
        // would be missing. The third keeps the operator and changes the column.
        QCOMPARE(locations(sql::select(db, table, {sql::equals(u"updated_at"_s, 20)})), QStringList{u"b"_s});
        QCOMPARE(locations(sql::select(db, table, {sql::atLeast(u"updated_at"_s, 20)})), (QStringList{u"b"_s, u"c"_s}));
        QCOMPARE(locations(sql::select(db, table, {sql::equals(u"location"_s, u"a"_s)})), QStringList{u"a"_s});
        // The same conditions as the selects above, so a count must not pick up the text of a
        // select.
        QCOMPARE(sql::count(db, table, {sql::equals(u"updated_at"_s, 20)}), qint64(1));
        QCOMPARE(sql::count(db, table, {sql::atLeast(u"updated_at"_s, 20)}), qint64(2));

        Companion color;
        color.set(u"color"_s, std::optional<QString>(u"pink"_s));
        Companion colorAndMemo = color;
        colorAndMemo.set(u"memo"_s, std::optional<QString>(u"메모"_s));
        // Sets the same two columns as colorAndMemo in the opposite order. If values were bound in
        // another order than the text names them, row "c" would show its memo as its color.
        Companion memoAndColor;
        memoAndColor.set(u"memo"_s, std::optional<QString>(u"다른 메모"_s));
        memoAndColor.set(u"color"_s, std::optional<QString>(u"blue"_s));
        // Three writes of different shapes, one per row: "a" gets both values, "b" the color only,
        // so its memo stays NULL and prints as '-', and "c", the one row with time 30, gets the
        // last pair.
        sql::write(db, table, colorAndMemo, {sql::equals(u"location"_s, u"a"_s)});
        sql::write(db, table, color, {sql::equals(u"location"_s, u"b"_s)});
        sql::write(db, table, memoAndColor, {sql::atLeast(u"updated_at"_s, 30)});
        QCOMPARE(f.value(u"SELECT group_concat(location || ':' || color || ':' || ifnull(memo, '-'), ' ') "
                         "FROM highlight_drift;"_s),
                 u"'a:pink:메모 b:pink:- c:blue:다른 메모'"_s);

        const TableSchema &history = AppDatabase::historyDrift();
        Companion position;
        position.set(u"book_id"_s, std::optional<QString>(u"B1"_s));
        position.set(u"location"_s, std::optional<QString>(u"first"_s));
        // excluded stands for the row that could not be inserted, so the stored location takes the
        // new value.
        const QString onConflict = u"ON CONFLICT (\"book_id\") DO UPDATE SET \"location\" = excluded.\"location\""_s;
        sql::insert(db, history, position);
        // The same insert again must fail on the repeated book_id, which shows that the plain
        // shape carries no conflict clause. The insert with the clause follows and replaces
        // "first" by "second".
        QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, sql::insert(db, history, position));
        position.set(u"location"_s, std::optional<QString>(u"second"_s));
        sql::insert(db, history, position, onConflict);
        QCOMPARE(f.value(u"SELECT location FROM history_drift;"_s), u"'second'"_s);

        // Removes "a" by column and "c" by time. Only "b", with time 20, is left for the select
        // without conditions.
        sql::remove(db, table, {sql::equals(u"location"_s, u"a"_s)});
        sql::remove(db, table, {sql::atLeast(u"updated_at"_s, 30)});
        QCOMPARE(locations(sql::select(db, table, {})), QStringList{u"b"_s});
    }
};

QTEST_GUILESS_MAIN(TestDatabaseReads)
#include "tst_database_reads.moc"
