/*
 * Converts episode replies between JSON and structs, mostly through tables that pair a JSON key
 * with a member pointer. For those types fromJson default-constructs the struct and lets
 * fields::readJson fill it, and toJson hands the same table to fields::toJson. A page of episodes
 * nests its entries, and an entry nests its reading state, so one call on the page converts the
 * whole tree. EpisodeReadingModel and EpisodeRead spell their keys out in both directions instead,
 * and those spellings have to be kept equal by hand.
 */
#include "service/models/episode/episode_read_models.h"

#include "service/models/base/field_table.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// One table serves both reading and writing, so renaming a key here changes the accepted reply and
// the written JSON together.
constexpr Field<EpisodeReadModel> kReadFields[] = {
    {u"episode_uuid", &EpisodeReadModel::episodeUuid},
    {u"view_percent", &EpisodeReadModel::viewPercent},
    {u"view_time", &EpisodeReadModel::viewTime},
    {u"expire_at", &EpisodeReadModel::expireAt},
    {u"read_at", &EpisodeReadModel::readAt},
    {u"expire_d_day", &EpisodeReadModel::expireDDay},
    {u"file_size", &EpisodeReadModel::fileSize},
    {u"title", &EpisodeReadModel::title},
    {u"image_url", &EpisodeReadModel::imageUrl},
    {u"episode_label", &EpisodeReadModel::episodeLabel},
    {u"author", &EpisodeReadModel::author},
    {u"book_seq", &EpisodeReadModel::bookSeq},
};

// The episode_read row is wrapped in nested because EpisodeRead is a model with its own JSON
// methods, not a plain value. A reply with "episode_read": {"read_percent": 40} ends up with 40 in
// episodeRead->readPercent.
constexpr Field<BookEpisodeModel> kBookEpisodeFields[] = {
    {u"episode_uuid", &BookEpisodeModel::episodeUuid},
    {u"episode_label", &BookEpisodeModel::episodeLabel},
    {u"title", &BookEpisodeModel::title},
    {u"free_yn", &BookEpisodeModel::freeYn},
    {u"image_url", &BookEpisodeModel::imageUrl},
    {u"file_size", &BookEpisodeModel::fileSize},
    {u"ebook_publish_date", &BookEpisodeModel::ebookPublishDate},
    {u"complete_yn", &BookEpisodeModel::completeYn},
    {u"episode_read", nested<&BookEpisodeModel::episodeRead>()},
    {u"is_download", &BookEpisodeModel::isDownload},
    {u"release_start_dttm", &BookEpisodeModel::releaseStartDttm},
};

constexpr Field<BookEpisodeListModel> kEpisodeListFields[] = {
    {u"timestamp", &BookEpisodeListModel::timestamp},
    {u"count", &BookEpisodeListModel::count},
    {u"next", &BookEpisodeListModel::next},
    {u"previous", &BookEpisodeListModel::previous},
    {u"results", nested<&BookEpisodeListModel::results>()},
    {u"final_yn", &BookEpisodeListModel::finalYn},
    {u"total_count", &BookEpisodeListModel::totalCount},
    {u"content_thumb_url", &BookEpisodeListModel::contentThumbUrl},
    {u"service_close_date", &BookEpisodeListModel::serviceCloseDate},
};

} // namespace

EpisodeReadModel EpisodeReadModel::fromJson(const QJsonObject &json)
{
    EpisodeReadModel read;
    fields::readJson(read, json, kReadFields);
    return read;
}

json::OrderedObject EpisodeReadModel::toJson() const { return fields::toJson(*this, kReadFields); }

EpisodeReadingModel EpisodeReadingModel::fromJson(const QJsonObject &json)
{
    // The key is singular although its value is a list of uuids; stringElement is the converter
    // given for the elements.
    return {json::readList(json, u"episode_uuid"_s, json::stringElement)};
}

json::OrderedObject EpisodeReadingModel::toJson() const
{
    json::OrderedObject json;
    json::putTexts(json, u"episode_uuid"_s, episodeUuid);
    return json;
}

EpisodeRead EpisodeRead::fromJson(const QJsonObject &json)
{
    // The braces fill the members by position. The last two are both optional texts, so swapping
    // their reads would still compile and would put the date into the flag.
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
    fields::readJson(episode, json, kBookEpisodeFields);
    return episode;
}

json::OrderedObject BookEpisodeModel::toJson() const { return fields::toJson(*this, kBookEpisodeFields); }

BookEpisodeListModel BookEpisodeListModel::fromJson(const QJsonObject &json)
{
    BookEpisodeListModel list;
    fields::readJson(list, json, kEpisodeListFields);
    return list;
}

json::OrderedObject BookEpisodeListModel::toJson() const { return fields::toJson(*this, kEpisodeListFields); }

} // namespace tindral
