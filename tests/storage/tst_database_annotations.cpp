// The holder's bookmarks, highlights, PDF bookmarks, reading positions and sync markers of books.

#include "holder_fixture.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;

// QTest::addColumn and QFETCH pass values through QVariant, which needs these optional types
// declared as metatypes.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The raw SQL in the tests spells this id out as '100', so both must change together.
const QString kBook = QStringLiteral("100");

// The times 1000 and 900 differ from the 1714521600 that merges, edits and removals write, so a
// stored row shows whether its times came from the model or from the holder. Passing std::nullopt
// as deleteYn makes a model that says nothing about removal.
Bookmark bookmarkAt(const QString &location, std::optional<bool> deleteYn = false)
{
    return {.location = location,
            .chapter = QStringLiteral("1장"),
            .preview = QStringLiteral("안개 낀 부두에서"),
            .deleteYn = deleteYn,
            .updatedAt = 1000,
            .bookId = kBook,
            .memSeq = 7,
            .syncTime = 900,
            .isPushed = false};
}

// Has no removal parameter; tests that need another flag, colour or memo change the returned copy.
// The memo is filled in so that a later save without one can show that the stored text stays.
Highlight highlightAt(const QString &location)
{
    return {.cfi = QStringLiteral("epubcfi(/6/4,/1:0,/1:9)"),
            .location = location,
            .preview = QStringLiteral("종이배를 접는"),
            .memo = QStringLiteral("메모"),
            .color = QStringLiteral("yellow"),
            .deleteYn = false,
            .updatedAt = 1000,
            .isPushed = false,
            .bookId = kBook,
            .syncTime = 900,
            .memSeq = 7};
}

// Without a seq the number is left to SQLite. This model has a single time, updated, where the
// other two also carry a sync time.
PdfBookmark pdfBookmarkAt(const QString &position, std::optional<qint64> seq = std::nullopt)
{
    PdfBookmark bookmark;
    bookmark.bookmarkSeq = seq;
    bookmark.bookSeq = kBook;
    bookmark.positionbook = position;
    bookmark.description = QStringLiteral("쪽");
    bookmark.deleteYn = false;
    bookmark.updated = 1000;
    bookmark.isPushed = false;
    return bookmark;
}

// Reduces a result to its keys in the order returned. The optional is dereferenced unchecked, so
// each row read must have a location; the overloads below rely on the same.
QStringList locations(const QList<Bookmark> &list)
{
    QStringList out;
    for (const Bookmark &item : list)
        out << *item.location;
    return out;
}

QStringList locations(const QList<Highlight> &list)
{
    QStringList out;
    for (const Highlight &item : list)
        out << *item.location;
    return out;
}

QStringList locations(const QList<PdfBookmark> &list)
{
    QStringList out;
    for (const PdfBookmark &item : list)
        out << *item.positionbook;
    return out;
}

// Rows of every annotation table with the same keys and flags: (location, updated, removed, pushed).
void arrangeReadRows(HolderFixture &f)
{
    // One list feeds three tables, so the reads can be compared. Row a is old and already pushed,
    // b is newer and unpushed, c is like b but removed, and d is unpushed and has no time.
    const QString rows = QStringLiteral("('a', 500, 0, 1), ('b', 1500, 0, 0), ('c', 1500, 1, 0), ('d', NULL, 0, 0)");
    // SQLite names the columns of a bare VALUES list column1, column2 and so on; selecting from it
    // lets the book id be added without repeating it in every row.
    f.exec(QStringLiteral("INSERT INTO bookmark_drift (location, updated_at, delete_yn, is_pushed, book_id) "
                          "SELECT column1, column2, column3, column4, '100' FROM (VALUES %1);")
               .arg(rows));
    f.exec(QStringLiteral("INSERT INTO highlight_drift (location, updated_at, delete_yn, is_pushed, book_id) "
                          "SELECT column1, column2, column3, column4, '100' FROM (VALUES %1);")
               .arg(rows));
    f.exec(QStringLiteral("INSERT INTO pdf_bookmark_drift (positionbook, updated, delete_yn, is_pushed, book_seq) "
                          "SELECT column1, column2, column3, column4, '100' FROM (VALUES %1);")
               .arg(rows));
    // Another book's rows never show.
    f.exec(QStringLiteral("INSERT INTO bookmark_drift (location, updated_at, delete_yn, is_pushed, book_id) VALUES "
                          "('x', 2000, 0, 0, '200');"
                          "INSERT INTO highlight_drift (location, updated_at, delete_yn, is_pushed, book_id) VALUES "
                          "('x', 2000, 0, 0, '200');"
                          "INSERT INTO pdf_bookmark_drift (positionbook, updated, delete_yn, is_pushed, book_seq) "
                          "VALUES ('x', 2000, 0, 0, '200');"));
}

} // namespace

// Each test builds its own HolderFixture and so starts with empty tables. The flag to watch is
// is_pushed: merging through a save sets it to 1, while updateHighlight and the single removals
// leave it at 0, which keeps the row in the unpushed reads. All of these stamp the stored row with
// 1714521600, and a row that is new keeps the model's own values.
class TestDatabaseAnnotations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The read column is a small command: a kind followed by a sync time, or the word unpushed
    // followed by a kind. reads() splits it at the space.
    void reads_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QStringList>("expected");

        // A row without a modification time never passes, not even with sync time 0.
        QTest::newRow("bookmarks leave out removed") << "bookmarks 0" << QStringList{"a", "b"};
        // Of the four rows, a is too old at 500, c is removed and d has no time, which leaves b.
        QTest::newRow("bookmarks since 1000") << "bookmarks 1000" << QStringList{"b"};
        QTest::newRow("highlights include removed") << "highlights 0" << QStringList{"a", "b", "c"};
        QTest::newRow("highlights since 1000") << "highlights 1000" << QStringList{"b", "c"};
        QTest::newRow("pdf bookmarks include removed") << "pdf 0" << QStringList{"a", "b", "c"};
        // Rows b and c have exactly 1500, so this case pins the lower bound as inclusive.
        QTest::newRow("pdf bookmarks since 1500") << "pdf 1500" << QStringList{"b", "c"};
        // Unpushed reads look at neither removal nor time: c and d are listed, and only a, with
        // is_pushed 1, is left out. A removal that has not been pushed therefore stays visible
        // here.
        QTest::newRow("unpushed bookmarks") << "unpushed bookmarks" << QStringList{"b", "c", "d"};
        QTest::newRow("unpushed highlights") << "unpushed highlights" << QStringList{"b", "c", "d"};
        QTest::newRow("unpushed pdf bookmarks") << "unpushed pdf" << QStringList{"b", "c", "d"};
    }

    void reads()
    {
        QFETCH(QString, read);
        QFETCH(QStringList, expected);
        HolderFixture f;
        arrangeReadRows(f);
        // For the unpushed reads words[0] matches none of the first three branches, so words[1]
        // picks the table, with PDF bookmarks as the last resort.
        const QStringList words = read.split(QLatin1Char(' '));
        DatabaseStateNotifier &h = *f.holder;
        QStringList found;
        if (words[0] == QLatin1String("bookmarks"))
            found = locations(h.getBookmarks(kBook, words[1].toLongLong()));
        else if (words[0] == QLatin1String("highlights"))
            found = locations(h.getHighlights(kBook, words[1].toLongLong()));
        else if (words[0] == QLatin1String("pdf"))
            found = locations(h.getPdfBookmarks(kBook, words[1].toLongLong()));
        else if (words[1] == QLatin1String("bookmarks"))
            found = locations(h.getUnpushedBookmarks(kBook));
        else if (words[1] == QLatin1String("highlights"))
            found = locations(h.getUnpushedHighlights(kBook));
        else
            found = locations(h.getUnpushedPdfBookmarks(kBook));
        // Comparing lists checks the order too: rows are expected in the order they were inserted.
        QCOMPARE(found, expected);
    }

    void saveBookmark_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<std::optional<bool>>("deleteYn");
        QTest::addColumn<QString>("expected"); // delete_yn, is_pushed, updated_at, sync_time, preview

        // Nothing is stored yet, so the flags and both times are the model's: 0, 0, 1000 and 900.
        QTest::newRow("new row keeps the model")
            << false << std::optional<bool>(false) << "0 0 1000 900 '안개 낀 부두에서'";
        // The stored row takes the flag 1, counts as pushed and gets new times, but its preview
        // stays 'stored' although the model brings another text.
        QTest::newRow("merge takes the removal flag")
            << true << std::optional<bool>(true) << "1 1 1714521600 1714521600 'stored'";
        // An absent flag is not the same as false: the stored value stays, while the row is still
        // marked pushed and stamped.
        QTest::newRow("merge without a flag keeps it")
            << true << std::optional<bool>() << "0 1 1714521600 1714521600 'stored'";
    }

    void saveBookmark()
    {
        QFETCH(bool, stored);
        QFETCH(std::optional<bool>, deleteYn);
        QFETCH(QString, expected);
        HolderFixture f;
        if (stored) {
            // Starts unpushed with times of 10, so the 1 and the new times expected after a merge
            // can only have been written by saveBookmark.
            f.exec(QStringLiteral("INSERT INTO bookmark_drift (location, preview, delete_yn, is_pushed, updated_at, "
                                  "sync_time, book_id) VALUES ('loc', 'stored', 0, 0, 10, 10, '100');"));
        }
        f.holder->saveBookmark(bookmarkAt(QStringLiteral("loc"), deleteYn));
        QCOMPARE(f.rowCount(QStringLiteral("bookmark_drift")), 1);
        // Joining with || gives NULL as soon as one column is NULL, so one comparison also proves
        // that all five are set. f.value() wraps text in apostrophes, which is why they are added
        // around the expected string; those around the preview come from quote().
        QCOMPARE(f.value(QStringLiteral("SELECT delete_yn || ' ' || is_pushed || ' ' || updated_at || ' ' || sync_time "
                                        "|| ' ' || quote(preview) FROM bookmark_drift;")),
                 QLatin1Char('\'') + expected + QLatin1Char('\''));
    }

    void singleWritesNeedTheirWholeKey_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("bookmark") << "bookmark";
        QTest::newRow("highlight") << "highlight";
        QTest::newRow("highlight update") << "update";
        QTest::newRow("pdf bookmark") << "pdf";
    }

    void singleWritesNeedTheirWholeKey()
    {
        QFETCH(QString, write);
        HolderFixture f;
        Bookmark bookmark = bookmarkAt(QStringLiteral("loc"));
        Highlight highlight = highlightAt(QStringLiteral("loc"));
        PdfBookmark pdf = pdfBookmarkAt(QStringLiteral("p"));
        // The first pass clears the place and the second the book id. Fresh copies are made each
        // time, so exactly one half of the key is missing in each write.
        for (int missing = 0; missing < 2; ++missing) {
            Bookmark b = bookmark;
            Highlight h = highlight;
            PdfBookmark p = pdf;
            if (missing == 0) {
                b.location.reset();
                h.location.reset();
                p.positionbook.reset();
            } else {
                b.bookId.reset();
                h.bookId.reset();
                p.bookSeq.reset();
            }
            if (write == QLatin1String("bookmark"))
                f.holder->saveBookmark(b);
            else if (write == QLatin1String("highlight"))
                f.holder->saveHighlight(h);
            else if (write == QLatin1String("update"))
                f.holder->updateHighlight(h);
            else
                f.holder->savePdfBookmark(p);
        }
        // Incomplete keys are skipped without an exception. Summing the three tables also catches
        // a row that lands in the wrong one.
        QCOMPARE(f.rowCount(QStringLiteral("bookmark_drift")) + f.rowCount(QStringLiteral("highlight_drift"))
                     + f.rowCount(QStringLiteral("pdf_bookmark_drift")),
                 0);
    }

    void saveHighlightMergesColourMemoAndRemovalOnly()
    {
        HolderFixture f;
        f.holder->saveHighlight(highlightAt(QStringLiteral("loc")));
        QCOMPARE(f.value(QStringLiteral("SELECT cfi FROM highlight_drift;")),
                 QStringLiteral("'epubcfi(/6/4,/1:0,/1:9)'"));

        // Differs from the stored row in every field the merge could touch: cfi and preview must
        // be ignored, colour and removal flag taken, and the missing memo must not erase the
        // stored one.
        Highlight fromService = highlightAt(QStringLiteral("loc"));
        fromService.cfi = QStringLiteral("other");
        fromService.preview = QStringLiteral("other");
        fromService.color = QStringLiteral("pink");
        fromService.memo.reset(); // absent: the stored memo stays
        fromService.deleteYn = true;
        f.holder->saveHighlight(fromService);

        QCOMPARE(f.rowCount(QStringLiteral("highlight_drift")), 1);
        // The flag after the removal is is_pushed, which went from 0 to 1 because a saved
        // highlight counts as coming from the service.
        QCOMPARE(f.value(QStringLiteral(
                     "SELECT cfi || '|' || preview || '|' || color || '|' || memo || '|' || delete_yn "
                     "|| '|' || is_pushed || '|' || updated_at || '|' || sync_time FROM highlight_drift;")),
                 QStringLiteral("'epubcfi(/6/4,/1:0,/1:9)|종이배를 접는|pink|메모|1|1|1714521600|1714521600'"));
        // The row is removed by now but still returned, since reading highlights, unlike
        // bookmarks, does not filter on removal.
        const QList<Highlight> read = f.holder->getHighlights(kBook);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].cfi, QStringLiteral("epubcfi(/6/4,/1:0,/1:9)"));
    }

    void updateHighlightTakesWhatTheModelCarriesAndMarksItUnpushed()
    {
        HolderFixture f;
        Highlight created = highlightAt(QStringLiteral("loc"));
        // Set against the helper's false to show that an insert through updateHighlight keeps the
        // model's own flag and time.
        created.isPushed = true;
        f.holder->updateHighlight(created); // new: inserted as it is
        QCOMPARE(f.value(QStringLiteral("SELECT is_pushed || '|' || updated_at FROM highlight_drift;")),
                 QStringLiteral("'1|1000'"));

        // Unlike saveHighlight, an update does replace the preview.
        Highlight edited = highlightAt(QStringLiteral("loc"));
        edited.preview = QStringLiteral("고친 글");
        edited.memo.reset(); // not carried: the stored memo stays
        f.holder->updateHighlight(edited);
        QCOMPARE(f.rowCount(QStringLiteral("highlight_drift")), 1);
        // The flag drops from 1 to 0, so the edit shows up among the unpushed highlights. quote()
        // turns a lost memo into the word NULL instead of making the whole string NULL, so a
        // failure shows which part is wrong.
        QCOMPARE(f.value(QStringLiteral("SELECT preview || '|' || quote(memo) || '|' || is_pushed || '|' || updated_at "
                                        "|| '|' || sync_time FROM highlight_drift;")),
                 QStringLiteral("'고친 글|'메모'|0|1714521600|1714521600'"));
    }

    void savePdfBookmarkMergesAndInserts()
    {
        HolderFixture f;
        f.holder->savePdfBookmark(pdfBookmarkAt(QStringLiteral("0.5")));
        QCOMPARE(f.value(QStringLiteral("SELECT bookmark_seq FROM pdf_bookmark_drift;")),
                 QStringLiteral("1")); // numbered by SQLite

        // The match goes by position and book, not by seq: 99 is ignored and the row keeps number
        // 1. The new description is ignored as well; only the removal flag is merged.
        PdfBookmark again = pdfBookmarkAt(QStringLiteral("0.5"), 99);
        again.description = QStringLiteral("바뀐 설명");
        again.deleteYn = true;
        f.holder->savePdfBookmark(again);
        QCOMPARE(f.rowCount(QStringLiteral("pdf_bookmark_drift")), 1);
        QCOMPARE(
            f.value(QStringLiteral("SELECT bookmark_seq || '|' || description || '|' || delete_yn || '|' || is_pushed "
                                   "|| '|' || updated FROM pdf_bookmark_drift;")),
            QStringLiteral("'1|쪽|1|1|1714521600'"));
    }

    void removalsAreSoftDeletesOfStoredRows_data()
    {
        // timeColumns is an SQL expression put into the final query, because PDF bookmarks have
        // one time column and the other tables have two.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("timeColumns");

        QTest::newRow("bookmark") << "bookmark_drift"
                                  << "updated_at || '|' || sync_time";
        QTest::newRow("highlight") << "highlight_drift"
                                   << "updated_at || '|' || sync_time";
        QTest::newRow("pdf bookmark") << "pdf_bookmark_drift"
                                      << "updated";
    }

    void removalsAreSoftDeletesOfStoredRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, timeColumns);
        HolderFixture f;
        // The helpers build models with deleteYn false, so a 1 in the table afterwards comes from
        // the removal itself and not from the model passed in.
        auto remove = [&](const QString &key) {
            if (table == QLatin1String("bookmark_drift"))
                f.holder->removeBookmark(bookmarkAt(key));
            else if (table == QLatin1String("highlight_drift"))
                f.holder->removeHighlight(highlightAt(key));
            else
                f.holder->removePdfBookmark(pdfBookmarkAt(key));
        };
        remove(QStringLiteral("missing"));
        QCOMPARE(f.rowCount(table), 0); // nothing is created

        if (table == QLatin1String("bookmark_drift"))
            f.holder->saveBookmarks({bookmarkAt(QStringLiteral("k")), bookmarkAt(QStringLiteral("other")).copyWith()});
        else if (table == QLatin1String("highlight_drift"))
            f.holder->saveHighlights({highlightAt(QStringLiteral("k")), highlightAt(QStringLiteral("other"))});
        else
            f.holder->savePdfBookmarks(
                {pdfBookmarkAt(QStringLiteral("k")), pdfBookmarkAt(QStringLiteral("other")).copyWith()});
        // Snapshot of both rows, looked up by row key below to prove that the neighbour kept every
        // column.
        const TableRows before = f.rows(table);
        remove(QStringLiteral("k"));

        TableRows after = f.rows(table);
        QCOMPARE(after.size(), 2);
        const QString key = table == QLatin1String("pdf_bookmark_drift") ? QStringLiteral("positionbook")
                                                                         : QStringLiteral("location");
        for (auto it = after.begin(); it != after.end(); ++it) {
            // Text values in TableRows carry their SQL apostrophes, hence 'k' in quotes here but a
            // bare 1 and 0 for the numbers below.
            if (it.value().value(key) != QLatin1String("'k'")) {
                QCOMPARE(it.value(), before.value(it.key())); // the other row is untouched
                continue;
            }
            QCOMPARE(it.value().value(QStringLiteral("delete_yn")), QStringLiteral("1"));
            // The removal has yet to be pushed; with a 1 here the unpushed reads would miss it.
            QCOMPARE(it.value().value(QStringLiteral("is_pushed")), QStringLiteral("0"));
        }
        // Exactly one row is removed, so the query yields one value. Two joined times come back as
        // quoted text, a single time as a plain number.
        QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM \"%2\" WHERE delete_yn = 1;").arg(timeColumns, table)),
                 timeColumns.contains(QLatin1Char('|')) ? QStringLiteral("'1714521600|1714521600'")
                                                        : QStringLiteral("1714521600"));
    }

    // Keys are unique: a second save of the same place merges into the stored row.
    void duplicateSavesKeepOneRow()
    {
        HolderFixture f;
        for (int i = 0; i < 2; ++i) {
            f.holder->saveBookmark(bookmarkAt(QStringLiteral("loc")));
            f.holder->saveHighlight(highlightAt(QStringLiteral("loc")));
            f.holder->savePdfBookmark(pdfBookmarkAt(QStringLiteral("loc")));
        }
        // The same key twice in one list, with the row already stored: both entries have to merge
        // into it.
        f.holder->saveBookmarks({bookmarkAt(QStringLiteral("loc")), bookmarkAt(QStringLiteral("loc"))});
        QCOMPARE(f.rowCount(QStringLiteral("bookmark_drift")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("highlight_drift")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("pdf_bookmark_drift")), 1);
        // Going past the holder shows that the table itself refuses the duplicate, not just the
        // lookup made before saving.
        QVERIFY_THROWS_EXCEPTION(
            sqlite::SqliteError,
            f.exec(QStringLiteral("INSERT INTO highlight_drift (location, book_id) VALUES ('loc', '100');")));
    }

    // Rows the service returns are merged: stored ones take the service's removal flag and count
    // as pushed, new ones are stored as they came.
    void serverRowsMergeIntoStoredOnes()
    {
        HolderFixture f;
        f.holder->saveBookmark(bookmarkAt(QStringLiteral("mine")));
        f.holder->saveBookmark(bookmarkAt(QStringLiteral("shared")));
        // Covers both paths in one list: shared is already stored and comes back removed, theirs
        // is new.
        const QList<Bookmark> fromService{bookmarkAt(QStringLiteral("shared"), true).copyWith(),
                                          bookmarkAt(QStringLiteral("theirs")).copyWith()};
        f.holder->saveBookmarks(fromService);

        // The entry shared is missing because its merged removal flag hides it from getBookmarks.
        QCOMPARE(locations(f.holder->getBookmarks(kBook)), (QStringList{"mine", "theirs"}));
        // Merging made shared count as pushed, so only the local bookmark is left to send.
        QCOMPARE(locations(f.holder->getUnpushedBookmarks(kBook)), QStringList{"mine"});
        QCOMPARE(f.value(QStringLiteral("SELECT delete_yn FROM bookmark_drift WHERE location = 'shared';")),
                 QStringLiteral("1"));
    }

    void failedListSaveLeavesNothingWritten_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("bookmarks") << "bookmark_drift";
        QTest::newRow("highlights") << "highlight_drift";
        QTest::newRow("pdf bookmarks") << "pdf_bookmark_drift";
    }

    void failedListSaveLeavesNothingWritten()
    {
        QFETCH(QString, table);
        HolderFixture f;
        // Stores key 1 beforehand, so the failing list starts with a merge and not with an insert.
        f.holder->saveBookmark(bookmarkAt(QStringLiteral("1")));
        f.holder->saveHighlight(highlightAt(QStringLiteral("1")));
        f.holder->savePdfBookmark(pdfBookmarkAt(QStringLiteral("1")));
        const TableRows before = f.rows(table);
        const QString key = table == QLatin1String("pdf_bookmark_drift") ? QStringLiteral("positionbook")
                                                                         : QStringLiteral("location");
        // In the list below, key 1 merges, 2 is inserted and 3 is refused, so the failure comes
        // after two successful writes and with 4 still to go.
        f.refuseInsert(table, key, QStringLiteral("3"));

        const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        if (table == QLatin1String("bookmark_drift")) {
            QList<Bookmark> list;
            for (const QString &k : keys)
                list << bookmarkAt(k, true);
            QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, f.holder->saveBookmarks(list));
        } else if (table == QLatin1String("highlight_drift")) {
            QList<Highlight> list;
            for (const QString &k : keys)
                list << highlightAt(k);
            QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, f.holder->saveHighlights(list));
        } else {
            QList<PdfBookmark> list;
            for (const QString &k : keys)
                list << pdfBookmarkAt(k);
            QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, f.holder->savePdfBookmarks(list));
        }
        // Holds only if the list is saved as one transaction: the changes merged into 1 and the
        // new row 2 must both be undone.
        QCOMPARE(f.rows(table), before);
    }

    void removeAllHighlights()
    {
        HolderFixture f;
        f.holder->saveHighlights({highlightAt(QStringLiteral("a")), highlightAt(QStringLiteral("b"))});
        f.holder->removeHighlight(highlightAt(QStringLiteral("b")));
        // Levels all rows to time 5 and is_pushed 1, so whatever removeAllHighlights writes stands
        // out. The row x belongs to another book.
        f.exec(QStringLiteral("INSERT INTO highlight_drift (location, book_id, delete_yn) VALUES ('x', '200', 0);"
                              "UPDATE highlight_drift SET updated_at = 5, sync_time = 5, is_pushed = 1;"));

        // A null book id changes nothing; the sum of 1 is b alone, removed before.
        f.holder->removeAllHighlights(QString());
        QCOMPARE(f.value(QStringLiteral("SELECT SUM(delete_yn) FROM highlight_drift;")), QStringLiteral("1"));

        f.holder->removeAllHighlights(kBook);
        // Each entry runs together location, delete_yn, is_pushed and the two times:
        // a101714521600/1714521600 is a, 1, 0 and then the times. Row b was removed already and is
        // stamped again, while x015/5 still has 0, 1 and 5/5.
        QCOMPARE(
            f.value(QStringLiteral("SELECT group_concat(location || delete_yn || is_pushed || updated_at || '/' || "
                                   "sync_time, ' ') FROM highlight_drift;")),
            QStringLiteral("'a101714521600/1714521600 b101714521600/1714521600 x015/5'"));
    }

    void saveHistory_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<std::optional<QString>>("modelBookId");

        // Crosses two questions: whether a position is stored already, and whether the model names
        // its book.
        QTest::newRow("new position") << false << std::optional<QString>(kBook);
        QTest::newRow("replaces the stored one") << true << std::optional<QString>(kBook);
        QTest::newRow("positionSaveKeepsBookIdWhenModelLacksIt, new") << false << std::optional<QString>();
        QTest::newRow("positionSaveKeepsBookIdWhenModelLacksIt, stored") << true << std::optional<QString>();
    }

    void saveHistory()
    {
        QFETCH(bool, stored);
        QFETCH(std::optional<QString>, modelBookId);
        HolderFixture f;
        if (stored)
            f.exec(QStringLiteral(
                "INSERT INTO history_drift (book_id, location, location_percent) VALUES ('100', 'old', 3.5);"));
        // This syncTime needs more than 32 bits, so reading it back unchanged shows that no step
        // narrows it.
        History position{.memSeq = 7,
                         .bookId = modelBookId,
                         .location = QStringLiteral("epubcfi(/6/20)"),
                         .updatedAt = 1500,
                         .syncTime = 1714521600123,
                         .locationPercent = 45.5};
        // The book id is passed separately and is used when the model has none; otherwise
        // getHistory below would not find the row.
        f.holder->saveHistory(kBook, position);

        // Where a row was stored, the count of 1 shows that it was replaced and not joined by a
        // second one.
        QCOMPARE(f.rowCount(QStringLiteral("history_drift")), 1);
        const std::optional<History> read = f.holder->getHistory(kBook);
        QVERIFY(read);
        QCOMPARE(read->location, QStringLiteral("epubcfi(/6/20)"));
        QCOMPARE(read->locationPercent, 45.5);
        QCOMPARE(read->syncTime, 1714521600123);
    }

    // A lost position must not pass in silence.
    void failedPositionSaveIsLoggedAndReported()
    {
        HolderFixture f;
        ConsoleCapture console;
        f.refuseInsert(QStringLiteral("history_drift"), QStringLiteral("book_id"), kBook);
        // Logging does not swallow the error: the exception still reaches the caller.
        QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError,
                                 f.holder->saveHistory(kBook, {.bookId = kBook, .location = QStringLiteral("l")}));
        QVERIFY(console.contains(QStringLiteral("[ERROR] Database query error")));
        QVERIFY(!f.holder->getHistory(kBook));
    }

    void saveViewerKeepsOneMarkerPerBook_data()
    {
        QTest::addColumn<int>("storedRows");
        QTest::newRow("none before") << 0;
        QTest::newRow("one before") << 1;
        QTest::newRow("two before") << 2;
    }

    void saveViewerKeepsOneMarkerPerBook()
    {
        QFETCH(int, storedRows);
        HolderFixture f;
        // The plain inserts succeed even for two rows of one book, so the table does not enforce
        // one marker per book; saveViewer has to.
        for (int i = 0; i < storedRows; ++i)
            f.exec(QStringLiteral("INSERT INTO viewer_drift (book_id, sync_time) VALUES ('100', %1);").arg(i));
        f.exec(QStringLiteral("INSERT INTO viewer_drift (book_id, sync_time) VALUES ('200', 5);"));

        f.holder->saveViewer({.bookId = kBook, .syncTime = 1714521600});
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM viewer_drift WHERE book_id = '100';")),
                 QStringLiteral("1"));
        // Rows are deleted and inserted anew, not updated. With two stored, they have ids 1 and 2,
        // book 200 has 3 and the new marker gets 4; an update would have kept an old id.
        QCOMPARE(f.value(QStringLiteral("SELECT id FROM viewer_drift WHERE book_id = '100';")),
                 QString::number(storedRows + 2));
        QCOMPARE(f.holder->getViewer(kBook)->syncTime, 1714521600);

        f.holder->deleteViewer(kBook);
        QVERIFY(!f.holder->getViewer(kBook));
        // Saving and deleting go by book, so the other book's marker survives both.
        QCOMPARE(f.holder->getViewer(QStringLiteral("200"))->syncTime, 5);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseAnnotations)
#include "tst_database_annotations.moc"
