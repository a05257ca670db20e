#pragma once

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"
#include "service/models/book/book_badge_model.h"
#include "service/models/book/download_book_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tindral {

struct EpisodeModel;

// The fields BookModel::copyWith may replace; a field left empty keeps the copied value.
struct BookChanges final
{
    std::optional<DownloadResult> downloadResult;
    std::optional<double> loadPercentage;
    std::optional<QString> pageDirection;
    std::optional<qint64> readPercent;
    std::optional<BookDownloadState> state;
};

// A book as the service describes it, and the row of the book table. Two books are equal when their
// ids are equal, whatever else differs.
struct BookModel : DownloadBookModel
{
    std::optional<QString> bookSeq; // always the book id when read from JSON
    std::optional<QString> contentSeq;
    std::optional<qint64> contentCode;
    std::optional<QString> contentName; // the title
    std::optional<QString> contentThumbUrl;
    std::optional<BookBadgeModel> badge;
    std::optional<QString> author;
    std::optional<QString> publisher;
    std::optional<QString> publishedAt;
    std::optional<qint64> categorySeq;
    std::optional<qint64> categorySeq2;
    std::optional<QString> readerName;
    std::optional<QString> readerThumbUrl;
    std::optional<QString> readerJob;
    std::optional<qint64> userAudiobookOwner;
    std::optional<bool> isUserAudiobook;
    std::optional<bool> isUserAudiobookPublished;
    std::optional<QString> audiobookStyle;
    std::optional<QString> serviceOpenDate;
    std::optional<qint64> serviceOpenDDay;
    std::optional<QString> serviceCloseDate;
    std::optional<qint64> seriesMasterSeq;
    std::optional<qint64> seriesCount;
    std::optional<QString> pageDirection;
    std::optional<bool> isSeries;
    std::optional<QString> seriesName;
    std::shared_ptr<const BookModel> series;
    std::optional<QString> createdAt;
    std::optional<QString> readAt;
    std::optional<QString> regMemSeq;
    std::optional<QString> expireAt;
    std::optional<QString> ttsYn;
    std::optional<qint64> expireDDay;
    std::optional<bool> canRent;
    std::optional<bool> isAdult;
    std::optional<QList<BookModel>> books;
    std::optional<DownloadResult> downloadResult;
    std::optional<QDateTime> lastOpened; // no JSON
    std::optional<bool> isAudio = false; // no JSON; set by the download queue
    std::optional<QString> coverImageUrl;
    std::optional<QString> audioCode; // no JSON
    std::optional<bool> isFavorite;
    std::optional<qint64> readPercent;

    BookModel();
    explicit BookModel(std::optional<QString> id);

    // Throws json::JsonTypeError on a value of the wrong kind and std::invalid_argument on an
    // unknown file type code.
    [[nodiscard]] static BookModel fromJson(const QJsonObject &json);
    // Queue state, progress, cancel token, download time, lastOpened, isAudio and audioCode are never written.
    [[nodiscard]] json::OrderedObject toJson() const;

    // Every field copied, each given change put in place; episodeUuid, cancelToken and isEpisode are
    // left empty. Nested models are shared.
    [[nodiscard]] BookModel copyWith(const BookChanges &changes = {}) const;

    // Every stored column, nulls included; last_opened, downloaded_at, cover_image_url, audio_code,
    // is_favorite and is_pdf are never written. Throws PreconditionError without a book id.
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static BookModel fromRow(const RowValues &row);

    // The download queue's rule: a book has audio once it had it, or when its kind is an audio or
    // reading book.
    void updateIsAudio();
    [[nodiscard]] static bool isAudioFileType(const std::optional<FileTypeCode> &type);

    // The display title of viewer windows and tracking; `episode` may be null.
    [[nodiscard]] QString titleWithEpisode(const EpisodeModel *episode = nullptr) const;

    [[nodiscard]] bool isSameItem(const DownloadBookModel &other) const override;
    [[nodiscard]] std::size_t itemHash(std::size_t seed = 0) const override;
    [[nodiscard]] std::shared_ptr<DownloadBookModel> clone() const override;
    [[nodiscard]] QString toString() const override;

    friend bool operator==(const BookModel &a, const BookModel &b) { return a.bookId == b.bookId; }

protected:
    // The keys the book and last-read readers share, read strictly (no normalisation).
    static void readCoreFields(BookModel &book, const QJsonObject &json);
    // The keys the book and last-read writers share, in the book's order.
    [[nodiscard]] json::OrderedObject writeCoreFields() const;
};

[[nodiscard]] std::size_t qHash(const BookModel &book, std::size_t seed = 0);

} // namespace tindral
