#include "storage/schema/column_builders.h"
#include "storage/schema/table_definitions.h"

namespace tindral::storage::definitions {

using namespace columns;

TableSchema memberInfo()
{
    return {.name = QStringLiteral("member_info"), .columns = {integer("member_seq"), integer("library_seq")}};
}

// shelf_book_filter and shelf_book_sort hold enum indexes: append-only enums.
TableSchema shelfBookFilters()
{
    return {.name = QStringLiteral("shelf_book_filters"),
            .columns = {required(integer("shelf_book_filter")), required(integer("shelf_book_sort")),
                        required(text("search_keyword")), required(text("search_target"))}};
}

// One row per book (episode_uuid "") or per episode.
TableSchema viewerSetting()
{
    return {.name = QStringLiteral("viewer_setting"),
            .columns
            = {text("book_id"), text("episode_uuid"), text("view_setting"), boolean("is_audio"),
               boolean("hide_taskbar"), text("book_name"), text("author"), text("view_percent"), integer("book_type"),
               text("audio_code"), text("next_series"), boolean("debug"), integer("local_port"), boolean("is_comic")},
            .primaryKey = key({"book_id", "episode_uuid"})};
}

// One row per member; speaker holds the speech engine's voice by index.
TableSchema ttsPlayer()
{
    return {.name = QStringLiteral("t_t_s_player"),
            .columns
            = {text("member_seq"), integer("speaker"), boolean("is_read_bracket"), real("speed"), boolean("is_loop")},
            .primaryKey = key({"member_seq"})};
}

// The preference document lives in its one row.
TableSchema preferencesDrift()
{
    return {.name = QStringLiteral("preferences_drift"), .columns = {autoId(), text("preference_json")}};
}

} // namespace tindral::storage::definitions
