/*
 * Describes the tables for books, their badges and their episodes. The functions only build schema
 * values, and the three tables are tied together by matching book_id text, not by declared
 * references. The primary keys of book and episode are also what the annotation tables refer to,
 * so renaming either column or taking it out of its key breaks those references.
 */
#include "storage/schema/column_builders.h"
#include "storage/schema/table_definitions.h"

namespace tindral::storage::definitions {

using namespace columns;

// file_type_code holds the FileTypeCode index: an append-only enum. last_opened and
// downloaded_at are whole seconds since the epoch.
TableSchema book()
{
    // SQLite lets a text primary key hold NULL, so book_id has to be marked required as well. The
    // two defaults are SQL text and apply when an insert leaves the column out. Because
    // file_type_code stores an index, a new enum value placed at 1 would make every stored 1 read
    // as the new value, while the old one moved to 2.
    return {.name = QStringLiteral("book"),
            .columns = {required(text("book_id")),
                        text("book_seq"),
                        text("content_seq"),
                        integer("content_code"),
                        text("content_name"),
                        text("content_thumb_url"),
                        text("author"),
                        text("publisher"),
                        text("published_at"),
                        integer("category_seq"),
                        integer("category_seq2"),
                        integer("file_size"),
                        integer("file_type_code"),
                        text("reader_name"),
                        text("reader_thumb_url"),
                        text("reader_job"),
                        integer("user_audiobook_owner"),
                        boolean("is_user_audiobook"),
                        boolean("is_user_audiobook_published"),
                        text("audiobook_style"),
                        text("service_open_date"),
                        integer("service_open_d_day"),
                        text("service_close_date"),
                        integer("series_master_seq"),
                        integer("series_type"),
                        integer("series_count"),
                        text("page_direction"),
                        boolean("is_series"),
                        text("series_name"),
                        text("created_at"),
                        text("read_at"),
                        text("reg_mem_seq"),
                        text("expire_at"),
                        integer("expire_d_day"),
                        text("tts_yn"),
                        boolean("is_pdf"),
                        boolean("is_adult"),
                        boolean("can_rent"),
                        withDefault(real("load_percentage"), "0.0"),
                        integer("read_percent"),
                        integer("last_opened"),
                        integer("downloaded_at"),
                        withDefault(boolean("is_audio"), "0"),
                        text("cover_image_url"),
                        text("audio_code"),
                        boolean("is_favorite")},
            .primaryKey = key({"book_id"})};
}

// One row per book id; unlike book, the key admits NULL.
TableSchema bookBadge()
{
    // Has no reference to book, so a badge row can be stored before its book or without one.
    // is_adult, is_pdf and the series columns also exist in book, and nothing in the schema keeps
    // the two copies equal.
    return {.name = QStringLiteral("book_badge"),
            .columns = {text("book_id"), text("book_seq"), boolean("is_adult"), boolean("is_audiobook"),
                        boolean("is_private_audiobook"), boolean("is_reader_display"), boolean("is_chatbook"),
                        boolean("is_docent"), boolean("is_series"), integer("series_count"), text("series_name"),
                        boolean("is_free"), boolean("is_comic"), boolean("is_pdf"), boolean("is_preparing"),
                        integer("audio_category_icon_value"), integer("audio_leader_icon_value"),
                        text("user_reading_book_volume"), boolean("is_exclusive")},
            .primaryKey = key({"book_id"})};
}

TableSchema episode()
{
    // book_id is a plain column here, so deleting a book neither fails because of its episodes nor
    // removes them; code that deletes a book has to deal with them itself. sort_number is not
    // unique, so two episodes of one book may share a number and need a second criterion for a
    // stable order. free_yn is text, unlike the boolean delete_yn of the annotation tables.
    return {.name = QStringLiteral("episode"),
            .columns = {text("book_id"), required(text("episode_uuid")), integer("sort_number"), text("episode_label"),
                        text("title"), text("isbn"), text("free_yn"), text("image_url"), text("file_url"),
                        integer("file_size"), integer("read_percent"), text("expire_at"), text("read_at"),
                        text("episode_type_code"), integer("expire_d_day")},
            .primaryKey = key({"episode_uuid"})};
}

} // namespace tindral::storage::definitions
