/*
 * Holds the registry of table definitions, built on first use and then shared by creation, upgrade
 * and the named accessors. Each accessor goes through named() to table(), which searches the list
 * by the name stored in the definition rather than by position. Since the list is constant and
 * lives as long as the process, the references and pointers handed out stay valid.
 */
#include "storage/app_database.h"
#include "storage/schema/table_definitions.h"

namespace tindral::storage {

// The static is initialised once even if several threads make the first call.
const QList<TableSchema> &AppDatabase::tables()
{
    // Creation order of a new file; append only.
    static const QList<TableSchema> list{
        definitions::memberInfo(),
        definitions::book(),
        definitions::shelfBookFilters(),
        definitions::viewerDrift(),
        definitions::historyDrift(),
        definitions::highlightDrift(),
        definitions::bookmarkDrift(),
        definitions::viewerSetting(),
        definitions::pdfBookmarkDrift(),
        definitions::bookBadge(),
        definitions::ttsPlayer(),
        definitions::preferencesDrift(),
        definitions::episode(),
        definitions::episodeHistoryDrift(),
        definitions::episodeBookmarkDrift(),
        definitions::episodeHighlightModelDrift(),
    };
    return list;
}

// The comparison is exact, including case. An unknown name gives null, which the upgrade code
// turns into a logic_error.
const TableSchema *AppDatabase::table(const QString &name)
{
    for (const TableSchema &table : tables()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

namespace {
// For names fixed in the code below: each must equal the name in its definition, so renaming a
// table means changing both.
const TableSchema &named(const char *name)
{
    const TableSchema *table = AppDatabase::table(QString::fromLatin1(name));
    Q_ASSERT(table);
    return *table;
}
} // namespace

const TableSchema &AppDatabase::memberInfo() { return named("member_info"); }
const TableSchema &AppDatabase::book() { return named("book"); }
const TableSchema &AppDatabase::shelfBookFilters() { return named("shelf_book_filters"); }
const TableSchema &AppDatabase::viewerDrift() { return named("viewer_drift"); }
const TableSchema &AppDatabase::historyDrift() { return named("history_drift"); }
const TableSchema &AppDatabase::highlightDrift() { return named("highlight_drift"); }
const TableSchema &AppDatabase::bookmarkDrift() { return named("bookmark_drift"); }
const TableSchema &AppDatabase::viewerSetting() { return named("viewer_setting"); }
const TableSchema &AppDatabase::pdfBookmarkDrift() { return named("pdf_bookmark_drift"); }
const TableSchema &AppDatabase::bookBadge() { return named("book_badge"); }
// The same spelling is used by the upgrade steps that create and update this table.
const TableSchema &AppDatabase::tTSPlayer() { return named("t_t_s_player"); }
const TableSchema &AppDatabase::preferencesDrift() { return named("preferences_drift"); }
const TableSchema &AppDatabase::episode() { return named("episode"); }
const TableSchema &AppDatabase::episodeHistoryDrift() { return named("episode_history_drift"); }
const TableSchema &AppDatabase::episodeBookmarkDrift() { return named("episode_bookmark_drift"); }
const TableSchema &AppDatabase::episodeHighlightModelDrift() { return named("episode_highlight_model_drift"); }

} // namespace tindral::storage
