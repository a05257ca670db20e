#pragma once

// Where a book's package is, and the logs that report reading to the service.

#include "service/json/ordered_json.h"
#include "service/models/book/file_type_code.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tindral {

// Test data of the download information.
struct Debug final
{
    std::optional<QString> testDeviceId;
    std::optional<QString> testUrl;

    [[nodiscard]] static Debug fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The download information of a book or an episode.
struct ViewerDownloadModel final
{
    std::optional<QString> fileId;
    std::optional<QString> packagingId;
    std::optional<FileTypeCode> fileTypeCode;
    std::optional<QString> downloadUrl; // read from "download_url", else "resource_url"
    std::optional<QString> signature; // appended to downloadUrl: the package address
    std::optional<QString> unzipRootUrl;
    std::optional<qint64> expire;
    std::optional<Debug> debug; // "d_debug"

    [[nodiscard]] static ViewerDownloadModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The open/close/ping record of the reading-time log.
struct ViewerLogModel final
{
    std::optional<qint64> viewPercent;
    std::optional<QString> clientDatetime; // whole seconds since the epoch as decimal text
    std::optional<QString> location;
    std::optional<QString> transactionId; // one opening of the content; sent with every ping and close
    std::optional<qint64> durationTime; // seconds until the next ping

    [[nodiscard]] static ViewerLogModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
    [[nodiscard]] QString toString() const;
};

// The reading-history record of the desktop viewer. No JSON reader.
struct ViewerPCLogModel final
{
    static constexpr auto kOsDiv = "F";
    static constexpr auto kReadingBookMethod = "readingbooklog";
    static constexpr auto kDocentBookMethod = "docentbooklog";

    std::optional<qint64> memSeq;
    std::optional<qint64> viewTime; // seconds open (0 when opening)
    std::optional<qint64> viewPercent;
    std::optional<qint64> bookType;
    std::optional<qint64> librarySeq;
    std::optional<QString> readAt; // local "yyyy-MM-dd HH:mm:ss"
    std::optional<QString> bookSeq;
    std::optional<QString> mode; // "open" or "close"
    std::optional<QString> osDiv;
    std::optional<QString> method;
    std::optional<QString> location;

    [[nodiscard]] json::OrderedObject toJson() const;
    // The record of the next event of the same open viewer; osDiv becomes "F".
    [[nodiscard]] ViewerPCLogModel copyWith(const QString &method, const QString &mode, const QString &readAt,
                                            qint64 viewTime,
                                            const std::optional<QString> &bookSeq = std::nullopt) const;
    [[nodiscard]] QString toString() const;
};

// The service's reply to the reading-book log.
struct ViewerReadingBookLogModel final
{
    std::optional<qint64> finalSeq;
    std::optional<QString> bookSeq;
    std::optional<qint64> bookType;
    std::optional<qint64> viewTime;
    std::optional<qint64> viewPercent;
    std::optional<QString> readAt;
    std::optional<QString> mode;
    std::optional<QString> osDiv;

    [[nodiscard]] static ViewerReadingBookLogModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
