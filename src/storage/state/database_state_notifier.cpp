/*
 * Turns each write through the holder's row helpers into a tableChanged signal: at once when no
 * transaction is open, otherwise after the outermost commit. The depth counter and the set of
 * waiting table names are the state behind this. The push marks build on it: each public method
 * turns sent annotations into a key and a row form, and one shared routine compares these with the
 * stored rows before it writes. The holder only refers to its database, so the container must
 * already have the preference store when the holder is created.
 */
#include "storage/state/database_state_notifier.h"

#include "service/log/pagora_log.h"
#include "storage/pref_helper.h"

#include <QDateTime>

#include <stdexcept>

namespace tindral::storage {

// The default clock drops the milliseconds by integer division: 1700000000999 ms becomes
// 1700000000 s.
DatabaseStateNotifier::DatabaseStateNotifier(AppDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000; })
{
    try {
        ensureShelfIndex();
    } catch (const std::exception &e) {
        // The shelf still lists without it, only slower.
        PagoraLog::error(QStringLiteral("Database query error"), {.error = QString::fromUtf8(e.what())});
    }
}

DatabaseStateNotifier::~DatabaseStateNotifier()
{
    // The holder goes with its container, at the end of the process: the database goes with it.
    Q_EMIT closed();
    // Closing comes after the signal, so directly connected watches have let go before the
    // connection does. The database must therefore outlive the holder.
    m_database.close();
}

// The clock must not be empty: now() calls it unchecked, and an empty std::function throws when
// called.
void DatabaseStateNotifier::setClock(Clock clock) { m_clock = std::move(clock); }

void DatabaseStateNotifier::noteChange(const QString &table)
{
    // The set folds repeated writes into one entry: three writes to one table in a transaction
    // give one signal, three outside give three.
    if (m_transactionDepth > 0)
        m_pendingChanges.insert(table);
    else
        announceChange(table);
}

void DatabaseStateNotifier::announceChange(const QString &table)
{
    // Listeners on direct connections run inside the writer's call. An exception let through here
    // would look like a failed write, and in finishTransaction it would keep the remaining tables
    // from being announced.
    try {
        Q_EMIT tableChanged(table);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Database change listener error"),
                         {.error = QString::fromUtf8(e.what()),
                          .stackTrace = QStringLiteral("DatabaseStateNotifier::tableChanged(%1)").arg(table)});
    } catch (...) {
        PagoraLog::error(QStringLiteral("Database change listener error"),
                         {.error = QStringLiteral("unknown exception"),
                          .stackTrace = QStringLiteral("DatabaseStateNotifier::tableChanged(%1)").arg(table)});
    }
}

void DatabaseStateNotifier::finishTransaction(bool committed)
{
    // The depth is lowered before anything is announced, so a listener that writes starts a
    // transaction of its own instead of queueing names behind a finished one.
    --m_transactionDepth;
    if (m_transactionDepth > 0)
        return;
    // The set is emptied before the listeners run, since their own transactions may fill it again
    // during the loop. After a rollback the names taken out here are simply dropped.
    const QSet<QString> changed = std::exchange(m_pendingChanges, {});
    if (!committed)
        return;
    // QSet has no fixed order, so listeners must not count on one table being announced before
    // another.
    for (const QString &table : changed)
        announceChange(table);
}

void DatabaseStateNotifier::insertRow(const TableSchema &table, const Companion &row, const QString &conflictClause)
{
    sql::insert(db(), table, row, conflictClause);
    // The note follows the statement here and in the other three helpers, so a statement that
    // throws reports no change.
    noteChange(table.name);
}

void DatabaseStateNotifier::replaceRow(const TableSchema &table, const Companion &row)
{
    sql::replaceByKey(db(), table, row);
    noteChange(table.name);
}

void DatabaseStateNotifier::writeRows(const TableSchema &table, const Companion &row, const sql::Conditions &where)
{
    sql::write(db(), table, row, where);
    // Noted even when no row matched, so a listener may read again and find nothing new.
    noteChange(table.name);
}

void DatabaseStateNotifier::deleteRows(const TableSchema &table, const sql::Conditions &where)
{
    sql::remove(db(), table, where);
    noteChange(table.name);
}

void DatabaseStateNotifier::close()
{
    Q_EMIT closed();
    m_pendingChanges.clear();
    m_database.close();
}

// Compares before it marks. If a highlight is edited while its push is under way, its stored form
// no longer equals `asRead`, so the edit is left alone and not counted.
qsizetype DatabaseStateNotifier::markUnchanged(const TableSchema &table, const QList<SentRow> &rows,
                                               const Companion &marks,
                                               const std::function<Companion(const RowValues &)> &reread)
{
    // One transaction for the list: an error at the third row also undoes the marks on the first
    // two, and listeners hear of the table once.
    return transaction([&] {
        qsizetype marked = 0;
        for (const SentRow &row : rows) {
            const std::optional<RowValues> stored = sql::singleOrNothing(db(), table, row.key);
            // A row deleted since it was read is skipped too. `reread` must build the form just as
            // the sender did, through a plain toCompanion(), or unchanged rows would look changed.
            if (!stored || reread(*stored) != row.asRead)
                continue;
            writeRows(table, marks, row.key);
            ++marked;
        }
        return marked;
    });
}

namespace {

const QString kMarkBookId = QStringLiteral("book_id");
const QString kMarkBookSeq = QStringLiteral("book_seq");
const QString kMarkEpisodeUuid = QStringLiteral("episode_uuid");
const QString kMarkLocation = QStringLiteral("location");
const QString kMarkPositionBook = QStringLiteral("positionbook");
const QString kMarkIsPushed = QStringLiteral("is_pushed");
const QString kMarkSyncTime = QStringLiteral("sync_time");

Companion pushMarks(bool isPushed, std::optional<qint64> syncTime)
{
    Companion marks;
    marks.set(kMarkIsPushed, std::optional<bool>(isPushed));
    // Without a time the column is left out rather than set to null, as a table that has no
    // sync_time needs.
    if (syncTime)
        marks.set(kMarkSyncTime, syncTime);
    return marks;
}

} // namespace

qsizetype DatabaseStateNotifier::markBookmarksPushed(const QList<Bookmark> &sent, bool isPushed)
{
    QList<SentRow> rows;
    for (const Bookmark &row : sent) {
        // Without both key values the row cannot be found again, so it is passed over. With three
        // sent, one lacking a location and one edited meanwhile, the result is 1.
        if (row.bookId && row.location)
            rows.append({{sql::equals(kMarkBookId, *row.bookId), sql::equals(kMarkLocation, *row.location)},
                         row.toCompanion()});
    }
    // The clock is read once, so all rows marked by this call share one time. It is stamped even
    // when `isPushed` is false.
    return markUnchanged(AppDatabase::bookmarkDrift(), rows, pushMarks(isPushed, now()),
                         [](const RowValues &stored) { return Bookmark::fromRow(stored).toCompanion(); });
}

qsizetype DatabaseStateNotifier::markHighlightsPushed(const QList<Highlight> &sent, bool isPushed)
{
    QList<SentRow> rows;
    for (const Highlight &row : sent) {
        if (row.bookId && row.location)
            rows.append({{sql::equals(kMarkLocation, *row.location), sql::equals(kMarkBookId, *row.bookId)},
                         row.toCompanion()});
    }
    return markUnchanged(AppDatabase::highlightDrift(), rows, pushMarks(isPushed, now()),
                         [](const RowValues &stored) { return Highlight::fromRow(stored).toCompanion(); });
}

qsizetype DatabaseStateNotifier::markPdfBookmarksPushed(const QList<PdfBookmark> &sent, bool isPushed)
{
    QList<SentRow> rows;
    for (const PdfBookmark &row : sent) {
        if (row.bookSeq && row.positionbook)
            rows.append({{sql::equals(kMarkBookSeq, *row.bookSeq), sql::equals(kMarkPositionBook, *row.positionbook)},
                         row.toCompanion()});
    }
    return markUnchanged(AppDatabase::pdfBookmarkDrift(), rows, pushMarks(isPushed, std::nullopt),
                         [](const RowValues &stored) { return PdfBookmark::fromRow(stored).toCompanion(); });
}

qsizetype DatabaseStateNotifier::markEpisodeBookmarksPushed(const QList<EpisodeBookmarkModel> &sent, bool isPushed)
{
    QList<SentRow> rows;
    for (const EpisodeBookmarkModel &row : sent) {
        if (row.episodeUuid && row.location)
            rows.append({{sql::equals(kMarkLocation, *row.location), sql::equals(kMarkEpisodeUuid, *row.episodeUuid)},
                         row.toCompanion()});
    }
    return markUnchanged(AppDatabase::episodeBookmarkDrift(), rows, pushMarks(isPushed, now()),
                         [](const RowValues &stored) { return EpisodeBookmarkModel::fromRow(stored).toCompanion(); });
}

qsizetype DatabaseStateNotifier::markEpisodeHighlightsPushed(const QList<EpisodeHighlightModel> &sent, bool isPushed)
{
    QList<SentRow> rows;
    for (const EpisodeHighlightModel &row : sent) {
        if (row.episodeUuid && row.location)
            rows.append({{sql::equals(kMarkLocation, *row.location), sql::equals(kMarkEpisodeUuid, *row.episodeUuid)},
                         row.toCompanion()});
    }
    return markUnchanged(AppDatabase::episodeHighlightModelDrift(), rows, pushMarks(isPushed, now()),
                         [](const RowValues &stored) { return EpisodeHighlightModel::fromRow(stored).toCompanion(); });
}

} // namespace tindral::storage

namespace tindral {

std::unique_ptr<storage::DatabaseStateNotifier> Provider<storage::DatabaseStateNotifier>::create(Container &container)
{
    auto *preferences = container.find<storage::PrefHelper>();
    // The holder keeps a reference to the database and cannot exist without one, so a wrong
    // start-up order stops here.
    if (!preferences)
        throw std::logic_error(
            "the database holder needs the preference store, which start-up places in the container");
    return std::make_unique<storage::DatabaseStateNotifier>(preferences->database());
}

} // namespace tindral
