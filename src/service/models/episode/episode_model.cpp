#include "service/models/episode/episode_model.h"

#include "service/models/base/model_json.h"
#include "service/models/episode/episode_read_models.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

QJsonObject normaliseEpisode(QJsonObject json)
{
    const std::optional<QJsonObject> book = json::readObject(json, u"book"_s);
    if (book) {
        for (const QString &key : {u"book_id"_s, u"file_type_code"_s, u"episode_type_code"_s}) {
            const QJsonValue value = book->value(key);
            if (!json::isNone(value))
                json.insert(key, value);
        }
    }
    const QJsonValue fileSize = json.value(u"file_size"_s);
    if (fileSize.isString()) {
        const std::optional<qint64> whole = json::wholeNumberFromText(fileSize);
        json.insert(u"file_size"_s, whole ? QJsonValue(*whole) : QJsonValue());
    }
    return json;
}

} // namespace

EpisodeModel EpisodeModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseEpisode(input);
    EpisodeModel episode;
    episode.book = json::readModel<BookModel>(json, u"book"_s);
    episode.bookId = json::readString(json, u"book_id"_s);
    episode.episodeUuid = json::readString(json, u"episode_uuid"_s);
    episode.fileSize = json::readInt(json, u"file_size"_s);
    episode.sortNumber = json::readInt(json, u"sort_number"_s);
    episode.episodeLabel = json::readString(json, u"episode_label"_s);
    episode.title = json::readString(json, u"title"_s);
    episode.isbn = json::readString(json, u"isbn"_s);
    episode.freeYn = json::readString(json, u"free_yn"_s);
    episode.imageUrl = json::readString(json, u"image_url"_s);
    episode.fileUrl = json::readString(json, u"file_url"_s);
    episode.episodeTypeCode = json::readString(json, u"episode_type_code"_s);
    episode.expireAt = json::readString(json, u"expire_at"_s);
    episode.readAt = json::readString(json, u"read_at"_s);
    episode.expireDDay = json::readInt(json, u"expire_d_day"_s);
    episode.readPercent = json::readInt(json, u"read_percent"_s);
    episode.fileTypeCode = json::readFileType(json, u"file_type_code"_s);
    episode.seriesType = json::readInt(json, u"series_type"_s);
    episode.isEpisode = json::readBool(json, u"is_episode"_s);
    return episode;
}

json::OrderedObject EpisodeModel::toJson(const std::optional<QString> &author) const
{
    json::OrderedObject json;
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"file_size"_s, fileSize);
    json::putFileType(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"series_type"_s, seriesType);
    json::put(json, u"is_episode"_s, isEpisode);
    json::putModel(json, u"book"_s, book);
    json::put(json, u"sort_number"_s, sortNumber);
    json::put(json, u"episode_label"_s, episodeLabel);
    json::put(json, u"title"_s, title);
    json::put(json, u"isbn"_s, isbn);
    json::put(json, u"free_yn"_s, freeYn);
    json::put(json, u"image_url"_s, imageUrl);
    json::put(json, u"file_url"_s, fileUrl);
    json::put(json, u"episode_type_code"_s, episodeTypeCode);
    json::put(json, u"expire_at"_s, expireAt);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"expire_d_day"_s, expireDDay);
    json::put(json, u"read_percent"_s, readPercent);
    json::put(json, u"author"_s, author);
    return json;
}

EpisodeModel EpisodeModel::copyWith(const EpisodeChanges &changes) const
{
    EpisodeModel copy = *this;
    copy.fileTypeCode.reset();
    copy.seriesType.reset();
    copy.downloadedAt.reset();
    copy.isEpisode.reset();
    if (changes.loadPercentage)
        copy.loadPercentage = changes.loadPercentage;
    if (changes.readPercent)
        copy.readPercent = changes.readPercent;
    if (changes.state)
        copy.state = changes.state;
    return copy;
}

namespace {
template<class T>
void fillIfEmpty(std::optional<T> &field, const std::optional<T> &other)
{
    if (!field)
        field = other;
}
} // namespace

void EpisodeModel::fillMissingFrom(const EpisodeModel &other)
{
    fillIfEmpty(book, other.book);
    fillIfEmpty(bookId, other.bookId);
    fillIfEmpty(episodeUuid, other.episodeUuid);
    fillIfEmpty(sortNumber, other.sortNumber);
    fillIfEmpty(episodeLabel, other.episodeLabel);
    fillIfEmpty(title, other.title);
    fillIfEmpty(isbn, other.isbn);
    fillIfEmpty(freeYn, other.freeYn);
    fillIfEmpty(imageUrl, other.imageUrl);
    fillIfEmpty(fileUrl, other.fileUrl);
    fillIfEmpty(fileSize, other.fileSize);
    fillIfEmpty(episodeTypeCode, other.episodeTypeCode);
    fillIfEmpty(expireAt, other.expireAt);
    fillIfEmpty(readAt, other.readAt);
    fillIfEmpty(expireDDay, other.expireDDay);
    fillIfEmpty(readPercent, other.readPercent);
}

void EpisodeModel::fillBookIsAudio()
{
    if (book && !book->isAudio)
        book->updateIsAudio();
}

EpisodeModel EpisodeModel::fromEpisodeRead(const EpisodeReadModel &read, const BookModel &book)
{
    EpisodeModel episode;
    episode.episodeUuid = read.episodeUuid;
    episode.expireAt = read.expireAt;
    episode.readAt = read.readAt;
    episode.expireDDay = read.expireDDay;
    episode.title = read.title;
    episode.imageUrl = read.imageUrl;
    episode.episodeLabel = read.episodeLabel;
    episode.fileSize = read.fileSize ? json::wholeNumberFromText(QJsonValue(*read.fileSize)) : std::nullopt;
    episode.bookId = read.bookSeq;
    episode.book = book;
    return episode;
}

Companion EpisodeModel::toCompanion() const
{
    if (!episodeUuid)
        throw PreconditionError(u"an episode without episode_uuid cannot be stored"_s);
    Companion row;
    row.set(u"book_id"_s, bookId);
    row.set(u"episode_uuid"_s, episodeUuid);
    row.set(u"sort_number"_s, sortNumber);
    row.set(u"episode_label"_s, episodeLabel);
    row.set(u"title"_s, title);
    row.set(u"isbn"_s, isbn);
    row.set(u"free_yn"_s, freeYn);
    row.set(u"image_url"_s, imageUrl);
    row.set(u"file_url"_s, fileUrl);
    row.set(u"file_size"_s, fileSize);
    row.set(u"read_percent"_s, readPercent);
    row.set(u"expire_at"_s, expireAt);
    row.set(u"read_at"_s, readAt);
    row.set(u"episode_type_code"_s, episodeTypeCode);
    row.set(u"expire_d_day"_s, expireDDay);
    return row;
}

EpisodeModel EpisodeModel::fromRow(const RowValues &row)
{
    EpisodeModel episode;
    episode.bookId = row.text(u"book_id"_s);
    episode.episodeUuid = row.requiredText(u"episode_uuid"_s);
    episode.sortNumber = row.integer(u"sort_number"_s);
    episode.episodeLabel = row.text(u"episode_label"_s);
    episode.title = row.text(u"title"_s);
    episode.isbn = row.text(u"isbn"_s);
    episode.freeYn = row.text(u"free_yn"_s);
    episode.imageUrl = row.text(u"image_url"_s);
    episode.fileUrl = row.text(u"file_url"_s);
    episode.fileSize = row.integer(u"file_size"_s);
    episode.readPercent = row.integer(u"read_percent"_s);
    episode.expireAt = row.text(u"expire_at"_s);
    episode.readAt = row.text(u"read_at"_s);
    episode.episodeTypeCode = row.text(u"episode_type_code"_s);
    episode.expireDDay = row.integer(u"expire_d_day"_s);
    return episode;
}

std::shared_ptr<DownloadBookModel> EpisodeModel::clone() const
{
    return std::make_shared<EpisodeModel>(*this);
}

QString EpisodeModel::toString() const
{
    return u"episodeUuid: "_s + episodeUuid.value_or(u"null"_s) + u", bookId: "_s + bookId.value_or(u"null"_s)
        + u" readPercent "_s + (readPercent ? QString::number(*readPercent) : u"null"_s);
}

EpisodeStatusModel EpisodeStatusModel::ok(const EpisodeModel &episode)
{
    return {EpisodeOpenStatus::ok, std::nullopt, episode};
}

EpisodeStatusModel EpisodeStatusModel::orderCheckFail(const Errors &errors)
{
    return {EpisodeOpenStatus::orderCheckFail, errors, std::nullopt};
}

EpisodeStatusModel EpisodeStatusModel::of(EpisodeOpenStatus status)
{
    return {status, std::nullopt, std::nullopt};
}

EpisodeNextModel EpisodeNextModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<EpisodeModel>(json, u"previous"_s), json::readModel<EpisodeModel>(json, u"next"_s)};
}

json::OrderedObject EpisodeNextModel::toJson(const std::optional<QString> &author) const
{
    json::OrderedObject json;
    if (previous)
        json.insert(u"previous"_s, previous->toJson(author));
    if (next)
        json.insert(u"next"_s, next->toJson(author));
    return json;
}

} // namespace tindral
