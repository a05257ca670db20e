#pragma once

// Reading annotations of a book as exchanged with the viewer-sync endpoints, kept in the local
// tables and handed to the reader page.

#include "service/json/ordered_json.h"
#include "service/models/annotation_fields.h"
#include "service/models/base/row_values.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace tindral {

// A place in a book the member marked. Compared by value over all nine fields.
struct Bookmark final
{
    std::optional<QString> location; // the reader page's cfi
    std::optional<QString> chapter;
    std::optional<QString> preview;
    std::optional<bool> deleteYn; // "Y"/"N"; true until the deletion reaches the service
    std::optional<qint64> updatedAt; // seconds
    std::optional<QString> bookId;
    std::optional<qint64> memSeq;
    std::optional<qint64> syncTime; // seconds
    std::optional<bool> isPushed;

    struct Changes
    {
        std::optional<QString> bookId;
        std::optional<bool> deleteYn;
        std::optional<qint64> memSeq;
        std::optional<qint64> syncTime;
        std::optional<qint64> updatedAt;
    };
    using RowUpdates = BookmarkRowUpdates;

    [[nodiscard]] static Bookmark fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // Always marked pushed: records from the service and records just uploaded.
    [[nodiscard]] Bookmark copyWith(const Changes &changes = {}) const;
    [[nodiscard]] Companion toCompanion(const RowUpdates &updates = {}) const;
    [[nodiscard]] static Bookmark fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;

    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

[[nodiscard]] std::size_t qHash(const Bookmark &bookmark, std::size_t seed = 0);

// A marked passage. No value equality: two highlights are only the same when they are one object.
struct Highlight final
{
    std::optional<QString> cfi;
    std::optional<QString> location;
    std::optional<QString> text; // not stored
    std::optional<QString> preview;
    std::optional<QString> memo;
    std::optional<QString> color;
    std::optional<bool> deleteYn; // "Y"/"N"
    std::optional<qint64> updatedAt;
    std::optional<bool> isPushed;
    std::optional<QString> bookId;
    std::optional<qint64> syncTime;
    std::optional<qint64> memSeq;

    struct Changes
    {
        std::optional<QString> bookId;
        std::optional<QString> cfi;
        std::optional<bool> deleteYn;
        std::optional<qint64> memSeq;
        std::optional<qint64> syncTime;
        std::optional<qint64> updatedAt;
    };
    using RowUpdates = HighlightRowUpdates;

    [[nodiscard]] static Highlight fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] Highlight copyWith(const Changes &changes = {}) const;
    // Stores the cfi too, so a highlight read back from the table keeps its position.
    [[nodiscard]] Companion toCompanion(const RowUpdates &updates = {}) const;
    [[nodiscard]] static Highlight fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

// The member's reading position in a book; one per book.
struct History final
{
    static constexpr auto kZeroLocation = "0.0";

    std::optional<qint64> memSeq;
    std::optional<QString> bookId;
    std::optional<QString> location; // any JSON value is taken as its text; absent stays absent
    std::optional<qint64> updatedAt;
    std::optional<qint64> syncTime; // milliseconds when written from the viewer's position report
    std::optional<double> locationPercent; // read leniently ("45.5%"), written as decimal text
    std::optional<bool> deleteYn;
    std::optional<qint64> lastDateMs;
    std::optional<QString> lastDate;

    [[nodiscard]] static History fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // True when the position has no usable location: absent, or the text "null" that older
    // records carry.
    [[nodiscard]] bool lacksLocation() const;
    [[nodiscard]] History withZeroLocation() const;
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static History fromRow(const RowValues &row);
    [[nodiscard]] QString toString() const;
};

// The sync bundle of one book. Only book id and sync time are stored.
struct ViewerModel final
{
    std::optional<QString> bookId;
    std::optional<QList<Bookmark>> bookmark;
    std::optional<QList<Highlight>> highlight;
    std::optional<QList<History>> history;
    std::optional<qint64> syncTime;

    [[nodiscard]] static ViewerModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static ViewerModel fromRow(const RowValues &row);
};

// The reply of the history query of a book that may belong to a series.
struct ViewerHistoryModel final
{
    std::optional<qint64> lastSync;
    std::optional<QList<History>> history;
    std::optional<bool> isPdf;
    std::optional<bool> isSeries;
    std::optional<qint64> seriesLastSync;
    std::optional<QList<History>> seriesHistory;

    [[nodiscard]] static ViewerHistoryModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

} // namespace tindral
