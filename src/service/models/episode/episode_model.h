#pragma once

#include "service/models/base/envelopes.h"
#include "service/models/base/row_values.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_open_status.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral {

struct EpisodeReadModel;

// The fields EpisodeModel::copyWith may replace.
struct EpisodeChanges final
{
    std::optional<double> loadPercentage;
    std::optional<qint64> readPercent;
    std::optional<BookDownloadState> state;
};

// One episode of a serial with its book; a download queue item and the row of the episode table.
// Episodes are distinct queue items even when their uuids match.
struct EpisodeModel final : DownloadBookModel
{
    std::optional<BookModel> book;
    std::optional<qint64> sortNumber;
    std::optional<QString> episodeLabel;
    std::optional<QString> title;
    std::optional<QString> isbn;
    std::optional<QString> freeYn;
    std::optional<QString> imageUrl;
    std::optional<QString> fileUrl;
    std::optional<QString> episodeTypeCode;
    std::optional<QString> expireAt;
    std::optional<QString> readAt;
    std::optional<qint64> expireDDay;
    std::optional<qint64> readPercent;
    // Set once the content summary's fields are in: a queued download asks for them no more.
    // Never read from nor written to a reply or a row.
    bool hasSummary = false;

    // The book's id, file type and episode type win over the episode's own keys.
    [[nodiscard]] static EpisodeModel fromJson(const QJsonObject &json);
    // With an author, "author" is added as the last key (the reader page's previous/next episodes).
    [[nodiscard]] json::OrderedObject toJson(const std::optional<QString> &author = std::nullopt) const;

    // Keeps the cancel token; leaves fileTypeCode, seriesType, downloadedAt and isEpisode empty.
    [[nodiscard]] EpisodeModel copyWith(const EpisodeChanges &changes = {}) const;
    // Fills each empty descriptive field from `other`; never touches the queue state or the file type.
    void fillMissingFrom(const EpisodeModel &other);
    // Gives the episode's book an audio flag by the book's rule, only when it has none yet.
    void fillBookIsAudio();
    [[nodiscard]] static EpisodeModel fromEpisodeRead(const EpisodeReadModel &read, const BookModel &book);

    // All fifteen columns, nulls included. Throws PreconditionError without an episode uuid.
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static EpisodeModel fromRow(const RowValues &row);

    [[nodiscard]] std::shared_ptr<DownloadBookModel> clone() const override;
    [[nodiscard]] QString toString() const override;
};

// The outcome of the check before an episode is opened or downloaded.
struct EpisodeStatusModel final
{
    EpisodeOpenStatus status = EpisodeOpenStatus::ok;
    std::optional<Errors> errors;
    std::optional<EpisodeModel> episode;

    [[nodiscard]] static EpisodeStatusModel ok(const EpisodeModel &episode);
    [[nodiscard]] static EpisodeStatusModel orderCheckFail(const Errors &errors);
    // The fixed results that carry only a status (downloading, noSaveDevice, alreadyDownload, noSummary).
    [[nodiscard]] static EpisodeStatusModel of(EpisodeOpenStatus status);
};

// The episodes before and after the open one.
struct EpisodeNextModel final
{
    std::optional<EpisodeModel> previous;
    std::optional<EpisodeModel> next;

    [[nodiscard]] static EpisodeNextModel fromJson(const QJsonObject &json);
    // Both episodes written by EpisodeModel::toJson with the same optional author.
    [[nodiscard]] json::OrderedObject toJson(const std::optional<QString> &author = std::nullopt) const;
};

} // namespace tindral
