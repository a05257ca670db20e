#pragma once

#include "service/json/ordered_json.h"
#include "service/models/base/row_values.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral {

// The badge flags of a book; nested in BookModel and kept in its own table, one row per book id.
struct BookBadgeModel final
{
    std::optional<QString> bookId;
    std::optional<QString> bookSeq; // the reader copies book_id into it
    std::optional<bool> isAdult;
    std::optional<bool> isAudiobook;
    std::optional<bool> isPrivateAudiobook;
    std::optional<bool> isReaderDisplay;
    std::optional<bool> isChatbook;
    std::optional<bool> isDocent;
    std::optional<bool> isSeries;
    std::optional<qint64> seriesCount;
    std::optional<QString> seriesName;
    std::optional<bool> isFree;
    std::optional<bool> isComic;
    std::optional<bool> isPdf;
    std::optional<bool> isPreparing;
    std::optional<qint64> audioCategoryIconValue;
    std::optional<qint64> audioLeaderIconValue;
    std::optional<QString> userReadingBookVolume;
    std::optional<bool> isExclusive; // "Y"/"N" on the wire

    [[nodiscard]] static BookBadgeModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    // All nineteen columns, nulls included.
    [[nodiscard]] Companion toCompanion() const;
    [[nodiscard]] static BookBadgeModel fromRow(const RowValues &row);
};

// The download verdict of the library's read-rights reply: code "00" allows the download.
struct DownloadResult final
{
    static constexpr auto kAllowedCode = "00";

    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> appOpenUrl;
    std::optional<QString> serviceBookFileUrl;

    [[nodiscard]] bool isAllowed() const { return code == QLatin1String(kAllowedCode); }

    [[nodiscard]] static DownloadResult fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
