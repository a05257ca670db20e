/*
 * Plain value structs for what the service reports about episodes, with every field optional so
 * that a missing value stays distinct from zero or an empty text. A BookEpisodeListModel holds
 * BookEpisodeModel entries, and an entry may hold an EpisodeRead, while EpisodeReadModel is a flat
 * record of its own. Each type pairs a static fromJson with a const toJson.
 */
#pragma once

// The member's read state of episodes and one page of a book's episode list.

#include "service/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tindral {

// Carries title, image and label beside the reading figures; EpisodeModel::fromEpisodeRead takes
// it together with a BookModel.
struct EpisodeReadModel final
{
    std::optional<QString> episodeUuid;
    std::optional<qint64> viewPercent;
    std::optional<qint64> viewTime;
    std::optional<QString> expireAt;
    std::optional<QString> readAt;
    std::optional<qint64> expireDDay;
    std::optional<QString> fileSize; // text here, unlike the other episode models
    std::optional<QString> title;
    std::optional<QString> imageUrl;
    std::optional<QString> episodeLabel;
    std::optional<QString> author;
    std::optional<QString> bookSeq;

    [[nodiscard]] static EpisodeReadModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// The uuids of the episodes the member is reading.
struct EpisodeReadingModel final
{
    std::optional<QList<QString>> episodeUuid;

    [[nodiscard]] static EpisodeReadingModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

// EpisodeRead::fromJson fills these members by position, so reordering them means reordering its
// reads too.
struct EpisodeRead final
{
    std::optional<qint64> readPercent;
    std::optional<QString> lastReadYn;
    std::optional<QString> lastReadAt;

    [[nodiscard]] static EpisodeRead fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct BookEpisodeModel final
{
    std::optional<QString> episodeUuid;
    std::optional<QString> episodeLabel;
    std::optional<QString> title;
    std::optional<QString> freeYn;
    std::optional<QString> imageUrl;
    std::optional<qint64> fileSize;
    std::optional<QString> ebookPublishDate;
    std::optional<QString> completeYn;
    // Check this before reaching for readPercent, which can be empty on its own as well.
    std::optional<EpisodeRead> episodeRead;
    std::optional<bool> isDownload;
    std::optional<QString> releaseStartDttm;

    [[nodiscard]] static BookEpisodeModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

struct BookEpisodeListModel final
{
    std::optional<qint64> timestamp;
    std::optional<qint64> count;
    std::optional<QString> next;
    std::optional<QString> previous;
    // No list and an empty list are different states: test the optional before walking the
    // episodes.
    std::optional<QList<BookEpisodeModel>> results;
    std::optional<QString> finalYn;
    std::optional<qint64> totalCount;
    std::optional<QString> contentThumbUrl;
    std::optional<QString> serviceCloseDate;

    [[nodiscard]] static BookEpisodeListModel fromJson(const QJsonObject &json);
    [[nodiscard]] json::OrderedObject toJson() const;
};

} // namespace tindral
