#pragma once

// Bookmarks, highlights and the reading position of an episode. Their writers put every key,
// none as null; "sync_time" and "updated_at" may arrive as local date texts.

#include "service/json/ordered_json.h"
#include "service/models/annotation_fields.h"
#include "service/models/base/row_values.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral {

struct EpisodeBookmarkModel final
{
    std::optional<QString> episodeUuid;
    std::optional<QString> location;
    std::optional<QString> preview;
    std::optional<QString> chapter;
    std::optional<qint64> syncTime; // seconds
    std::optional<bool> deleteYn; // "Y"/"N"
    std::optional<qint64> updatedAt; // seconds
    std::optional<bool> isPushed;

    struct Changes
    {
        std::optional<bool> deleteYn;
        std::optional<QString> episodeUuid;
        std::optional<qint64> syncTime;
        std::optional<qint64> updatedAt;
    };
    using RowUpdates = BookmarkRowUpdates;

    [[nodiscard]] static EpisodeBookmarkModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // Always marked pushed.
    [[nodiscard]] EpisodeBookmarkModel copyWith(const Changes &changes = {}) const;
    [[nodiscard]] Companion toCompanion(const RowUpdates &updates = {}) const;
    [[nodiscard]] static EpisodeBookmarkModel fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

struct EpisodeHighlightModel final
{
    std::optional<QString> episodeUuid;
    std::optional<QString> preview;
    std::optional<bool> deleteYn; // "Y"/"N"
    std::optional<QString> memo; // an empty memo is sent as null
    std::optional<qint64> syncTime;
    std::optional<QString> color;
    std::optional<QString> location;
    std::optional<qint64> updatedAt;
    std::optional<bool> isPushed;

    struct Changes
    {
        std::optional<bool> deleteYn;
        std::optional<QString> episodeUuid;
        std::optional<QString> location;
        std::optional<qint64> syncTime;
        std::optional<qint64> updatedAt;
    };
    using RowUpdates = HighlightRowUpdates;

    [[nodiscard]] static EpisodeHighlightModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // The service takes "no memo" as null, never as the empty text.
    void clearEmptyMemo();
    [[nodiscard]] EpisodeHighlightModel copyWith(const Changes &changes = {}) const;
    [[nodiscard]] Companion toCompanion(const RowUpdates &updates = {}) const;
    [[nodiscard]] static EpisodeHighlightModel fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

// The reading position in an episode; one per episode.
struct EpisodeHistoryModel final
{
    std::optional<QString> episodeUuid;
    std::optional<double> locationPercent; // lenient on read, decimal text on write
    std::optional<QString> location;
    std::optional<qint64> syncTime;
    std::optional<bool> deleteYn; // a JSON boolean, unlike the bookmark's
    std::optional<qint64> updatedAt;

    [[nodiscard]] static EpisodeHistoryModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static EpisodeHistoryModel fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

} // namespace tindral
