#pragma once

#include "service/container/container.h"
#include "service/models/book/book_badge_model.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/tts_models.h"
#include "service/models/viewer/viewer_annotation_models.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "storage/app_database.h"
#include "storage/state/table_access.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tindral::storage {

class EpisodesWatch;

// One stored book as the shelf lists it: with its badge when it has one, and how many of its
// episodes are stored.
struct ShelfBookRow
{
    BookModel book{std::nullopt};
    int episodeCount = 0;
};

// Every read and write of the local database except the preference row. Operations run on the UI
// thread and complete before they return: a result, or an exception carrying the database error.
// The few operations documented as "logged" log "Database query error" and answer nothing instead.
// Annotation times the holder stamps itself are whole seconds since the epoch.
//
// Reached through the container (`databaseProvider`); it wraps the one AppDatabase that the
// preference store opened at start-up, and closes it when it goes.
class DatabaseStateNotifier final : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // whole seconds since the epoch

    explicit DatabaseStateNotifier(AppDatabase &database, QObject *parent = nullptr);
    ~DatabaseStateNotifier() override;

    [[nodiscard]] AppDatabase &database() const { return m_database; }
    // Tests fix the time the holder stamps on annotations.
    void setClock(Clock clock);

    // Books and badges
    [[nodiscard]] std::optional<BookBadgeModel> getBookBadge(const QString &bookId);
    // With its badge attached when it has one.
    [[nodiscard]] std::optional<BookModel> getBook(const QString &bookId);
    // Inserts or replaces the book, then its badge when it carries one; all or nothing.
    void saveBook(const BookModel &book);
    void saveBookBadge(const BookBadgeModel &badge);
    void updateBook(const BookModel &book);
    // The book row only; its badge, episodes and annotations stay.
    void deleteBook(const QString &bookId);
    // Every stored book in storage order, each with its badge when it has one.
    [[nodiscard]] QList<BookModel> getBooks();
    // Nothing (not an empty list) when the series has no stored book. Badges are not attached.
    [[nodiscard]] std::optional<QList<BookModel>> getBooksBySeries(qint64 seriesMasterSeq);
    [[nodiscard]] qint64 countBooksBySeries(qint64 seriesMasterSeq);
    // Every stored book with its badge and its stored-episode count, in storage order, in one
    // statement whose columns are read by position.
    [[nodiscard]] QList<ShelfBookRow> getShelfBooks();
    // The statement of getShelfBooks, for comparing it with other SQLite front ends.
    [[nodiscard]] static const QString &shelfBooksSql();

    // Episodes
    // Logged. Nothing when missing or stored without a book id; the book is attached when stored.
    [[nodiscard]] std::optional<EpisodeModel> getEpisode(const QString &episodeUuid);
    // Writes the episode's book (with its badge) and the episode in one transaction, only when the
    // episode carries its book. A failure is logged ("Database insert error: …") and rethrown: the
    // caller must not take the episode for stored.
    void saveEpisode(const EpisodeModel &episode);
    void updateEpisode(const EpisodeModel &episode);
    // The episode row only; its annotations stay.
    void deleteEpisode(const QString &episodeUuid);
    // Logged. The book's episodes by sort number, each with the book attached; nothing when it has
    // none or the book row is missing.
    [[nodiscard]] std::optional<QList<EpisodeModel>> getEpisodes(const QString &bookId);
    // The query of getEpisodes, answered at once and again after every change of the episode table.
    [[nodiscard]] std::unique_ptr<EpisodesWatch> watchEpisodes(const QString &bookId);
    // Episodes whose book row is stored, each with that book (without badge).
    [[nodiscard]] QList<EpisodeModel> getEpisodesWithBook();

    // Book annotations: reads. Bookmarks leave out removed ones; the others include them. A row
    // without a modification time never passes the sync-time condition.
    [[nodiscard]] QList<Bookmark> getBookmarks(const QString &bookId, qint64 syncTime = 0);
    [[nodiscard]] QList<Highlight> getHighlights(const QString &bookId, qint64 syncTime = 0);
    [[nodiscard]] QList<PdfBookmark> getPdfBookmarks(const QString &bookSeq, qint64 syncTime = 0);
    [[nodiscard]] QList<Bookmark> getUnpushedBookmarks(const QString &bookId);
    [[nodiscard]] QList<Highlight> getUnpushedHighlights(const QString &bookId);
    [[nodiscard]] QList<PdfBookmark> getUnpushedPdfBookmarks(const QString &bookSeq);
    [[nodiscard]] std::optional<History> getHistory(const QString &bookId);
    [[nodiscard]] std::optional<ViewerModel> getViewer(const QString &bookId);

    // Book annotations: writes of one annotation, keyed by (book id, location) or for PDF
    // bookmarks (book seq, position). A model without both key values writes nothing. Merging
    // saves over a stored row take the removal flag (highlights also colour and memo), keep the
    // rest and set the pushed flag to `isPushedUpdated`: rows pulled from the service are pushed,
    // the reader page's own edits pass false so that the next sync sends them. updateHighlight
    // takes every value the model carries (one it lacks, such as the cfi, keeps its stored value)
    // and marks it unpushed; removals are soft deletes marked unpushed.
    void saveBookmark(const Bookmark &bookmark, bool isPushedUpdated = true);
    void saveHighlight(const Highlight &highlight, bool isPushedUpdated = true);
    void savePdfBookmark(const PdfBookmark &bookmark, bool isPushedUpdated = true);
    void updateHighlight(const Highlight &highlight);
    void removeBookmark(const Bookmark &bookmark);
    void removeHighlight(const Highlight &highlight);
    void removePdfBookmark(const PdfBookmark &bookmark);
    // Each list is saved in one transaction: a failing element leaves none of the list written.
    void saveBookmarks(const QList<Bookmark> &bookmarks);
    void saveHighlights(const QList<Highlight> &highlights);
    void savePdfBookmarks(const QList<PdfBookmark> &bookmarks);
    // Marks every highlight of the book removed and unpushed; "" changes nothing.
    void removeAllHighlights(const QString &bookId);
    // The book's reading position, stored under `bookId`; over a stored one, a value the model
    // lacks keeps the stored value. A failure is logged ("Database query error") and rethrown.
    void saveHistory(const QString &bookId, const History &history);
    // Leaves exactly one sync marker for the book.
    void saveViewer(const ViewerModel &viewer);
    void deleteViewer(const QString &bookId);

    // Viewer and text-to-speech settings. A book-level setting has episode uuid "".
    [[nodiscard]] std::optional<ViewerSettingModel>
    getViewerSetting(const QString &bookId, const std::optional<QString> &episodeUuid = std::nullopt);
    // Nothing without a book id; a setting without an episode uuid is stored as the book's ("").
    void saveViewerSetting(const ViewerSettingModel &setting);
    // Writes only when a stored row holds another value; never creates a row.
    void updateHideTaskbar(const QString &bookId, const std::optional<QString> &episodeUuid, bool hideTaskbar);
    [[nodiscard]] std::optional<TTSPlayerModel> getTtsPlayer(const QString &memberSeq);
    void saveTtsPlayer(const QString &memberSeq, const TTSPlayerModel &player);

    // Maintenance
    // Drops and re-creates the content tables (books, episodes, annotations, viewer settings) in one
    // transaction; badges, preferences and text-to-speech settings stay.
    void resetTables();
    // Empties the member, book, shelf-filter, book annotation, viewer-setting and text-to-speech
    // tables in one transaction; badges, episodes and their annotations, sync markers and
    // preferences stay.
    void deleteAllRows();
    // Ends the watches and closes the database: every later operation throws.
    void close();

    // Episode annotations: reads. Bookmarks leave out removed ones; highlights include them.
    [[nodiscard]] QList<EpisodeBookmarkModel> getEpisodeBookmarks(const QString &episodeUuid);
    [[nodiscard]] QList<EpisodeHighlightModel> getEpisodeHighlights(const QString &episodeUuid);
    [[nodiscard]] QList<EpisodeBookmarkModel> getUnpushedEpisodeBookmarks(const QString &episodeUuid);
    [[nodiscard]] QList<EpisodeHighlightModel> getUnpushedEpisodeHighlights(const QString &episodeUuid);
    [[nodiscard]] std::optional<EpisodeHistoryModel> getEpisodeHistory(const QString &episodeUuid);

    // Episode annotations: writes, keyed by (episode uuid, location). The caller decides the pushed
    // flag of a merge; only sync_time is renewed. A new row keeps the model's own flag. A highlight
    // merge writes the values the model carries; one it lacks keeps its stored value.
    void saveEpisodeBookmark(const EpisodeBookmarkModel &bookmark, bool isPushedUpdated = false);
    void saveEpisodeHighlight(const EpisodeHighlightModel &highlight, bool isPushedUpdated = false);
    void updateEpisodeHighlight(const EpisodeHighlightModel &highlight);
    void removeEpisodeBookmark(const EpisodeBookmarkModel &bookmark);
    void removeEpisodeHighlight(const EpisodeHighlightModel &highlight);
    void saveEpisodeBookmarks(const QList<EpisodeBookmarkModel> &bookmarks, bool isPushedUpdated = false);
    void saveEpisodeHighlights(const QList<EpisodeHighlightModel> &highlights, bool isPushedUpdated = false);
    // Marks every highlight of the episode removed and unpushed, as for books, so that the sync
    // tells the service; "" changes nothing.
    void removeAllEpisodeHighlights(const QString &episodeUuid);
    // Stored under `episodeUuid`; over a stored position, a value the model lacks keeps the stored
    // value. A failure is logged ("Database query error") and rethrown.
    void saveEpisodeHistory(const QString &episodeUuid, const EpisodeHistoryModel &history);

    // After a push: marks the sent rows pushed (`isPushed` false leaves them unpushed) and stamps
    // their sync_time, but only rows still exactly as they were read before the push; a row the
    // reader changed meanwhile keeps its change and stays unpushed. Content is never written. All
    // in one transaction; returns how many rows were marked.
    qsizetype markBookmarksPushed(const QList<Bookmark> &sent, bool isPushed = true);
    qsizetype markHighlightsPushed(const QList<Highlight> &sent, bool isPushed = true);
    // PDF bookmarks have no sync time: only the flag is written.
    qsizetype markPdfBookmarksPushed(const QList<PdfBookmark> &sent, bool isPushed = true);
    qsizetype markEpisodeBookmarksPushed(const QList<EpisodeBookmarkModel> &sent, bool isPushed = true);
    qsizetype markEpisodeHighlightsPushed(const QList<EpisodeHighlightModel> &sent, bool isPushed = true);

Q_SIGNALS:
    // A write through the holder changed the table; emitted once its transaction has committed.
    // An exception thrown by a listener is logged and goes no further: the write stays.
    void tableChanged(const QString &table);
    // The database was closed; watches end.
    void closed();

private:
    [[nodiscard]] sqlite::Connection &db() { return m_database.connection(); }
    [[nodiscard]] qint64 now() const { return m_clock(); }

    // Runs `body` in a transaction. A call inside another runs within the outer one, so the whole
    // outer operation commits or rolls back as one. Change signals wait for the outermost commit.
    template<class F>
    auto transaction(F &&body) -> decltype(body());
    void noteChange(const QString &table);
    void finishTransaction(bool committed);
    // Emits tableChanged for a committed write; a listener's exception is logged, never passed on.
    void announceChange(const QString &table);

    // Writes that report the change of their table.
    void insertRow(const TableSchema &table, const Companion &row, const QString &conflictClause = {});
    void replaceRow(const TableSchema &table, const Companion &row);
    void writeRows(const TableSchema &table, const Companion &row, const sql::Conditions &where);
    void deleteRows(const TableSchema &table, const sql::Conditions &where = {});

    // In one transaction: looks the key up (single-or-nothing), then inserts `whenNew()` when the
    // key is not stored (nothing when it answers no row form), or writes `whenStored(row)` where
    // the key holds.
    void mergeByKey(const TableSchema &table, const sql::Conditions &key,
                    const std::function<std::optional<Companion>()> &whenNew,
                    const std::function<Companion(const RowValues &)> &whenStored);

    // The operations of one kind of annotation, alike for books and episodes (annotation_store.h).
    template<class Model>
    class AnnotationStore;

    // One sent row: where it is stored, and its row form as it was read.
    struct SentRow
    {
        sql::Conditions key;
        Companion asRead;
    };
    // Writes `marks` over each sent row whose stored form (read back through `reread`) still
    // equals the form it was sent with.
    qsizetype markUnchanged(const TableSchema &table, const QList<SentRow> &rows, const Companion &marks,
                            const std::function<Companion(const RowValues &)> &reread);

    // The index the shelf's episode counts look up; the table reset drops it with its table.
    void ensureShelfIndex();
    // How many books the book lists hold, to size them before reading.
    [[nodiscard]] qsizetype listedBooks();

    // The query of getEpisodes and its watches, without the error rule.
    [[nodiscard]] std::optional<QList<EpisodeModel>> queryEpisodes(const QString &bookId);
    friend class EpisodesWatch;

    AppDatabase &m_database;
    Clock m_clock;
    int m_transactionDepth = 0;
    QSet<QString> m_pendingChanges;
};

template<class F>
auto DatabaseStateNotifier::transaction(F &&body) -> decltype(body())
{
    if (m_transactionDepth > 0)
        return body();
    sqlite::Connection &connection = db();
    ++m_transactionDepth;
    // Only the database work is guarded: once it has committed, the transaction is finished exactly
    // once, and what its change listeners do can no longer undo it.
    auto run = [&]() -> decltype(body()) {
        try {
            return sqlite::inTransaction(connection, body);
        } catch (...) {
            finishTransaction(false);
            throw;
        }
    };
    if constexpr (std::is_void_v<decltype(body())>) {
        run();
        finishTransaction(true);
    } else {
        auto result = run();
        finishTransaction(true);
        return result;
    }
}

// A watched query of one book's episodes. The first result is there once the watch exists;
// `episodesChanged` follows every later result. A failing query is logged and skipped, and the
// watch goes on; it ends when the database closes.
class EpisodesWatch final : public QObject
{
    Q_OBJECT
public:
    using Result = std::optional<QList<EpisodeModel>>;

    EpisodesWatch(DatabaseStateNotifier &holder, QString bookId);

    [[nodiscard]] const QString &bookId() const { return m_bookId; }
    // False until a query has succeeded.
    [[nodiscard]] bool hasResult() const { return m_hasResult; }
    // The latest result: nothing when the book has no episodes or is not stored.
    [[nodiscard]] const Result &episodes() const { return m_episodes; }
    [[nodiscard]] bool isActive() const { return m_holder != nullptr; }

Q_SIGNALS:
    void episodesChanged();
    void finished();

private:
    void refresh();
    void end();

    DatabaseStateNotifier *m_holder;
    QString m_bookId;
    Result m_episodes;
    bool m_hasResult = false;
};

} // namespace tindral::storage

namespace tindral {

// `databaseProvider`: the one holder per container, over the database of the PrefHelper that
// start-up placed in the container.
template<>
struct Provider<storage::DatabaseStateNotifier>
{
    static std::unique_ptr<storage::DatabaseStateNotifier> create(Container &container);
};

} // namespace tindral
