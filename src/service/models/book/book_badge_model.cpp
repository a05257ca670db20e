#include "service/models/book/book_badge_model.h"

#include "service/models/base/model_json.h"

using namespace Qt::StringLiterals;

namespace tindral {

BookBadgeModel BookBadgeModel::fromJson(const QJsonObject &input)
{
    QJsonObject json = input;
    json.insert(u"book_seq"_s, json.value(u"book_id"_s).isUndefined() ? QJsonValue() : json.value(u"book_id"_s));

    BookBadgeModel badge;
    badge.bookId = json::readString(json, u"book_id"_s);
    badge.bookSeq = json::readString(json, u"book_seq"_s);
    badge.isAdult = json::readBool(json, u"is_adult"_s);
    badge.isAudiobook = json::readBool(json, u"is_audiobook"_s);
    badge.isPrivateAudiobook = json::readBool(json, u"is_private_audiobook"_s);
    badge.isReaderDisplay = json::readBool(json, u"is_reader_display"_s);
    badge.isChatbook = json::readBool(json, u"is_chatbook"_s);
    badge.isDocent = json::readBool(json, u"is_docent"_s);
    badge.isSeries = json::readBool(json, u"is_series"_s);
    badge.seriesCount = json::readInt(json, u"series_count"_s);
    badge.seriesName = json::readString(json, u"series_name"_s);
    badge.isFree = json::readBool(json, u"is_free"_s);
    badge.isComic = json::readBool(json, u"is_comic"_s);
    badge.isPdf = json::readBool(json, u"is_pdf"_s);
    badge.isPreparing = json::readBool(json, u"is_preparing"_s);
    badge.audioCategoryIconValue = json::readInt(json, u"audio_category_icon_value"_s);
    badge.audioLeaderIconValue = json::readInt(json, u"audio_leader_icon_value"_s);
    badge.userReadingBookVolume = json::readString(json, u"user_reading_book_volume"_s);
    badge.isExclusive = json::readYn(json, u"is_exclusive"_s);
    return badge;
}

json::OrderedObject BookBadgeModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"is_adult"_s, isAdult);
    json::put(json, u"is_audiobook"_s, isAudiobook);
    json::put(json, u"is_private_audiobook"_s, isPrivateAudiobook);
    json::put(json, u"is_reader_display"_s, isReaderDisplay);
    json::put(json, u"is_chatbook"_s, isChatbook);
    json::put(json, u"is_docent"_s, isDocent);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"series_count"_s, seriesCount);
    json::put(json, u"series_name"_s, seriesName);
    json::put(json, u"is_free"_s, isFree);
    json::put(json, u"is_comic"_s, isComic);
    json::put(json, u"is_pdf"_s, isPdf);
    json::put(json, u"is_preparing"_s, isPreparing);
    json::put(json, u"audio_category_icon_value"_s, audioCategoryIconValue);
    json::put(json, u"audio_leader_icon_value"_s, audioLeaderIconValue);
    json::put(json, u"user_reading_book_volume"_s, userReadingBookVolume);
    json::putYn(json, u"is_exclusive"_s, isExclusive);
    return json;
}

Companion BookBadgeModel::toCompanion() const
{
    Companion row;
    row.set(u"book_id"_s, bookId);
    row.set(u"book_seq"_s, bookSeq);
    row.set(u"is_adult"_s, isAdult);
    row.set(u"is_audiobook"_s, isAudiobook);
    row.set(u"is_private_audiobook"_s, isPrivateAudiobook);
    row.set(u"is_reader_display"_s, isReaderDisplay);
    row.set(u"is_chatbook"_s, isChatbook);
    row.set(u"is_docent"_s, isDocent);
    row.set(u"is_series"_s, isSeries);
    row.set(u"series_count"_s, seriesCount);
    row.set(u"series_name"_s, seriesName);
    row.set(u"is_free"_s, isFree);
    row.set(u"is_comic"_s, isComic);
    row.set(u"is_pdf"_s, isPdf);
    row.set(u"is_preparing"_s, isPreparing);
    row.set(u"audio_category_icon_value"_s, audioCategoryIconValue);
    row.set(u"audio_leader_icon_value"_s, audioLeaderIconValue);
    row.set(u"user_reading_book_volume"_s, userReadingBookVolume);
    row.set(u"is_exclusive"_s, isExclusive);
    return row;
}

BookBadgeModel BookBadgeModel::fromRow(const RowValues &row)
{
    BookBadgeModel badge;
    badge.bookId = row.text(u"book_id"_s);
    badge.bookSeq = row.text(u"book_seq"_s);
    badge.isAdult = row.flag(u"is_adult"_s);
    badge.isAudiobook = row.flag(u"is_audiobook"_s);
    badge.isPrivateAudiobook = row.flag(u"is_private_audiobook"_s);
    badge.isReaderDisplay = row.flag(u"is_reader_display"_s);
    badge.isChatbook = row.flag(u"is_chatbook"_s);
    badge.isDocent = row.flag(u"is_docent"_s);
    badge.isSeries = row.flag(u"is_series"_s);
    badge.seriesCount = row.integer(u"series_count"_s);
    badge.seriesName = row.text(u"series_name"_s);
    badge.isFree = row.flag(u"is_free"_s);
    badge.isComic = row.flag(u"is_comic"_s);
    badge.isPdf = row.flag(u"is_pdf"_s);
    badge.isPreparing = row.flag(u"is_preparing"_s);
    badge.audioCategoryIconValue = row.integer(u"audio_category_icon_value"_s);
    badge.audioLeaderIconValue = row.integer(u"audio_leader_icon_value"_s);
    badge.userReadingBookVolume = row.text(u"user_reading_book_volume"_s);
    badge.isExclusive = row.flag(u"is_exclusive"_s);
    return badge;
}

DownloadResult DownloadResult::fromJson(const QJsonObject &json)
{
    DownloadResult result;
    result.code = json::readString(json, u"code"_s);
    result.message = json::readString(json, u"message"_s);
    result.appOpenUrl = json::readString(json, u"app_open_url"_s);
    result.serviceBookFileUrl = json::readString(json, u"service_book_file_url"_s);
    return result;
}

json::OrderedObject DownloadResult::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"code"_s, code);
    json::put(json, u"message"_s, message);
    json::put(json, u"app_open_url"_s, appOpenUrl);
    json::put(json, u"service_book_file_url"_s, serviceBookFileUrl);
    return json;
}

} // namespace tindral
