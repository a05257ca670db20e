#include "service/models/episode/episode_read_models.h"

#include "service/models/base/model_json.h"

using namespace Qt::StringLiterals;

namespace tindral {

EpisodeReadModel EpisodeReadModel::fromJson(const QJsonObject &json)
{
    EpisodeReadModel read;
    read.episodeUuid = json::readString(json, u"episode_uuid"_s);
    read.viewPercent = json::readInt(json, u"view_percent"_s);
    read.viewTime = json::readInt(json, u"view_time"_s);
    read.expireAt = json::readString(json, u"expire_at"_s);
    read.readAt = json::readString(json, u"read_at"_s);
    read.expireDDay = json::readInt(json, u"expire_d_day"_s);
    read.fileSize = json::readString(json, u"file_size"_s);
    read.title = json::readString(json, u"title"_s);
    read.imageUrl = json::readString(json, u"image_url"_s);
    read.episodeLabel = json::readString(json, u"episode_label"_s);
    read.author = json::readString(json, u"author"_s);
    read.bookSeq = json::readString(json, u"book_seq"_s);
    return read;
}

json::OrderedObject EpisodeReadModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"view_percent"_s, viewPercent);
    json::put(json, u"view_time"_s, viewTime);
    json::put(json, u"expire_at"_s, expireAt);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"expire_d_day"_s, expireDDay);
    json::put(json, u"file_size"_s, fileSize);
    json::put(json, u"title"_s, title);
    json::put(json, u"image_url"_s, imageUrl);
    json::put(json, u"episode_label"_s, episodeLabel);
    json::put(json, u"author"_s, author);
    json::put(json, u"book_seq"_s, bookSeq);
    return json;
}

EpisodeReadingModel EpisodeReadingModel::fromJson(const QJsonObject &json)
{
    return {json::readList(json, u"episode_uuid"_s, json::stringElement)};
}

json::OrderedObject EpisodeReadingModel::toJson() const
{
    json::OrderedObject json;
    if (episodeUuid) {
        QJsonArray array;
        for (const QString &uuid : *episodeUuid)
            array.append(uuid);
        json.insert(u"episode_uuid"_s, array);
    }
    return json;
}

EpisodeRead EpisodeRead::fromJson(const QJsonObject &json)
{
    return {json::readInt(json, u"read_percent"_s), json::readString(json, u"last_read_yn"_s),
            json::readString(json, u"last_read_at"_s)};
}

json::OrderedObject EpisodeRead::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"read_percent"_s, readPercent);
    json::put(json, u"last_read_yn"_s, lastReadYn);
    json::put(json, u"last_read_at"_s, lastReadAt);
    return json;
}

BookEpisodeModel BookEpisodeModel::fromJson(const QJsonObject &json)
{
    BookEpisodeModel episode;
    episode.episodeUuid = json::readString(json, u"episode_uuid"_s);
    episode.episodeLabel = json::readString(json, u"episode_label"_s);
    episode.title = json::readString(json, u"title"_s);
    episode.freeYn = json::readString(json, u"free_yn"_s);
    episode.imageUrl = json::readString(json, u"image_url"_s);
    episode.fileSize = json::readInt(json, u"file_size"_s);
    episode.ebookPublishDate = json::readString(json, u"ebook_publish_date"_s);
    episode.completeYn = json::readString(json, u"complete_yn"_s);
    episode.episodeRead = json::readModel<EpisodeRead>(json, u"episode_read"_s);
    episode.isDownload = json::readBool(json, u"is_download"_s);
    episode.releaseStartDttm = json::readString(json, u"release_start_dttm"_s);
    return episode;
}

json::OrderedObject BookEpisodeModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"episode_label"_s, episodeLabel);
    json::put(json, u"title"_s, title);
    json::put(json, u"free_yn"_s, freeYn);
    json::put(json, u"image_url"_s, imageUrl);
    json::put(json, u"file_size"_s, fileSize);
    json::put(json, u"ebook_publish_date"_s, ebookPublishDate);
    json::put(json, u"complete_yn"_s, completeYn);
    json::putModel(json, u"episode_read"_s, episodeRead);
    json::put(json, u"is_download"_s, isDownload);
    json::put(json, u"release_start_dttm"_s, releaseStartDttm);
    return json;
}

BookEpisodeListModel BookEpisodeListModel::fromJson(const QJsonObject &json)
{
    BookEpisodeListModel list;
    list.timestamp = json::readInt(json, u"timestamp"_s);
    list.count = json::readInt(json, u"count"_s);
    list.next = json::readString(json, u"next"_s);
    list.previous = json::readString(json, u"previous"_s);
    list.results = json::readModels<BookEpisodeModel>(json, u"results"_s);
    list.finalYn = json::readString(json, u"final_yn"_s);
    list.totalCount = json::readInt(json, u"total_count"_s);
    list.contentThumbUrl = json::readString(json, u"content_thumb_url"_s);
    list.serviceCloseDate = json::readString(json, u"service_close_date"_s);
    return list;
}

json::OrderedObject BookEpisodeListModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"timestamp"_s, timestamp);
    json::put(json, u"count"_s, count);
    json::put(json, u"next"_s, next);
    json::put(json, u"previous"_s, previous);
    json::putModels(json, u"results"_s, results);
    json::put(json, u"final_yn"_s, finalYn);
    json::put(json, u"total_count"_s, totalCount);
    json::put(json, u"content_thumb_url"_s, contentThumbUrl);
    json::put(json, u"service_close_date"_s, serviceCloseDate);
    return json;
}

} // namespace tindral
