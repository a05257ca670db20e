// Bookmarks, highlights and reading positions of episodes.

#include "storage/state/database_state_notifier.h"

#include "storage/state/query_error.h"

namespace tindral::storage {

using namespace sql;

namespace {

const QString kEpisodeUuid = QStringLiteral("episode_uuid");
const QString kLocation = QStringLiteral("location");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kDeleteYn = QStringLiteral("delete_yn");
const QString kIsPushed = QStringLiteral("is_pushed");

template<class Model>
Conditions annotationKey(const Model &model)
{
    return {equals(kLocation, *model.location), equals(kEpisodeUuid, *model.episodeUuid)};
}

} // namespace

QList<EpisodeBookmarkModel> DatabaseStateNotifier::getEpisodeBookmarks(const QString &episodeUuid)
{
    return selectModels<EpisodeBookmarkModel>(
        db(), AppDatabase::episodeBookmarkDrift(),
        {equals(kEpisodeUuid, episodeUuid), atLeast(kUpdatedAt, 0), isFalse(kDeleteYn)});
}

QList<EpisodeHighlightModel> DatabaseStateNotifier::getEpisodeHighlights(const QString &episodeUuid)
{
    return selectModels<EpisodeHighlightModel>(db(), AppDatabase::episodeHighlightModelDrift(),
                                               {equals(kEpisodeUuid, episodeUuid), atLeast(kUpdatedAt, 0)});
}

QList<EpisodeBookmarkModel> DatabaseStateNotifier::getUnpushedEpisodeBookmarks(const QString &episodeUuid)
{
    return selectModels<EpisodeBookmarkModel>(db(), AppDatabase::episodeBookmarkDrift(),
                                              {equals(kEpisodeUuid, episodeUuid), isFalse(kIsPushed)});
}

QList<EpisodeHighlightModel> DatabaseStateNotifier::getUnpushedEpisodeHighlights(const QString &episodeUuid)
{
    return selectModels<EpisodeHighlightModel>(db(), AppDatabase::episodeHighlightModelDrift(),
                                               {equals(kEpisodeUuid, episodeUuid), isFalse(kIsPushed)});
}

std::optional<EpisodeHistoryModel> DatabaseStateNotifier::getEpisodeHistory(const QString &episodeUuid)
{
    const std::optional<RowValues> row
        = firstOrNothing(db(), AppDatabase::episodeHistoryDrift(), {equals(kEpisodeUuid, episodeUuid)});
    return row ? std::optional<EpisodeHistoryModel>(EpisodeHistoryModel::fromRow(*row)) : std::nullopt;
}

void DatabaseStateNotifier::saveEpisodeBookmark(const EpisodeBookmarkModel &bookmark, bool isPushedUpdated)
{
    if (!bookmark.location || !bookmark.episodeUuid)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::episodeBookmarkDrift(), annotationKey(bookmark),
        [&] { return std::optional(bookmark.toCompanion()); },
        [&](const RowValues &stored) {
            return EpisodeBookmarkModel::fromRow(stored).toCompanion(
                {.deleteYnUpdated = bookmark.deleteYn, .isPushedUpdated = isPushedUpdated, .syncTimeUpdated = time});
        });
}

void DatabaseStateNotifier::saveEpisodeHighlight(const EpisodeHighlightModel &highlight, bool isPushedUpdated)
{
    if (!highlight.location || !highlight.episodeUuid)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::episodeHighlightModelDrift(), annotationKey(highlight),
        [&] { return std::optional(highlight.toCompanion()); },
        [&](const RowValues &) {
            return carriedOnly(highlight.toCompanion({.isPushedUpdated = isPushedUpdated, .syncTimeUpdated = time}));
        });
}

void DatabaseStateNotifier::updateEpisodeHighlight(const EpisodeHighlightModel &highlight)
{
    saveEpisodeHighlight(highlight, false);
}

void DatabaseStateNotifier::removeEpisodeBookmark(const EpisodeBookmarkModel &bookmark)
{
    if (!bookmark.location || !bookmark.episodeUuid)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::episodeBookmarkDrift(), annotationKey(bookmark), [] { return std::optional<Companion>(); },
        [&](const RowValues &stored) {
            return EpisodeBookmarkModel::fromRow(stored).toCompanion(
                {.deleteYnUpdated = true, .isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::removeEpisodeHighlight(const EpisodeHighlightModel &highlight)
{
    if (!highlight.location || !highlight.episodeUuid)
        return;
    const qint64 time = now();
    mergeByKey(
        AppDatabase::episodeHighlightModelDrift(), annotationKey(highlight), [] { return std::optional<Companion>(); },
        [&](const RowValues &stored) {
            return EpisodeHighlightModel::fromRow(stored).toCompanion(
                {.deleteYnUpdated = true, .isPushedUpdated = false, .syncTimeUpdated = time, .updatedAtUpdated = time});
        });
}

void DatabaseStateNotifier::saveEpisodeBookmarks(const QList<EpisodeBookmarkModel> &bookmarks, bool isPushedUpdated)
{
    transaction([&] {
        for (const EpisodeBookmarkModel &bookmark : bookmarks)
            saveEpisodeBookmark(bookmark, isPushedUpdated);
    });
}

void DatabaseStateNotifier::saveEpisodeHighlights(const QList<EpisodeHighlightModel> &highlights, bool isPushedUpdated)
{
    transaction([&] {
        for (const EpisodeHighlightModel &highlight : highlights)
            saveEpisodeHighlight(highlight, isPushedUpdated);
    });
}

void DatabaseStateNotifier::removeAllEpisodeHighlights(const QString &episodeUuid)
{
    if (episodeUuid.isEmpty())
        return;
    const qint64 time = now();
    transaction([&] {
        const TableSchema &table = AppDatabase::episodeHighlightModelDrift();
        for (const RowValues &row : select(db(), table, {equals(kEpisodeUuid, episodeUuid)})) {
            const EpisodeHighlightModel stored = EpisodeHighlightModel::fromRow(row);
            // Rows are found again by their key; one without a location cannot be.
            if (!stored.location)
                continue;
            writeRows(table,
                      stored.toCompanion({.deleteYnUpdated = true,
                                          .isPushedUpdated = false,
                                          .syncTimeUpdated = time,
                                          .updatedAtUpdated = time}),
                      {equals(kLocation, *stored.location), equals(kEpisodeUuid, episodeUuid)});
        }
    });
}

void DatabaseStateNotifier::saveEpisodeHistory(const QString &episodeUuid, const EpisodeHistoryModel &history)
{
    try {
        transaction([&] {
            const TableSchema &table = AppDatabase::episodeHistoryDrift();
            // The position belongs to the episode it is saved for, whatever the model carries.
            Companion row = history.toCompanion();
            row.set(kEpisodeUuid, std::optional<QString>(episodeUuid));
            const Conditions key{equals(kEpisodeUuid, episodeUuid)};
            if (firstOrNothing(db(), table, key)) {
                writeRows(table, carriedOnly(row), key); // a value the position lacks keeps the stored one
            } else {
                insertRow(table, row,
                          QStringLiteral("ON CONFLICT (\"episode_uuid\") DO UPDATE SET \"episode_uuid\" = "
                                         "excluded.\"episode_uuid\", \"location\" = excluded.\"location\""));
            }
        });
    } catch (const std::exception &e) {
        logQueryError(e, "saveEpisodeHistory");
        throw;
    }
}

} // namespace tindral::storage
