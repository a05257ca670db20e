/*
 * Carries an episode between the service's JSON, its database row and the download queue. One
 * field table drives reading, writing and filling, and normaliseEpisode reshapes a reply before
 * that table sees it. An episode built from a read reply has gaps, which fillMissingFrom can close
 * from a fuller one. The status and neighbour types at the end wrap episodes with an outcome or
 * with the previous and next one.
 */
#include "service/models/episode/episode_model.h"

#include "service/models/base/field_table.h"
#include "service/models/episode/episode_read_models.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// In the writer's key order; the stored fields are the descriptive ones that fillMissingFrom fills.
constexpr Field<EpisodeModel> kEpisodeFields[] = {
    {u"episode_uuid", &EpisodeModel::episodeUuid, stored},
    {u"book_id", &EpisodeModel::bookId, stored},
    {u"file_size", &EpisodeModel::fileSize, stored},
    {u"file_type_code", &EpisodeModel::fileTypeCode},
    {u"series_type", &EpisodeModel::seriesType},
    {u"is_episode", &EpisodeModel::isEpisode},
    {u"book", nested<&EpisodeModel::book>()},
    {u"sort_number", &EpisodeModel::sortNumber, stored},
    {u"episode_label", &EpisodeModel::episodeLabel, stored},
    {u"title", &EpisodeModel::title, stored},
    {u"isbn", &EpisodeModel::isbn, stored},
    {u"free_yn", &EpisodeModel::freeYn, stored},
    {u"image_url", &EpisodeModel::imageUrl, stored},
    {u"file_url", &EpisodeModel::fileUrl, stored},
    {u"episode_type_code", &EpisodeModel::episodeTypeCode, stored},
    {u"expire_at", &EpisodeModel::expireAt, stored},
    {u"read_at", &EpisodeModel::readAt, stored},
    {u"expire_d_day", &EpisodeModel::expireDDay, stored},
    {u"read_percent", &EpisodeModel::readPercent, stored},
};

// The episode table's column order differs from the writer's key order.
constexpr auto kEpisodeColumnOrder = columnOrder(kEpisodeFields,
                                                 {
                                                     u"book_id",
                                                     u"episode_uuid",
                                                     u"sort_number",
                                                     u"episode_label",
                                                     u"title",
                                                     u"isbn",
                                                     u"free_yn",
                                                     u"image_url",
                                                     u"file_url",
                                                     u"file_size",
                                                     u"read_percent",
                                                     u"expire_at",
                                                     u"read_at",
                                                     u"episode_type_code",
                                                     u"expire_d_day",
                                                 });

QJsonObject normaliseEpisode(QJsonObject json)
{
    const std::optional<QJsonObject> book = json::readObject(json, u"book"_s);
    if (book) {
        // The book's own value wins over the episode's: with book_id "7" outside and "9" in
        // `book`, the episode ends up with "9". A value that counts as none leaves the episode's
        // in place.
        for (const QString &key : {u"book_id"_s, u"file_type_code"_s, u"episode_type_code"_s}) {
            const QJsonValue value = book->value(key);
            if (!json::isNone(value))
                json.insert(key, value);
        }
    }
    const QJsonValue fileSize = json.value(u"file_size"_s);
    // A size sent as text becomes a number, "1024" giving 1024. Text that yields no whole number
    // is replaced by null, so it does not reach the reader of the integer field.
    if (fileSize.isString()) {
        const std::optional<qint64> whole = json::wholeNumberFromText(fileSize);
        json.insert(u"file_size"_s, whole ? QJsonValue(*whole) : QJsonValue());
    }
    return json;
}

} // namespace

EpisodeModel EpisodeModel::fromJson(const QJsonObject &json)
{
    EpisodeModel episode;
    fields::readJson(episode, normaliseEpisode(json), kEpisodeFields);
    return episode;
}

json::OrderedObject EpisodeModel::toJson(const std::optional<QString> &author) const
{
    json::OrderedObject json = fields::toJson(*this, kEpisodeFields);
    // `author` is no field of the episode: the caller supplies it, it goes after the table's keys,
    // and fromJson does not read it back.
    json::put(json, u"author"_s, author);
    return json;
}

EpisodeModel EpisodeModel::copyWith(const EpisodeChanges &changes) const
{
    EpisodeModel copy = *this;
    // These four are dropped from the copy even when nothing changes; a caller that still needs
    // one must set it again.
    copy.fileTypeCode.reset();
    copy.seriesType.reset();
    copy.downloadedAt.reset();
    copy.isEpisode.reset();
    // A change that is none keeps the present value, so a copy can replace a value but not clear
    // it: with readPercent 40 and only `state` given, 40 remains.
    if (changes.loadPercentage)
        copy.loadPercentage = changes.loadPercentage;
    if (changes.readPercent)
        copy.readPercent = changes.readPercent;
    if (changes.state)
        copy.state = changes.state;
    return copy;
}

void EpisodeModel::fillMissingFrom(const EpisodeModel &other)
{
    fields::fillMissing(*this, other, kEpisodeFields);
    // `book` has no `stored` flag in the table, so it is filled here, and as a whole: a book
    // already present is kept with its gaps.
    if (!book)
        book = other.book;
}

void EpisodeModel::fillBookIsAudio()
{
    // Needs a book, and leaves alone an isAudio that is already set.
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
    // Takes the same text-to-number step as normaliseEpisode; a missing size stays none.
    episode.fileSize = read.fileSize ? json::wholeNumberFromText(QJsonValue(*read.fileSize)) : std::nullopt;
    episode.bookId = read.bookSeq;
    // Attaching the book copies none of its type codes to the episode, unlike fromJson, where
    // normaliseEpisode does.
    episode.book = book;
    return episode;
}

Companion EpisodeModel::toCompanion() const
{
    // fromRow asks for the same column as required text, so a row has to be written with it.
    if (!episodeUuid)
        throw PreconditionError(u"an episode without episode_uuid cannot be stored"_s);
    return fields::toRow(*this, kEpisodeFields, kEpisodeColumnOrder);
}

EpisodeModel EpisodeModel::fromRow(const RowValues &row)
{
    EpisodeModel episode;
    episode.episodeUuid = row.requiredText(u"episode_uuid"_s);
    fields::readRow(episode, row, kEpisodeFields);
    return episode;
}

// Without this override, a clone through a base pointer would keep the DownloadBookModel part
// only.
std::shared_ptr<DownloadBookModel> EpisodeModel::clone() const { return std::make_shared<EpisodeModel>(*this); }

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

// Carries neither errors nor an episode, so an `ok` status that should bring its episode comes
// from ok() instead.
EpisodeStatusModel EpisodeStatusModel::of(EpisodeOpenStatus status) { return {status, std::nullopt, std::nullopt}; }

EpisodeNextModel EpisodeNextModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<EpisodeModel>(json, u"previous"_s), json::readModel<EpisodeModel>(json, u"next"_s)};
}

json::OrderedObject EpisodeNextModel::toJson(const std::optional<QString> &author) const
{
    json::OrderedObject json;
    // A missing neighbour leaves its key out instead of writing null. One `author` serves both.
    if (previous)
        json.insert(u"previous"_s, previous->toJson(author));
    if (next)
        json.insert(u"next"_s, next->toJson(author));
    return json;
}

} // namespace tindral
