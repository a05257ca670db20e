// The holder's books, badges and episodes against a real db.sqlite.

#include "holder_fixture.h"

#include "service/container/container.h"
#include "storage/pref_helper.h"

#include <QSignalSpy>
#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;

namespace {

// The book id also serves as the sequence, so one string ties a book and its badge together.
// isAudiobook starts as true, which lets a later save with false show up as a stored 0.
BookBadgeModel badgeFor(const QString &bookId)
{
    BookBadgeModel badge;
    badge.bookId = bookId;
    badge.bookSeq = bookId;
    badge.isAudiobook = true;
    badge.seriesName = QStringLiteral("유리새 정거장");
    return badge;
}

// Builds the book in memory only; nothing is stored until a test hands it to the holder. By
// default it carries a badge and belongs to no series. For "100" the name becomes "책 100", which
// tests compare after reading the book back.
BookModel bookWith(const QString &bookId, bool withBadge = true, std::optional<qint64> series = std::nullopt)
{
    BookModel book(bookId);
    book.bookSeq = bookId;
    book.contentName = QStringLiteral("책 ") + bookId;
    book.fileTypeCode = FileTypeCode::epub;
    book.seriesMasterSeq = series;
    book.loadPercentage = 1.0;
    if (withBadge)
        book.badge = badgeFor(bookId);
    return book;
}

// The title follows from the sort number, so 1 gives "1화". With withBook false the bookId is still
// set but episode.book stays empty, a difference that decides whether saveEpisode stores anything.
EpisodeModel episodeWith(const QString &uuid, const QString &bookId, qint64 sortNumber, bool withBook = true)
{
    EpisodeModel episode;
    episode.episodeUuid = uuid;
    episode.bookId = bookId;
    episode.sortNumber = sortNumber;
    episode.title = QStringLiteral("%1화").arg(sortNumber);
    if (withBook)
        episode.book = bookWith(bookId);
    return episode;
}

QStringList ids(const QList<BookModel> &books)
{
    QStringList list;
    for (const BookModel &book : books)
        list << book.bookId.value_or(QStringLiteral("<none>")) + (book.badge ? QStringLiteral("+badge") : QString());
    return list;
}

// Keeps "no answer" apart from "an empty list": nullopt becomes the single entry "<nothing>",
// while an empty list stays empty. Callers may also pass a plain list, which converts to the
// optional. Episode ids are dereferenced unchecked, so every episode given here needs one.
QStringList uuids(const std::optional<QList<EpisodeModel>> &episodes)
{
    if (!episodes)
        return {QStringLiteral("<nothing>")};
    QStringList list;
    for (const EpisodeModel &episode : *episodes)
        list << *episode.episodeUuid;
    return list;
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus "_data", if there is one. The tests share no rows, because each builds its own
// HolderFixture, or its own container in the last one.
class TestDatabaseBooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getBook_data()
    {
        QTest::addColumn<bool>("storeBook");
        QTest::addColumn<bool>("storeBadge");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("hasBadge");

        QTest::newRow("book and badge") << true << true << true << true;
        QTest::newRow("book without badge row") << true << false << true << false;
        // A badge row alone must not make a book appear: the lookup starts from the book, and the
        // badge is only an addition to it.
        QTest::newRow("no book row") << false << true << false << false;
    }

    void getBook()
    {
        QFETCH(bool, storeBook);
        QFETCH(bool, storeBadge);
        QFETCH(bool, found);
        QFETCH(bool, hasBadge);
        HolderFixture f;
        // The book is saved without a badge here, so storeBadge alone decides whether a badge row
        // exists. With the default model, saveBook would write the badge itself and the second
        // data row would test nothing.
        if (storeBook)
            f.holder->saveBook(bookWith(QStringLiteral("100"), false));
        if (storeBadge)
            f.holder->saveBookBadge(badgeFor(QStringLiteral("100")));

        const std::optional<BookModel> book = f.holder->getBook(QStringLiteral("100"));
        QCOMPARE(book.has_value(), found);
        // The checks below dereference the optional, so the row for the missing book has to end
        // here.
        if (!found)
            return;
        QCOMPARE(book->contentName, QStringLiteral("책 100"));
        QCOMPARE(book->fileTypeCode, FileTypeCode::epub);
        QCOMPARE(book->badge.has_value(), hasBadge);
        if (hasBadge)
            QCOMPARE(book->badge->seriesName, QStringLiteral("유리새 정거장"));
    }

    // The second save must land on the existing rows and touch only the columns it writes.
    // Replacing the book by deleting and inserting it again would lose the cover and the favourite
    // flag set in between.
    void saveBookInsertsThenReplacesKeepingColumnsItNeverWrites()
    {
        HolderFixture f;
        f.holder->saveBook(bookWith(QStringLiteral("100")));
        QCOMPARE(f.rowCount(QStringLiteral("book")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 1);
        // These values go in by SQL between the two saves, so reading them afterwards shows
        // whether the second save overwrote them.
        f.exec(QStringLiteral("UPDATE book SET cover_image_url = 'kept.png', is_favorite = 1;"));

        BookModel changed = bookWith(QStringLiteral("100"));
        changed.contentName = QStringLiteral("새 제목");
        changed.readPercent = 42;
        changed.badge->isAudiobook = false;
        f.holder->saveBook(changed);

        QCOMPARE(f.rowCount(QStringLiteral("book")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 1);
        // f.value gives text in single quotes and numbers bare, which is why the title is compared
        // as "'새 제목'" and the percentage below as "42".
        QCOMPARE(f.value(QStringLiteral("SELECT content_name FROM book;")), QStringLiteral("'새 제목'"));
        QCOMPARE(f.value(QStringLiteral("SELECT read_percent FROM book;")), QStringLiteral("42"));
        QCOMPARE(f.value(QStringLiteral("SELECT cover_image_url FROM book;")), QStringLiteral("'kept.png'"));
        QCOMPARE(f.value(QStringLiteral("SELECT is_favorite FROM book;")), QStringLiteral("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT is_audiobook FROM book_badge;")), QStringLiteral("0"));
    }

    // A book and its badge are one unit of writing. Only the badge insert is refused, and nothing
    // stands in the way of the book row itself, so an empty book table means that the badge's
    // failure took the book with it.
    void saveBookIsAllOrNothing()
    {
        HolderFixture f;
        f.refuseInsert(QStringLiteral("book_badge"), QStringLiteral("book_id"), QStringLiteral("100"));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.holder->saveBook(bookWith(QStringLiteral("100"))));
        QCOMPARE(f.rowCount(QStringLiteral("book")), 0);
    }

    // The missing id is reported as a PreconditionError, not as a database error. The badge in the
    // model still has its own id "100", so the empty badge table shows that not even this half of
    // the save was written.
    void saveBookWithoutIdWritesNothing()
    {
        HolderFixture f;
        BookModel book = bookWith(QStringLiteral("100"));
        book.bookId.reset();
        QVERIFY_THROWS_EXCEPTION(PreconditionError, f.holder->saveBook(book));
        QCOMPARE(f.rowCount(QStringLiteral("book")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 0);
    }

    void updateAndDeleteBook()
    {
        HolderFixture f;
        f.holder->saveBook(bookWith(QStringLiteral("100")));
        // The episode carries book 100 as well, so this save goes over the book stored just
        // before; the count of one book further down confirms that no second row appears.
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        f.holder->saveHighlight({.location = QStringLiteral("l"), .bookId = QStringLiteral("100")});

        // This update carries no badge, and the stored badge row survives it, as the count at the
        // end of the test shows.
        BookModel changed = bookWith(QStringLiteral("100"), false);
        changed.readPercent = 80;
        f.holder->updateBook(changed);
        QCOMPARE(f.holder->getBook(QStringLiteral("100"))->readPercent, 80);
        f.holder->updateBook(bookWith(QStringLiteral("404"))); // no row: nothing changes
        QCOMPARE(f.rowCount(QStringLiteral("book")), 1);

        // Deleting a book removes its own row only. The badge, episode and highlight that name
        // book 100 each still count 1 afterwards, so code that wants them gone has to remove them
        // separately.
        f.holder->deleteBook(QStringLiteral("100"));
        QVERIFY(!f.holder->getBook(QStringLiteral("100")));
        QVERIFY(f.holder->getBooks().isEmpty());
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("episode")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("highlight_drift")), 1);
    }

    // The shelf lists every stored book; one whose badge row is missing was hidden before.
    void booksWithoutBadgeAreListed()
    {
        HolderFixture f;
        f.holder->saveBook(bookWith(QStringLiteral("300")));
        f.holder->saveBook(bookWith(QStringLiteral("100"), false));
        f.holder->saveBook(bookWith(QStringLiteral("200")));
        f.holder->saveBookBadge(badgeFor(QStringLiteral("999"))); // a badge without its book

        // The books come back here in the order in which they were saved, 300, 100, 200, not
        // sorted by id. Badge 999 adds no entry, because it has no book row to belong to.
        const QList<BookModel> books = f.holder->getBooks();
        QCOMPARE(ids(books),
                 (QStringList{QStringLiteral("300+badge"), QStringLiteral("100"), QStringLiteral("200+badge")}));
        QCOMPARE(books[0].badge->seriesName, QStringLiteral("유리새 정거장"));
        QCOMPARE(books[0].badge->bookId, QStringLiteral("300"));
    }

    void booksBySeries_data()
    {
        QTest::addColumn<qint64>("series");
        QTest::addColumn<QStringList>("expected");

        // The series numbers are written as qint64 because Qt Test insists that a value has
        // exactly the type of its column; a plain 7 would be an int and stop the test.
        QTest::newRow("two books") << qint64(7) << QStringList{QStringLiteral("100"), QStringLiteral("300")};
        QTest::newRow("one book") << qint64(8) << QStringList{QStringLiteral("200")};
        QTest::newRow("no book") << qint64(9) << QStringList{};
    }

    void booksBySeries()
    {
        QFETCH(qint64, series);
        QFETCH(QStringList, expected);
        HolderFixture f;
        f.holder->saveBook(bookWith(QStringLiteral("100"), true, 7));
        f.holder->saveBook(bookWith(QStringLiteral("200"), true, 8));
        f.holder->saveBook(bookWith(QStringLiteral("300"), true, 7));
        // Book 400 has no series, so it must not turn up in any of the answers or counts.
        f.holder->saveBook(bookWith(QStringLiteral("400"), true));

        const std::optional<QList<BookModel>> books = f.holder->getBooksBySeries(series);
        QCOMPARE(books.has_value(), !expected.isEmpty()); // nothing, not an empty list
        if (books) {
            QStringList found;
            for (const BookModel &book : *books) {
                found << *book.bookId;
                // Each of these books was saved with a badge, yet the read by series leaves it
                // out. A caller that needs the badge can get it through getBook.
                QVERIFY(!book.badge);
            }
            QCOMPARE(found, expected);
        }
        // The count answers 0 for series 9, where the list above answers nothing at all, so the
        // two calls express "no books" differently.
        QCOMPARE(f.holder->countBooksBySeries(series), qint64(expected.size()));
    }

    // One call stores the whole nested model as three rows. A second call with the same uuid must
    // overwrite the episode instead of adding another.
    void saveEpisodeWritesBookBadgeAndEpisodeTogether()
    {
        HolderFixture f;
        EpisodeModel episode = episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1);
        f.holder->saveEpisode(episode);
        QCOMPARE(f.rowCount(QStringLiteral("book")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("episode")), 1);

        episode.title = QStringLiteral("고친 제목");
        episode.readPercent = 55;
        f.holder->saveEpisode(episode);
        QCOMPARE(f.rowCount(QStringLiteral("episode")), 1);
        // getEpisode puts the nested model together again from the stored rows, so the book and
        // its badge are there without a further call.
        const std::optional<EpisodeModel> stored = f.holder->getEpisode(QStringLiteral("e1"));
        QVERIFY(stored);
        QCOMPARE(stored->title, QStringLiteral("고친 제목"));
        QCOMPARE(stored->readPercent, 55);
        QCOMPARE(stored->book->bookId, QStringLiteral("100"));
        QVERIFY(stored->book->badge);
    }

    // An episode whose model holds no book is passed over without an exception, even though its
    // bookId is set. Callers must fill episode.book before saving, or nothing is stored and
    // nothing tells them so.
    void saveEpisodeWithoutItsBookWritesNothing()
    {
        HolderFixture f;
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1, false));
        QCOMPARE(f.rowCount(QStringLiteral("episode")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("book")), 0);
    }

    // A failed episode save must reach the caller: the download would otherwise count as stored.
    void saveEpisodeFailureRollsBackAndIsReported_data()
    {
        QTest::addColumn<QString>("refusedTable");
        QTest::addColumn<QString>("refusedColumn");

        // The two rows break the save at different places: at the episode itself, and at the badge
        // that hangs on its book. The outcome has to be the same for both, with all three tables
        // empty.
        QTest::newRow("episode refused") << "episode"
                                         << "episode_uuid";
        QTest::newRow("badge refused") << "book_badge"
                                       << "book_id";
    }

    void saveEpisodeFailureRollsBackAndIsReported()
    {
        QFETCH(QString, refusedTable);
        QFETCH(QString, refusedColumn);
        HolderFixture f;
        // The capture has to exist before the failing save, since the log line is written during
        // that call.
        ConsoleCapture console;
        // The refused value must fit the column: "100" for book_id and "e1" for episode_uuid. A
        // value that matched neither would let the save succeed, and the expected exception would
        // not come.
        f.refuseInsert(refusedTable, refusedColumn,
                       refusedColumn == QLatin1String("book_id") ? QStringLiteral("100") : QStringLiteral("e1"));

        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1)));
        QCOMPARE(f.rowCount(QStringLiteral("book")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("book_badge")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("episode")), 0);
        // The failure is both logged and thrown: the log line must be there although the exception
        // also reached the caller.
        QVERIFY(console.contains(QStringLiteral("[ERROR] Database insert error: write refused")));
    }

    // An episode row stored without its book id is replaced, not inserted a second time.
    void saveEpisodeReplacesARowStoredWithoutBookId()
    {
        HolderFixture f;
        f.exec(QStringLiteral("INSERT INTO episode (episode_uuid, title) VALUES ('e1', 'old');"));
        // The stored row has a null book_id, so a search by uuid and book id together would miss
        // it; the uuid alone has to be enough. "100/1화" then shows that the book id was filled in
        // and the old title overwritten.
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        QCOMPARE(f.value(QStringLiteral("SELECT book_id || '/' || title FROM episode;")), QStringLiteral("'100/1화'"));
    }

    void getEpisode_data()
    {
        QTest::addColumn<QString>("arrange");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("hasBook");

        // The two literals join into one string, so f.exec has to run both statements in a single
        // call.
        QTest::newRow("episode and book") << "INSERT INTO book (book_id) VALUES ('100');"
                                             "INSERT INTO episode (episode_uuid, book_id) VALUES ('e1', '100');"
                                          << true << true;
        QTest::newRow("book row missing")
            << "INSERT INTO episode (episode_uuid, book_id) VALUES ('e1', '100');" << true << false;
        // A missing book id is treated differently from a missing book row. With book_id "100" and
        // no such book, the episode is still found, only without its book; with a null book_id,
        // getEpisode answers nothing although the episode row exists.
        QTest::newRow("no book id") << "INSERT INTO episode (episode_uuid) VALUES ('e1');" << false << false;
        QTest::newRow("no episode") << "INSERT INTO book (book_id) VALUES ('100');" << false << false;
    }

    void getEpisode()
    {
        QFETCH(QString, arrange);
        QFETCH(bool, found);
        QFETCH(bool, hasBook);
        HolderFixture f;
        f.exec(arrange);
        const std::optional<EpisodeModel> episode = f.holder->getEpisode(QStringLiteral("e1"));
        QCOMPARE(episode.has_value(), found);
        if (found)
            QCOMPARE(episode->book.has_value(), hasBook);
    }

    void getEpisodes_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("ordered by sort number") << "100" << QStringList{"e1", "e2", "e3"};
        // Book 200 has an episode but no book row, and book 300 has a book row but no episodes.
        // Both answer nothing rather than an empty list. This is stricter than getEpisode, which
        // still returns a single episode whose book row is missing.
        QTest::newRow("book row missing") << "200" << QStringList{"<nothing>"};
        QTest::newRow("no episodes") << "300" << QStringList{"<nothing>"};
    }

    void getEpisodes()
    {
        QFETCH(QString, bookId);
        QFETCH(QStringList, expected);
        HolderFixture f;
        // The episodes are saved as 30, 10, 20, so the expected e1, e2, e3 cannot come from the
        // order of insertion.
        f.holder->saveEpisode(episodeWith(QStringLiteral("e3"), QStringLiteral("100"), 30));
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 10));
        f.holder->saveEpisode(episodeWith(QStringLiteral("e2"), QStringLiteral("100"), 20));
        f.holder->saveBook(bookWith(QStringLiteral("300")));
        // This row needs SQL: saveEpisode would either store book 200 along with the episode or,
        // given a model without a book, store nothing.
        f.exec(QStringLiteral("INSERT INTO episode (episode_uuid, book_id, sort_number) VALUES ('x1', '200', 1);"));

        const std::optional<QList<EpisodeModel>> episodes = f.holder->getEpisodes(bookId);
        QCOMPARE(uuids(episodes), expected);
        if (episodes) {
            for (const EpisodeModel &episode : *episodes) {
                QCOMPARE(episode.bookId, bookId);
                QCOMPARE(episode.book->bookId, bookId);
                QVERIFY(episode.book->badge);
            }
        }
    }

    // Failed reads are logged and answered with nothing, whereas a failed save is logged and also
    // thrown. A caller of these reads therefore cannot tell an error from a missing episode by the
    // answer alone.
    void logsQueryErrorsAndAnswersNothing()
    {
        HolderFixture f;
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        f.exec(QStringLiteral("UPDATE book SET file_type_code = 99;")); // no such file type
        // The capture starts after the setup, so the count of 2 below covers just the two reads,
        // one line for each.
        ConsoleCapture console;
        QVERIFY(!f.holder->getEpisode(QStringLiteral("e1")));
        QVERIFY(!f.holder->getEpisodes(QStringLiteral("100")));
        QCOMPARE(console.lines().filter(QStringLiteral("[ERROR] Database query error")).size(), 2);
    }

    void updateAndDeleteEpisode()
    {
        HolderFixture f;
        EpisodeModel episode = episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1);
        f.holder->saveEpisode(episode);
        f.holder->saveEpisodeHighlight({.episodeUuid = QStringLiteral("e1"), .location = QStringLiteral("l")});

        episode.readPercent = 100;
        // Without its book, saveEpisode would store nothing; updateEpisode does not need the book
        // and still writes the new percentage.
        episode.book.reset();
        f.holder->updateEpisode(episode);
        QCOMPARE(f.holder->getEpisode(QStringLiteral("e1"))->readPercent, 100);

        // As with books, the delete takes one row only: the book and the episode's highlight are
        // still stored afterwards.
        f.holder->deleteEpisode(QStringLiteral("e1"));
        QVERIFY(!f.holder->getEpisode(QStringLiteral("e1")));
        QCOMPARE(f.rowCount(QStringLiteral("book")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("episode_highlight_model_drift")), 1);
    }

    // Episode x1 names book 404, which has no row, so it is left out of the list. getEpisode
    // behaves differently and would return such an episode with an empty book.
    void episodesWithBookLeaveOutEpisodesWithoutBookRow()
    {
        HolderFixture f;
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        f.holder->saveEpisode(episodeWith(QStringLiteral("e2"), QStringLiteral("200"), 1));
        f.exec(QStringLiteral("INSERT INTO episode (episode_uuid, book_id) VALUES ('x1', '404');"));

        const QList<EpisodeModel> episodes = f.holder->getEpisodesWithBook();
        QCOMPARE(uuids(episodes), (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
        QCOMPARE(episodes[1].book->bookId, QStringLiteral("200"));
        QCOMPARE(episodes[1].book->contentName, QStringLiteral("책 200"));
    }

    void watchAnswersAtOnceAndAfterEveryEpisodeChange()
    {
        HolderFixture f;
        f.holder->saveEpisode(episodeWith(QStringLiteral("e2"), QStringLiteral("100"), 2));
        // The first answer is already there when watchEpisodes returns, so a caller reads it
        // directly instead of waiting for a signal. The spy is created only afterwards and
        // therefore counts from zero.
        const std::unique_ptr<EpisodesWatch> watch = f.holder->watchEpisodes(QStringLiteral("100"));
        QVERIFY(watch->hasResult());
        QCOMPARE(uuids(watch->episodes()), QStringList{QStringLiteral("e2")});

        QSignalSpy changed(watch.get(), &EpisodesWatch::episodesChanged);
        // The signal arrives before saveEpisode returns: no event loop runs between this call and
        // the check. Code connected to the watch can therefore run in the middle of a caller's
        // save.
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        QCOMPARE(changed.size(), 1); // book, badge and episode commit together: one answer
        QCOMPARE(uuids(watch->episodes()), (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));

        EpisodeModel other = episodeWith(QStringLiteral("x1"), QStringLiteral("200"), 1, false);
        f.holder->updateEpisode(other); // any change of the table counts, even one that matches nothing
        QCOMPARE(changed.size(), 2);

        f.holder->saveBook(bookWith(QStringLiteral("100"))); // not the watched table
        f.holder->saveHighlight({.location = QStringLiteral("l"), .bookId = QStringLiteral("100")});
        QCOMPARE(changed.size(), 2);

        // Each delete commits on its own, so the two of them raise the count from 2 to 4.
        f.holder->deleteEpisode(QStringLiteral("e1"));
        f.holder->deleteEpisode(QStringLiteral("e2"));
        QCOMPARE(changed.size(), 4);
        // hasResult means that the query ran, not that it found episodes: after both deletes it
        // stays true while the answer itself is nothing.
        QVERIFY(watch->hasResult());
        QCOMPARE(uuids(watch->episodes()), QStringList{QStringLiteral("<nothing>")});
    }

    void watchIgnoresWritesThatRollBack()
    {
        HolderFixture f;
        const std::unique_ptr<EpisodesWatch> watch = f.holder->watchEpisodes(QStringLiteral("100"));
        // Both levels are observed: this spy hears the holder announce any table, the next one
        // only new answers of the watch. The refused episode also takes back the book and badge of
        // the same save, so those tables must stay unannounced too.
        QSignalSpy tables(f.holder.get(), &DatabaseStateNotifier::tableChanged);
        QSignalSpy changed(watch.get(), &EpisodesWatch::episodesChanged);
        f.refuseInsert(QStringLiteral("episode"), QStringLiteral("episode_uuid"), QStringLiteral("e1"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1)));
        QVERIFY(tables.isEmpty());
        QVERIFY(changed.isEmpty());
    }

    // A listener that throws is its own fault: the write it heard of stays and the writer is not
    // told otherwise, and later writes are still announced once, after their commit, and only
    // when they commit.
    void throwingListenerLeavesLaterWritesAnnouncedAfterCommit()
    {
        HolderFixture f;
        ConsoleCapture console;
        QStringList heard; // each announced table, marked when its write had not committed yet
        bool throwNext = true;
        // Holder and listener live in one thread, so the lambda runs inside the saving call. That
        // is why inTransaction can tell whether the write had been committed at the moment it was
        // announced.
        connect(f.holder.get(), &DatabaseStateNotifier::tableChanged, f.holder.get(), [&](const QString &table) {
            heard << (f.db().inTransaction() ? table + QStringLiteral(" before commit") : table);
            // The flag is cleared before the throw, so only the first announcement fails and later
            // ones are heard normally. The table was noted beforehand, so even the failing call
            // leaves its entry in heard.
            if (std::exchange(throwNext, false))
                throw std::runtime_error("listener failed");
        });
        auto highlight
            = [](const QString &location) { return Highlight{.location = location, .bookId = QStringLiteral("100")}; };

        bool reachedWriter = false;
        try {
            f.holder->saveHighlight(highlight(QStringLiteral("a")));
        } catch (const std::exception &) {
            reachedWriter = true;
        }
        QVERIFY(!reachedWriter);
        QVERIFY(console.contains(QStringLiteral("[ERROR] Database change listener error")));
        QCOMPARE(f.rowCount(QStringLiteral("highlight_drift")), 1);

        heard.clear();
        // Two highlights saved as one list commit together, so their table is announced once and
        // not once per row. An announcement made too early would read "highlight_drift before
        // commit" and fail the comparison.
        f.holder->saveHighlights({highlight(QStringLiteral("b")), highlight(QStringLiteral("c"))});
        QCOMPARE(heard, QStringList{QStringLiteral("highlight_drift")});

        heard.clear();
        // From here on only location "e" is refused. The next list fails at its second entry,
        // which must also take back "d", and a save that did not commit must not be announced.
        f.refuseInsert(QStringLiteral("highlight_drift"), QStringLiteral("location"), QStringLiteral("e"));
        QVERIFY_THROWS_EXCEPTION(
            sqlite::SqliteError,
            f.holder->saveHighlights({highlight(QStringLiteral("d")), highlight(QStringLiteral("e"))}));
        QCOMPARE(heard, QStringList());

        f.holder->saveBook(bookWith(QStringLiteral("100")));
        heard.sort(); // one announcement per table, in no set order
        QCOMPARE(heard, (QStringList{QStringLiteral("book"), QStringLiteral("book_badge")}));
        // The text tells which saves lasted: "a" despite its throwing listener, then "b" and "c"
        // from the list, but neither "d" nor "e" from the list that failed.
        QCOMPARE(f.value(QStringLiteral("SELECT group_concat(location, '') FROM highlight_drift;")),
                 QStringLiteral("'abc'"));
        QCOMPARE(f.holder->getBooks().size(), 1);
    }

    void watchLogsAFailedQueryAndGoesOn()
    {
        HolderFixture f;
        f.holder->saveEpisode(episodeWith(QStringLiteral("e1"), QStringLiteral("100"), 1));
        f.exec(QStringLiteral("UPDATE book SET file_type_code = 99;"));
        ConsoleCapture console;
        const std::unique_ptr<EpisodesWatch> watch = f.holder->watchEpisodes(QStringLiteral("100"));
        // No result here stands for a failed query, unlike the true hasResult of a book without
        // episodes. The watch stays alive and can still answer later.
        QVERIFY(!watch->hasResult());
        QVERIFY(console.contains(QStringLiteral("[ERROR] Database query error")));

        QSignalSpy changed(watch.get(), &EpisodesWatch::episodesChanged);
        // This repair changes the book table, which the watch does not follow, so the one change
        // counted below comes from saving e2. The new answer also holds e1, because the watch
        // reads the whole list again.
        f.exec(QStringLiteral("UPDATE book SET file_type_code = 1;"));
        f.holder->saveEpisode(episodeWith(QStringLiteral("e2"), QStringLiteral("100"), 2));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(uuids(watch->episodes()), (QStringList{QStringLiteral("e1"), QStringLiteral("e2")}));
    }

    void watchEndsWhenTheDatabaseCloses()
    {
        HolderFixture f;
        const std::unique_ptr<EpisodesWatch> watch = f.holder->watchEpisodes(QStringLiteral("100"));
        QSignalSpy finished(watch.get(), &EpisodesWatch::finished);
        // The holder object outlives its closed database, and finished is emitted during close
        // itself. Afterwards reads throw, while watchEpisodes still returns a watch, though one
        // that is no longer active.
        f.holder->close();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!watch->isActive());
        QVERIFY_THROWS_EXCEPTION(std::exception, f.holder->getBooks());
        QVERIFY(!f.holder->watchEpisodes(QStringLiteral("100"))->isActive()); // a watch made later ends at once
    }

    void providerWrapsTheDatabaseOfThePreferenceStore()
    {
        // Locals are destroyed in reverse order, so dir outlives the container and the PrefHelper
        // that the container owns.
        TempAppDir dir;
        Container container;
        // Without a PrefHelper in the container the holder cannot be made. The same read succeeds
        // further down, so the container must not hold on to the first failure.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, container.read<DatabaseStateNotifier>());

        auto &preferences = container.put(std::make_unique<PrefHelper>());
        preferences.init();
        DatabaseStateNotifier &holder = container.read<DatabaseStateNotifier>();
        // Comparing addresses shows that the holder works on the very database object of the
        // preferences, not on a second connection. The next line checks that a repeated read gives
        // the same holder.
        QCOMPARE(&holder.database(), &preferences.database());
        QCOMPARE(&container.read<DatabaseStateNotifier>(), &holder);
        holder.saveBook(bookWith(QStringLiteral("100")));
        QCOMPARE(holder.getBooks().size(), 1);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include has to follow
// because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseBooks)
#include "tst_database_books.moc"
