#pragma once

// What the reader page needs to start, the series navigation of the service and the small
// transaction-status reply.

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"
#include "service/models/book/file_type_code.h"
#include "service/models/episode/episode_annotation_models.h"
#include "service/models/episode/episode_model.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/viewer_annotation_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace tindral {

// One neighbouring volume of a series.
struct NextBookModel final
{
    std::optional<QString> bookSeq;
    std::optional<QString> bookId;
    std::optional<qint64> orderNum;
    std::optional<QString> bookName;
    std::optional<QString> author;
    std::optional<QString> bookCoverImage;
    std::optional<QString> type;
    std::optional<QString> audioCode;

    [[nodiscard]] static NextBookModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// The series navigation of one book.
struct ViewerNext final
{
    std::optional<FileTypeCode> fileTypeCode;
    std::optional<bool> isSeriesReverse;
    std::optional<qint64> seriesOrder;
    std::optional<QString> seriesName;
    std::optional<QString> mainBookSeq;
    std::optional<QString> mainBookId;
    std::optional<NextBookModel> beforeBook;
    std::optional<NextBookModel> afterBook;

    [[nodiscard]] static ViewerNext fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The next-volume reply; also stored as JSON text with the viewer settings.
struct ViewerNextModel final
{
    std::optional<ViewerNext> data;

    [[nodiscard]] static ViewerNextModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // The stored text form; a text that is not a JSON object throws RowError.
    [[nodiscard]] QString toStoredText() const;
    [[nodiscard]] static ViewerNextModel fromStoredText(const QString &text);
};

struct ViewerTransactionDataModel final
{
    std::optional<bool> status;

    [[nodiscard]] static ViewerTransactionDataModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct ViewerTransactionModel final
{
    std::optional<ViewerTransactionDataModel> data;

    [[nodiscard]] static ViewerTransactionModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// Everything the reader page needs to open a book or an episode. Handed over with camel-case keys;
// built field by field (no JSON reader). Part of it is stored per book and episode.
// Equal when all fields but bookId, nextEpisode, isComic and pageDirection are equal.
struct ViewerSettingModel final
{
    std::optional<QString> bookId;
    std::optional<QString> episodeUuid; // "" when a whole book is opened
    std::optional<QList<Bookmark>> bookmark;
    std::optional<QList<PdfBookmark>> pdfBookmarks;
    std::optional<QList<Highlight>> highlight;
    std::optional<History> history;
    std::optional<QList<EpisodeBookmarkModel>> episodeBookmark;
    std::optional<QList<EpisodeHighlightModel>> episodeHighlight;
    std::optional<EpisodeHistoryModel> episodeHistory;
    std::optional<QString> viewSetting; // the reader's own settings as JSON text, passed through
    std::optional<bool> isAudio;
    std::optional<bool> hideTaskbar;
    std::optional<QString> bookName;
    std::optional<QString> author;
    std::optional<QString> viewPercent; // decimal text, at most 100 ("37.5")
    std::optional<qint64> bookType;
    std::optional<QString> audioCode;
    std::optional<ViewerNextModel> nextSeries;
    std::optional<EpisodeNextModel> nextEpisode;
    std::optional<bool> debug;
    std::optional<qint64> localPort;
    std::optional<bool> isComic;
    std::optional<QString> pageDirection;

    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] Companion toCompanion(const std::optional<bool> &hideTaskbarUpdated = std::nullopt) const;
    [[nodiscard]] static ViewerSettingModel fromRow(const RowValues &row);

    friend bool operator==(const ViewerSettingModel &a, const ViewerSettingModel &b);

private:
    [[nodiscard]] QJsonObject comparedFields() const;
    friend std::size_t qHash(const ViewerSettingModel &setting, std::size_t seed);
};

[[nodiscard]] std::size_t qHash(const ViewerSettingModel &setting, std::size_t seed = 0);

// A reading percentage as the reader page takes it: capped at 100, decimal text ("37.5", "100.0").
[[nodiscard]] QString viewPercentText(double percent);

} // namespace tindral
