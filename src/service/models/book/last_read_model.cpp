#include "service/models/book/last_read_model.h"

#include "service/models/base/model_json.h"

using namespace Qt::StringLiterals;

namespace tindral {

LastReadModel LastReadModel::fromJson(const QJsonObject &json)
{
    LastReadModel book;
    readCoreFields(book, json);
    book.episode = json::readModel<EpisodeModel>(json, u"episode"_s);
    return book;
}

json::OrderedObject LastReadModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"file_size"_s, fileSize);
    json::putFileType(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"series_type"_s, seriesType);
    json::put(json, u"is_episode"_s, isEpisode);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"content_seq"_s, contentSeq);
    json::put(json, u"content_code"_s, contentCode);
    json::put(json, u"content_name"_s, contentName);
    json::put(json, u"content_thumb_url"_s, contentThumbUrl);
    json::putModel(json, u"badge"_s, badge);
    json::put(json, u"author"_s, author);
    json::put(json, u"publisher"_s, publisher);
    json::put(json, u"published_at"_s, publishedAt);
    json::put(json, u"category_seq"_s, categorySeq);
    json::put(json, u"category_seq2"_s, categorySeq2);
    json::put(json, u"reader_name"_s, readerName);
    json::put(json, u"reader_thumb_url"_s, readerThumbUrl);
    json::put(json, u"reader_job"_s, readerJob);
    json::put(json, u"user_audiobook_owner"_s, userAudiobookOwner);
    json::put(json, u"is_user_audiobook"_s, isUserAudiobook);
    json::put(json, u"is_user_audiobook_published"_s, isUserAudiobookPublished);
    json::put(json, u"audiobook_style"_s, audiobookStyle);
    json::put(json, u"service_open_date"_s, serviceOpenDate);
    json::put(json, u"service_open_d_day"_s, serviceOpenDDay);
    json::put(json, u"service_close_date"_s, serviceCloseDate);
    json::put(json, u"series_master_seq"_s, seriesMasterSeq);
    json::put(json, u"series_count"_s, seriesCount);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"series_name"_s, seriesName);
    if (series)
        json.insert(u"series"_s, series->toJson());
    json::put(json, u"created_at"_s, createdAt);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"reg_mem_seq"_s, regMemSeq);
    json::put(json, u"expire_at"_s, expireAt);
    json::put(json, u"expire_d_day"_s, expireDDay);
    json::put(json, u"can_rent"_s, canRent);
    json::put(json, u"is_adult"_s, isAdult);
    json::put(json, u"cover_image_url"_s, coverImageUrl);
    json::put(json, u"is_favorite"_s, isFavorite);
    json::put(json, u"read_percent"_s, readPercent);
    json::putModel(json, u"episode"_s, episode);
    return json;
}

std::shared_ptr<DownloadBookModel> LastReadModel::clone() const
{
    return std::make_shared<LastReadModel>(*this);
}

} // namespace tindral
