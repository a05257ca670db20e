// Bookmarks, highlights and reading positions of episodes.

#include "storage/state/annotation_store.h"

namespace tindral::storage {

// The full list is the changed-since query with time 0, the same value the book reads use by
// default.
QList<EpisodeBookmarkModel> DatabaseStateNotifier::getEpisodeBookmarks(const QString &episodeUuid)
{
    return AnnotationStore<EpisodeBookmarkModel>(*this).changedSince(episodeUuid, 0);
}

// The call has the same form as for bookmarks; which rows are left out as removed depends on the
// model type the store is built for.
QList<EpisodeHighlightModel> DatabaseStateNotifier::getEpisodeHighlights(const QString &episodeUuid)
{
    return AnnotationStore<EpisodeHighlightModel>(*this).changedSince(episodeUuid, 0);
}

QList<EpisodeBookmarkModel> DatabaseStateNotifier::getUnpushedEpisodeBookmarks(const QString &episodeUuid)
{
    return AnnotationStore<EpisodeBookmarkModel>(*this).unpushed(episodeUuid);
}

QList<EpisodeHighlightModel> DatabaseStateNotifier::getUnpushedEpisodeHighlights(const QString &episodeUuid)
{
    return AnnotationStore<EpisodeHighlightModel>(*this).unpushed(episodeUuid);
}

std::optional<EpisodeHistoryModel> DatabaseStateNotifier::getEpisodeHistory(const QString &episodeUuid)
{
    return AnnotationStore<EpisodeHistoryModel>(*this).storedPosition(episodeUuid);
}

void DatabaseStateNotifier::saveEpisodeBookmark(const EpisodeBookmarkModel &bookmark, bool isPushedUpdated)
{
    // Starts from the stored row and replaces three values: the removal flag from the incoming
    // bookmark, the pushed flag from the caller and the time from the store. Whatever else the
    // incoming bookmark holds is ignored when the key is already stored.
    AnnotationStore<EpisodeBookmarkModel>(*this).merge(bookmark, [&](const RowValues &stored, qint64 time) {
        return EpisodeBookmarkModel::fromRow(stored).toCompanion(
            {.deleteYnUpdated = bookmark.deleteYn, .isPushedUpdated = isPushedUpdated, .syncTimeUpdated = time});
    });
}

void DatabaseStateNotifier::saveEpisodeHighlight(const EpisodeHighlightModel &highlight, bool isPushedUpdated)
{
    // Works the other way round from the bookmark merge: it starts from the incoming highlight and
    // does not look at the stored row. carriedOnly drops the values the model lacks; without it
    // they would overwrite stored ones with nothing.
    AnnotationStore<EpisodeHighlightModel>(*this).merge(highlight, [&](const RowValues &, qint64 time) {
        return sql::carriedOnly(highlight.toCompanion({.isPushedUpdated = isPushedUpdated, .syncTimeUpdated = time}));
    });
}

void DatabaseStateNotifier::updateEpisodeHighlight(const EpisodeHighlightModel &highlight)
{
    // Passing false puts an edited stored row back among the unpushed ones. As this is a merge, a
    // highlight not stored yet is inserted, and then it keeps its own flag.
    saveEpisodeHighlight(highlight, false);
}

void DatabaseStateNotifier::removeEpisodeBookmark(const EpisodeBookmarkModel &bookmark)
{
    AnnotationStore<EpisodeBookmarkModel>(*this).remove(bookmark);
}

void DatabaseStateNotifier::removeEpisodeHighlight(const EpisodeHighlightModel &highlight)
{
    AnnotationStore<EpisodeHighlightModel>(*this).remove(highlight);
}

void DatabaseStateNotifier::saveEpisodeBookmarks(const QList<EpisodeBookmarkModel> &bookmarks, bool isPushedUpdated)
{
    // The single save is handed over as a member pointer, so each element goes through the same
    // merge, and one pushed flag serves the whole list.
    AnnotationStore<EpisodeBookmarkModel>(*this).saveEach(bookmarks, &DatabaseStateNotifier::saveEpisodeBookmark,
                                                          isPushedUpdated);
}

void DatabaseStateNotifier::saveEpisodeHighlights(const QList<EpisodeHighlightModel> &highlights, bool isPushedUpdated)
{
    AnnotationStore<EpisodeHighlightModel>(*this).saveEach(highlights, &DatabaseStateNotifier::saveEpisodeHighlight,
                                                           isPushedUpdated);
}

void DatabaseStateNotifier::removeAllEpisodeHighlights(const QString &episodeUuid)
{
    AnnotationStore<EpisodeHighlightModel>(*this).removeAll(episodeUuid);
}

void DatabaseStateNotifier::saveEpisodeHistory(const QString &episodeUuid, const EpisodeHistoryModel &history)
{
    // The last argument names the operation in the log entry when the save fails.
    AnnotationStore<EpisodeHistoryModel>(*this).savePosition(episodeUuid, history, "saveEpisodeHistory");
}

} // namespace tindral::storage
