#pragma once

// Results of the checks made before several items are queued, and the series reply they use.

#include "service/models/book/book_model.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace tindral {

// The books of one series.
struct LibraryBooksSeries final
{
    std::optional<qint64> timestamp;
    std::optional<qint64> seriesMasterSeq;
    std::optional<QString> seriesName;
    std::optional<qint64> seriesType;
    std::optional<qint64> seriesCount;
    std::optional<bool> isSeriesCompleted;
    std::optional<qint64> totalFileSize;
    std::optional<QList<BookModel>> seriesList;

    [[nodiscard]] static LibraryBooksSeries fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The items that passed a multi-item check and the counts that pick the member's notice.
struct MultiCheckModel final
{
    static constexpr int kMaxItems = 30;
    // Error codes by which the service refuses adult content.
    static constexpr qint64 kAdultErrorCodes[] = {5043, 5044};

    // In the order the checks build their results: {items, over limit, order failures, saves}.
    QList<std::shared_ptr<DownloadBookModel>> books;
    bool isOverLimit = false; // more than kMaxItems passed; `books` holds the first kMaxItems
    qint64 orderFailCount = 0; // no right to them, or no id
    qint64 saveCount = 0; // already stored on this device
    bool isAdultError = false; // the rest of the result is then empty
    // Items the limit kept out: entries never checked once the list was full, and items cut
    // from a longer list. The member is told how many.
    qint64 leftOutCount = 0;

    [[nodiscard]] static MultiCheckModel create(bool isAdultError = false, qint64 orderFailCount = 0,
                                                qint64 saveCount = 0);
    // From a failed request: `responseBody` is the reply body, none when there was no reply. An
    // "errors" object whose code is not a number fails like any bad reply (json::JsonTypeError).
    [[nodiscard]] static MultiCheckModel fromRequestError(const std::optional<QByteArray> &responseBody);
};

// The read-rights check on books about to be opened.
struct BookOrderCheckResult final
{
    bool isReadable = true;
    std::optional<QString> resultCode; // the first code other than "00"
    std::optional<QString> message;

    [[nodiscard]] static BookOrderCheckResult passing() { return {}; }
    [[nodiscard]] static BookOrderCheckResult failure(const QString &code, const QString &message)
    {
        return {false, code, message};
    }
};

} // namespace tindral
