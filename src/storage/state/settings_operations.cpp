// Viewer settings, text-to-speech settings and maintenance.

#include "storage/state/database_state_notifier.h"

#include "storage/schema/schema_ops.h"

namespace tindral::storage {

using namespace sql;

namespace {

const QString kBookId = QStringLiteral("book_id");
const QString kEpisodeUuid = QStringLiteral("episode_uuid");
const QString kMemberSeq = QStringLiteral("member_seq");

// Rebuilt by the table reset, in this order.
const QList<const TableSchema *> &contentTables()
{
    static const QList<const TableSchema *> tables{
        &AppDatabase::book(),
        &AppDatabase::viewerDrift(),
        &AppDatabase::bookmarkDrift(),
        &AppDatabase::highlightDrift(),
        &AppDatabase::pdfBookmarkDrift(),
        &AppDatabase::historyDrift(),
        &AppDatabase::viewerSetting(),
        &AppDatabase::episode(),
        &AppDatabase::episodeHighlightModelDrift(),
        &AppDatabase::episodeBookmarkDrift(),
        &AppDatabase::episodeHistoryDrift(),
    };
    return tables;
}

// Emptied by deleteAllRows, in this order.
const QList<const TableSchema *> &emptiedTables()
{
    static const QList<const TableSchema *> tables{
        &AppDatabase::memberInfo(),       &AppDatabase::book(),
        &AppDatabase::shelfBookFilters(), &AppDatabase::bookmarkDrift(),
        &AppDatabase::highlightDrift(),   &AppDatabase::historyDrift(),
        &AppDatabase::viewerSetting(),    &AppDatabase::pdfBookmarkDrift(),
        &AppDatabase::tTSPlayer(),
    };
    return tables;
}

// A missing episode uuid becomes the book-level value that saveViewerSetting also stores, so reads
// and writes meet on the same key.
Conditions settingKey(const QString &bookId, const std::optional<QString> &episodeUuid)
{
    return {equals(kBookId, bookId), equals(kEpisodeUuid, episodeUuid.value_or(QString()))};
}

} // namespace

std::optional<ViewerSettingModel> DatabaseStateNotifier::getViewerSetting(const QString &bookId,
                                                                          const std::optional<QString> &episodeUuid)
{
    const std::optional<RowValues> row
        = firstOrNothing(db(), AppDatabase::viewerSetting(), settingKey(bookId, episodeUuid));
    return row ? std::optional<ViewerSettingModel>(ViewerSettingModel::fromRow(*row)) : std::nullopt;
}

void DatabaseStateNotifier::saveViewerSetting(const ViewerSettingModel &setting)
{
    if (!setting.bookId)
        return;
    // A setting without an episode is the book's own, stored and looked up under "": stored under
    // NULL it could never be found again, and every save would add another row.
    Companion row = setting.toCompanion();
    row.set(kEpisodeUuid, std::optional<QString>(setting.episodeUuid.value_or(QString())));
    transaction([&] {
        const TableSchema &table = AppDatabase::viewerSetting();
        // The lookup and the write share one transaction, and the lookup uses the same key the row
        // was just given, so a second save of a book's own setting finds the first and replaces
        // it.
        if (select(db(), table, settingKey(*setting.bookId, setting.episodeUuid)).isEmpty())
            insertRow(table, row);
        else
            replaceRow(table, row);
    });
}

void DatabaseStateNotifier::updateHideTaskbar(const QString &bookId, const std::optional<QString> &episodeUuid,
                                              bool hideTaskbar)
{
    transaction([&] {
        const TableSchema &table = AppDatabase::viewerSetting();
        const Conditions key = settingKey(bookId, episodeUuid);
        for (const RowValues &row : select(db(), table, key)) {
            const ViewerSettingModel stored = ViewerSettingModel::fromRow(row);
            // The episode uuid is compared again only when the caller gave one; for a book-level
            // call the book id alone decides here.
            if (stored.bookId != bookId || (episodeUuid && stored.episodeUuid != episodeUuid))
                continue;
            // An unset stored value differs from false, so asking for false over an unset one
            // still writes. When the values are equal nothing is written and no change is
            // announced.
            if (stored.hideTaskbar != std::optional<bool>(hideTaskbar))
                writeRows(table, stored.toCompanion(hideTaskbar), key);
            // One write covers the whole key, so the first matching row is enough. This leaves
            // only the lambda, and the transaction then commits.
            return;
        }
    });
}

std::optional<TTSPlayerModel> DatabaseStateNotifier::getTtsPlayer(const QString &memberSeq)
{
    const std::optional<RowValues> row
        = singleOrNothing(db(), AppDatabase::tTSPlayer(), {equals(kMemberSeq, memberSeq)});
    return row ? std::optional<TTSPlayerModel>(TTSPlayerModel::fromRow(*row)) : std::nullopt;
}

void DatabaseStateNotifier::saveTtsPlayer(const QString &memberSeq, const TTSPlayerModel &player)
{
    // The member is passed into the row form separately, so the key comes from `memberSeq`. The
    // nested getTtsPlayer reads over the same connection and so sees the state inside this
    // transaction.
    transaction([&] {
        const Companion row = player.toCompanion(memberSeq);
        if (getTtsPlayer(memberSeq))
            replaceRow(AppDatabase::tTSPlayer(), row);
        else
            insertRow(AppDatabase::tTSPlayer(), row);
    });
}

void DatabaseStateNotifier::resetTables()
{
    // SQLite can roll back table drops and creations, so if one table cannot be created again, the
    // old tables return with their rows. All drops come first, and IF EXISTS lets the reset run
    // when a table is absent.
    transaction([&] {
        for (const TableSchema *table : contentTables())
            db().exec(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(quoted(table->name)));
        // createTable brings the unique keys of the annotation tables back with each table.
        for (const TableSchema *table : contentTables()) {
            createTable(db(), *table);
            // These statements bypass the row helpers, so each change has to be noted by hand.
            // After the commit the eleven tables are announced, and the episode watches query
            // again.
            noteChange(table->name);
        }
        // The shelf's episode index went with the episode table.
        ensureShelfIndex();
    });
}

void DatabaseStateNotifier::deleteAllRows()
{
    // Each deleteRows call has no conditions and so empties its table. An error at the fifth table
    // brings back the rows of the first four and announces nothing; on success the nine tables are
    // announced after the commit.
    transaction([&] {
        for (const TableSchema *table : emptiedTables())
            deleteRows(*table);
    });
}

} // namespace tindral::storage
