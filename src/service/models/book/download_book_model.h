#pragma once

#include "service/models/book/book_download_state.h"
#include "service/models/book/file_type_code.h"
#include "service/util/cancel_token.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace tindral {

// An item of the download queue, and the common part of books, episodes and the last-read book.
// A bare item is a request the service has not described yet: a book id, an episode uuid, or a
// book id standing for all of its episodes.
struct DownloadBookModel
{
    std::optional<QString> episodeUuid; // null for a book
    std::optional<QString> bookId; // the service's book id (digits as text)
    std::optional<qint64> fileSize;
    std::optional<FileTypeCode> fileTypeCode;
    std::optional<qint64> seriesType;
    std::optional<BookDownloadState> state; // changed in place by the queue
    std::optional<double> loadPercentage; // fraction 0.0 … 1.0, changed in place by the queue
    std::shared_ptr<CancelToken> cancelToken; // set while the item's download runs
    std::optional<QDateTime> downloadedAt; // local time of the last state change in the queue
    std::optional<bool> isEpisode; // all episodes of `bookId`

    DownloadBookModel() = default;
    DownloadBookModel(const DownloadBookModel &) = default;
    DownloadBookModel(DownloadBookModel &&) = default;
    DownloadBookModel &operator=(const DownloadBookModel &) = default;
    DownloadBookModel &operator=(DownloadBookModel &&) = default;
    virtual ~DownloadBookModel() = default;

    [[nodiscard]] static DownloadBookModel request(std::optional<QString> bookId,
                                                   std::optional<QString> episodeUuid = std::nullopt,
                                                   std::optional<bool> isEpisode = std::nullopt);

    // Queue identity. Books are one item when their ids are equal; any other item is only itself.
    [[nodiscard]] virtual bool isSameItem(const DownloadBookModel &other) const { return this == &other; }
    [[nodiscard]] virtual std::size_t itemHash(std::size_t seed = 0) const;

    // A copy of the same dynamic type, for queues that hold items by pointer.
    [[nodiscard]] virtual std::shared_ptr<DownloadBookModel> clone() const;

    [[nodiscard]] virtual QString toString() const;
};

// For sets of queue items held by pointer (std::unordered_set<std::shared_ptr<DownloadBookModel>, …>).
struct DownloadItemHash final
{
    std::size_t operator()(const std::shared_ptr<DownloadBookModel> &item) const { return item ? item->itemHash() : 0; }
};

struct DownloadItemEqual final
{
    bool operator()(const std::shared_ptr<DownloadBookModel> &a, const std::shared_ptr<DownloadBookModel> &b) const
    {
        return a == b || (a && b && a->isSameItem(*b));
    }
};

} // namespace tindral
