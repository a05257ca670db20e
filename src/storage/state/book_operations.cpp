// Books, badges and episodes.

#include "storage/state/database_state_notifier.h"

#include "service/log/pagora_log.h"
#include "storage/state/query_error.h"

namespace tindral::storage {

using namespace sql;

namespace {

// Maps rows to models and joins related ones: a book is read with its badge, an episode with its
// book. Saving follows the same chain inside a transaction, from saveEpisode to saveBook to
// saveBookBadge, and each step looks for a stored row to decide between replacing and inserting.
// Failures are treated differently by direction: getEpisode and getEpisodes log them and answer
// nothing, while saveEpisode logs and rethrows.
const QString kBookId = QStringLiteral("book_id");
const QString kEpisodeUuid = QStringLiteral("episode_uuid");
const QString kSeriesMasterSeq = QStringLiteral("series_master_seq");

const QString &episodesWithBooksSql()
{
    // Both tables have a book_id column, so the columns are selected under prefixes that
    // getEpisodesWithBook later uses to split each row. The inner join drops episodes whose book
    // is not stored. The text is built once, on first use, and then serves as the key of the
    // cached statement.
    static const QString sql = QStringLiteral("SELECT %1, %2 FROM \"episode\" INNER JOIN \"book\" "
                                              "ON \"book\".\"book_id\" = \"episode\".\"book_id\";")
                                   .arg(prefixedColumns(AppDatabase::episode()), prefixedColumns(AppDatabase::book()));
    return sql;
}

} // namespace

std::optional<BookBadgeModel> DatabaseStateNotifier::getBookBadge(const QString &bookId)
{
    const std::optional<RowValues> row = firstOrNothing(db(), AppDatabase::bookBadge(), {equals(kBookId, bookId)});
    if (!row)
        return std::nullopt;
    return BookBadgeModel::fromRow(*row);
}

std::optional<BookModel> DatabaseStateNotifier::getBook(const QString &bookId)
{
    const std::optional<RowValues> row = firstOrNothing(db(), AppDatabase::book(), {equals(kBookId, bookId)});
    if (!row)
        return std::nullopt;
    BookModel book = BookModel::fromRow(*row);
    // The badge lives in its own table, so it takes a second lookup and stays empty when none is
    // stored.
    book.badge = getBookBadge(bookId);
    return book;
}

void DatabaseStateNotifier::saveBook(const BookModel &book)
{
    // Book and badge are written in one transaction, so a failing badge write does not leave the
    // new book row behind alone.
    transaction([&] {
        const Companion row = book.toCompanion();
        const bool stored
            = firstOrNothing(db(), AppDatabase::book(), {equals(kBookId, book.bookId.value_or(QString()))}).has_value();
        if (stored)
            replaceRow(AppDatabase::book(), row);
        else
            insertRow(AppDatabase::book(), row);
        // A book without a badge leaves a stored badge as it is: saving such a book and reading it
        // back with getBook still gives the old badge.
        if (book.badge)
            saveBookBadge(*book.badge);
    });
}

void DatabaseStateNotifier::saveBookBadge(const BookBadgeModel &badge)
{
    transaction([&] {
        const bool stored
            = firstOrNothing(db(), AppDatabase::bookBadge(), {equals(kBookId, badge.bookId.value_or(QString()))})
                  .has_value();
        if (stored)
            replaceRow(AppDatabase::bookBadge(), badge.toCompanion());
        else
            insertRow(AppDatabase::bookBadge(), badge.toCompanion());
    });
}

// Writes the book row without checking first whether one is stored, and ignores any badge the
// model carries.
void DatabaseStateNotifier::updateBook(const BookModel &book) { replaceRow(AppDatabase::book(), book.toCompanion()); }

void DatabaseStateNotifier::deleteBook(const QString &bookId)
{
    deleteRows(AppDatabase::book(), {equals(kBookId, bookId)});
}

std::optional<QList<BookModel>> DatabaseStateNotifier::getBooksBySeries(qint64 seriesMasterSeq)
{
    const QList<RowValues> rows = select(db(), AppDatabase::book(), {equals(kSeriesMasterSeq, seriesMasterSeq)});
    // No match is answered as nullopt, so a list that is returned has at least one book. These
    // books come without their badges, which only getBook looks up.
    if (rows.isEmpty())
        return std::nullopt;
    QList<BookModel> books;
    books.reserve(rows.size());
    for (const RowValues &row : rows)
        books.append(BookModel::fromRow(row));
    return books;
}

qint64 DatabaseStateNotifier::countBooksBySeries(qint64 seriesMasterSeq)
{
    return count(db(), AppDatabase::book(), {equals(kSeriesMasterSeq, seriesMasterSeq)});
}

std::optional<EpisodeModel> DatabaseStateNotifier::getEpisode(const QString &episodeUuid)
{
    try {
        // The episode, its book and the badge are read by separate queries; the transaction makes
        // them all see the same state of the database.
        return transaction([&]() -> std::optional<EpisodeModel> {
            const std::optional<RowValues> row
                = firstOrNothing(db(), AppDatabase::episode(), {equals(kEpisodeUuid, episodeUuid)});
            if (!row)
                return std::nullopt;
            EpisodeModel episode = EpisodeModel::fromRow(*row);
            // A row without a book id counts as not found, although the row exists.
            if (!episode.bookId)
                return std::nullopt;
            // The book may be empty here: an episode whose book is not stored is still returned,
            // whereas queryEpisodes answers nothing in that case.
            episode.book = getBook(*episode.bookId);
            return episode;
        });
    } catch (const std::exception &e) {
        // The caller gets the same empty answer as for an unknown episode; only the log tells the
        // two apart.
        logQueryError(e, "getEpisode");
        return std::nullopt;
    }
}

void DatabaseStateNotifier::saveEpisode(const EpisodeModel &episode)
{
    // An episode without its book is silently not saved: nothing is written, logged or thrown.
    if (!episode.book)
        return;
    try {
        transaction([&] {
            // Saving an episode also writes the book it carries, and that book's badge if there is
            // one. A failure in the episode write below undoes these too.
            saveBook(*episode.book);
            const Companion row = episode.toCompanion();
            // A bare existence check: an episode row stored without its book id is replaced too.
            const bool stored = firstOrNothing(db(), AppDatabase::episode(),
                                               {equals(kEpisodeUuid, episode.episodeUuid.value_or(QString()))})
                                    .has_value();
            if (stored)
                replaceRow(AppDatabase::episode(), row);
            else
                insertRow(AppDatabase::episode(), row);
        });
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        PagoraLog::debug(QStringLiteral("e.toString() ") + error);
        PagoraLog::error(QStringLiteral("Database insert error: ") + error,
                         {.error = error, .stackTrace = QStringLiteral("DatabaseStateNotifier::saveEpisode")});
        // Rethrown so that the caller learns the save did not happen, unlike the reads, which
        // swallow the error.
        throw;
    }
}

void DatabaseStateNotifier::updateEpisode(const EpisodeModel &episode)
{
    replaceRow(AppDatabase::episode(), episode.toCompanion());
}

void DatabaseStateNotifier::deleteEpisode(const QString &episodeUuid)
{
    deleteRows(AppDatabase::episode(), {equals(kEpisodeUuid, episodeUuid)});
}

// Opens no transaction itself; getEpisodes wraps it in one so that the episode rows and the book
// belong to the same state.
std::optional<QList<EpisodeModel>> DatabaseStateNotifier::queryEpisodes(const QString &bookId)
{
    const QList<RowValues> rows
        = select(db(), AppDatabase::episode(), {equals(kBookId, bookId)}, QStringLiteral("\"sort_number\" ASC"));
    if (rows.isEmpty())
        return std::nullopt;
    // The book is read once and copied into each episode: twelve episodes cost one episode query
    // and one getBook, not twelve. If the book is not stored, the answer is nullopt even though
    // episodes were found.
    const std::optional<BookModel> book = getBook(bookId);
    if (!book)
        return std::nullopt;
    QList<EpisodeModel> episodes;
    episodes.reserve(rows.size());
    for (const RowValues &row : rows) {
        EpisodeModel episode = EpisodeModel::fromRow(row);
        episode.book = book;
        episode.bookId = book->bookId;
        episodes.append(std::move(episode));
    }
    return episodes;
}

std::optional<QList<EpisodeModel>> DatabaseStateNotifier::getEpisodes(const QString &bookId)
{
    try {
        // nullopt can mean no episodes, no stored book or a logged failure.
        return transaction([&] { return queryEpisodes(bookId); });
    } catch (const std::exception &e) {
        logQueryError(e, "getEpisodes");
        return std::nullopt;
    }
}

std::unique_ptr<EpisodesWatch> DatabaseStateNotifier::watchEpisodes(const QString &bookId)
{
    return std::make_unique<EpisodesWatch>(*this, bookId);
}

QList<EpisodeModel> DatabaseStateNotifier::getEpisodesWithBook()
{
    const QList<RowValues> rows = readAll(db().cached(episodesWithBooksSql()));
    QList<EpisodeModel> episodes;
    episodes.reserve(rows.size());
    for (const RowValues &row : rows) {
        // Both models come out of one joined row, each from the columns under its table's name, so
        // the prefixes must match those in the query text. A book with three episodes appears in
        // three rows and is built three times, without its badge.
        EpisodeModel episode = EpisodeModel::fromRow(row.withPrefix(AppDatabase::episode().name));
        episode.book = BookModel::fromRow(row.withPrefix(AppDatabase::book().name));
        episodes.append(std::move(episode));
    }
    return episodes;
}

} // namespace tindral::storage
