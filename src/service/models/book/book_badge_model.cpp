/*
 * Converts book badges and download verdicts through two field tables, each pairing a key with a
 * member. The same badge table drives the JSON and the row conversions in both directions, so a
 * field added there reaches all four methods. Download verdicts have only the JSON pair.
 */
#include "service/models/book/book_badge_model.h"

#include "service/models/base/field_table.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// Each entry is marked as stored, so the row form covers the whole table. The last one adds yn to
// that mark, since is_exclusive travels as "Y" or "N" in JSON while the member is a bool.
constexpr Field<BookBadgeModel> kBadgeFields[] = {
    {u"book_id", &BookBadgeModel::bookId, stored},
    {u"book_seq", &BookBadgeModel::bookSeq, stored},
    {u"is_adult", &BookBadgeModel::isAdult, stored},
    {u"is_audiobook", &BookBadgeModel::isAudiobook, stored},
    {u"is_private_audiobook", &BookBadgeModel::isPrivateAudiobook, stored},
    {u"is_reader_display", &BookBadgeModel::isReaderDisplay, stored},
    {u"is_chatbook", &BookBadgeModel::isChatbook, stored},
    {u"is_docent", &BookBadgeModel::isDocent, stored},
    {u"is_series", &BookBadgeModel::isSeries, stored},
    {u"series_count", &BookBadgeModel::seriesCount, stored},
    {u"series_name", &BookBadgeModel::seriesName, stored},
    {u"is_free", &BookBadgeModel::isFree, stored},
    {u"is_comic", &BookBadgeModel::isComic, stored},
    {u"is_pdf", &BookBadgeModel::isPdf, stored},
    {u"is_preparing", &BookBadgeModel::isPreparing, stored},
    {u"audio_category_icon_value", &BookBadgeModel::audioCategoryIconValue, stored},
    {u"audio_leader_icon_value", &BookBadgeModel::audioLeaderIconValue, stored},
    {u"user_reading_book_volume", &BookBadgeModel::userReadingBookVolume, stored},
    {u"is_exclusive", &BookBadgeModel::isExclusive, stored | yn},
};

constexpr Field<DownloadResult> kDownloadResultFields[] = {
    {u"code", &DownloadResult::code},
    {u"message", &DownloadResult::message},
    {u"app_open_url", &DownloadResult::appOpenUrl},
    {u"service_book_file_url", &DownloadResult::serviceBookFileUrl},
};

} // namespace

BookBadgeModel BookBadgeModel::fromJson(const QJsonObject &input)
{
    // book_seq is always the book id, whatever the service put there.
    QJsonObject json = input;
    // A missing book_id is turned into null because inserting an undefined value would remove the
    // key. With book_id "7" and book_seq "9", the badge gets "7" for both. The change is made on a
    // copy, so the caller's object keeps its own values.
    json.insert(u"book_seq"_s, json.value(u"book_id"_s).isUndefined() ? QJsonValue() : json.value(u"book_id"_s));
    BookBadgeModel badge;
    fields::readJson(badge, json, kBadgeFields);
    return badge;
}

json::OrderedObject BookBadgeModel::toJson() const { return fields::toJson(*this, kBadgeFields); }

Companion BookBadgeModel::toCompanion() const { return fields::toRow(*this, kBadgeFields); }

BookBadgeModel BookBadgeModel::fromRow(const RowValues &row)
{
    // Unlike fromJson, this does not copy the id: book_seq is taken from the row as it was stored.
    BookBadgeModel badge;
    fields::readRow(badge, row, kBadgeFields);
    return badge;
}

DownloadResult DownloadResult::fromJson(const QJsonObject &json)
{
    DownloadResult result;
    fields::readJson(result, json, kDownloadResultFields);
    return result;
}

json::OrderedObject DownloadResult::toJson() const { return fields::toJson(*this, kDownloadResultFields); }

} // namespace tindral
