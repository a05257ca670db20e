/*
 * Describes the tables for reading positions, bookmarks, highlights and fetch times, for whole
 * books and for single episodes. Each function builds a fresh TableSchema and touches no database
 * itself. Columns are named by plain strings, so a name in a key must be spelled exactly as in the
 * column list beside it. The episode tables carry no mem_seq.
 */
#include "storage/schema/column_builders.h"
#include "storage/schema/table_definitions.h"

// Bookmarks and highlights are found again by their owner and location, PDF bookmarks by their
// book and position: those pairs are unique keys, so overlapping saves cannot store one twice.

namespace tindral::storage::definitions {

using namespace columns;

namespace {
// SQLite needs the target of a reference to be a primary or unique key, which book_id is in book.
// Where foreign keys are enforced, the book row has to exist before a row that points to it.
ColumnSchema bookRef() { return referencing(text("book_id"), "book (book_id)"); }

ColumnSchema episodeRef() { return referencing(text("episode_uuid"), "episode (episode_uuid)"); }
} // namespace

// When the client last fetched a book's annotations.
TableSchema viewerDrift()
{
    // book_id is not unique here, so the table accepts several rows for one book.
    return {.name = QStringLiteral("viewer_drift"), .columns = {autoId(), bookRef(), integer("sync_time")}};
}

// One row per book: its last reading position.
TableSchema historyDrift()
{
    // book_id is both reference and primary key, so a second save for a book must update or
    // replace the row; a plain insert would conflict.
    return {.name = QStringLiteral("history_drift"),
            .columns = {text("location"), integer("updated_at"), bookRef(), integer("sync_time"), integer("mem_seq"),
                        real("location_percent"), boolean("delete_yn"), integer("last_date_ms"), text("last_date")},
            .primaryKey = key({"book_id"})};
}

TableSchema highlightDrift()
{
    // cfi and mem_seq are outside the unique key: with B1/L1 stored, another B1/L1 conflicts even
    // if its cfi or member differs, while B2/L1 is accepted.
    return {.name = QStringLiteral("highlight_drift"),
            .columns = {autoId(), text("cfi"), text("location"), text("preview"), text("memo"), text("color"),
                        boolean("delete_yn"), integer("updated_at"), boolean("is_pushed"), bookRef(),
                        integer("sync_time"), integer("mem_seq")},
            .uniqueKeys = {{.columns = key({"book_id", "location"}), .newestBy = QStringLiteral("updated_at")}}};
}

TableSchema bookmarkDrift()
{
    return {.name = QStringLiteral("bookmark_drift"),
            .columns
            = {autoId(), text("location"), text("chapter"), text("preview"), boolean("delete_yn"),
               integer("updated_at"), bookRef(), integer("mem_seq"), integer("sync_time"), boolean("is_pushed")},
            .uniqueKeys = {{.columns = key({"book_id", "location"}), .newestBy = QStringLiteral("updated_at")}}};
}

// bookmark_seq is the row id: a NULL on insert takes the next free number.
TableSchema pdfBookmarkDrift()
{
    // The numbering depends on bookmark_seq being a lone integer primary key. book_seq is plain
    // text without a reference, so a bookmark needs no book row. positionbook compares as text:
    // "12" and "012" are two positions.
    return {.name = QStringLiteral("pdf_bookmark_drift"),
            .columns = {integer("bookmark_seq"), text("book_seq"), integer("mem_seq"), integer("library_seq"),
                        integer("chapterindex"), text("positionbook"), text("positionchapter"), text("description"),
                        text("chaptertitle"), text("createddate"), integer("device_date"), boolean("delete_yn"),
                        integer("updated"), boolean("is_pushed")},
            .primaryKey = key({"bookmark_seq"}),
            .uniqueKeys = {{.columns = key({"book_seq", "positionbook"}), .newestBy = QStringLiteral("updated")}}};
}

// One row per episode: its last reading position.
TableSchema episodeHistoryDrift()
{
    return {.name = QStringLiteral("episode_history_drift"),
            .columns = {episodeRef(), text("location"), integer("sync_time"), boolean("delete_yn"),
                        integer("updated_at"), real("location_percent")},
            .primaryKey = key({"episode_uuid"})};
}

TableSchema episodeBookmarkDrift()
{
    return {.name = QStringLiteral("episode_bookmark_drift"),
            .columns = {autoId(), episodeRef(), text("location"), text("preview"), text("chapter"),
                        integer("sync_time"), boolean("delete_yn"), integer("updated_at"), boolean("is_pushed")},
            .uniqueKeys = {{.columns = key({"episode_uuid", "location"}), .newestBy = QStringLiteral("updated_at")}}};
}

TableSchema episodeHighlightModelDrift()
{
    // There is no cfi column as in highlight_drift; location alone tells the highlights of one
    // episode apart.
    return {.name = QStringLiteral("episode_highlight_model_drift"),
            .columns
            = {autoId(), episodeRef(), text("preview"), boolean("delete_yn"), text("memo"), integer("sync_time"),
               text("color"), text("location"), integer("updated_at"), boolean("is_pushed")},
            .uniqueKeys = {{.columns = key({"episode_uuid", "location"}), .newestBy = QStringLiteral("updated_at")}}};
}

} // namespace tindral::storage::definitions
