/*
 * Reads the download description of a book and converts reading logs to and from JSON. The
 * download model, the viewer log and the reading-book log each have a field table that serves both
 * directions, while Debug and the PC log name their keys by hand. None of the tables flags a field
 * as stored, as these records are exchanged and not kept in rows. The PC log is built in memory,
 * adapted through copyWith and written with toJson.
 */
#include "service/models/viewer/viewer_log_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// The JSON key d_debug maps to the member debug, a nested Debug object with its own conversion.
constexpr Field<ViewerDownloadModel> kDownloadFields[] = {
    {u"file_id", &ViewerDownloadModel::fileId},
    {u"packaging_id", &ViewerDownloadModel::packagingId},
    {u"file_type_code", &ViewerDownloadModel::fileTypeCode},
    {u"download_url", &ViewerDownloadModel::downloadUrl},
    {u"signature", &ViewerDownloadModel::signature},
    {u"unzip_root_url", &ViewerDownloadModel::unzipRootUrl},
    {u"expire", &ViewerDownloadModel::expire},
    {u"d_debug", nested<&ViewerDownloadModel::debug>()},
};

constexpr Field<ViewerLogModel> kLogFields[] = {
    {u"view_percent", &ViewerLogModel::viewPercent},   {u"client_datetime", &ViewerLogModel::clientDatetime},
    {u"location", &ViewerLogModel::location},          {u"transaction_id", &ViewerLogModel::transactionId},
    {u"duration_time", &ViewerLogModel::durationTime},
};

// Shares several keys with the PC log, such as book_seq, view_time and os_div, but that log writes
// them by hand in its toJson. A renamed key has to be changed in both places.
constexpr Field<ViewerReadingBookLogModel> kReadingBookLogFields[] = {
    {u"final_seq", &ViewerReadingBookLogModel::finalSeq},
    {u"book_seq", &ViewerReadingBookLogModel::bookSeq},
    {u"book_type", &ViewerReadingBookLogModel::bookType},
    {u"view_time", &ViewerReadingBookLogModel::viewTime},
    {u"view_percent", &ViewerReadingBookLogModel::viewPercent},
    {u"read_at", &ViewerReadingBookLogModel::readAt},
    {u"mode", &ViewerReadingBookLogModel::mode},
    {u"os_div", &ViewerReadingBookLogModel::osDiv},
};

} // namespace

// Both members are filled by position from text reads, so their order here must follow the
// declaration.
Debug Debug::fromJson(const QJsonObject &json)
{
    return {json::readString(json, u"test_device_id"_s), json::readString(json, u"test_url"_s)};
}

json::OrderedObject Debug::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"test_device_id"_s, testDeviceId);
    json::put(json, u"test_url"_s, testUrl);
    return json;
}

ViewerDownloadModel ViewerDownloadModel::fromJson(const QJsonObject &input)
{
    // Works on a copy because the fallback below edits the object; the caller's JSON stays
    // unchanged.
    QJsonObject json = input;
    // resource_url is a fallback, used when download_url has no value. {"resource_url": "a"} gives
    // downloadUrl "a"; if both have a value, download_url wins. An undefined fallback is replaced
    // by null because inserting an undefined value into a QJsonObject removes the key instead of
    // setting it.
    if (json::isNone(json.value(u"download_url"_s)))
        json.insert(u"download_url"_s,
                    json.value(u"resource_url"_s).isUndefined() ? QJsonValue() : json.value(u"resource_url"_s));
    ViewerDownloadModel model;
    // Must come after the fallback, since the table knows download_url but not resource_url. For
    // the same reason toJson writes the address back under download_url, whichever key it came
    // from.
    fields::readJson(model, json, kDownloadFields);
    return model;
}

json::OrderedObject ViewerDownloadModel::toJson() const { return fields::toJson(*this, kDownloadFields); }

ViewerLogModel ViewerLogModel::fromJson(const QJsonObject &json)
{
    ViewerLogModel log;
    fields::readJson(log, json, kLogFields);
    return log;
}

json::OrderedObject ViewerLogModel::toJson() const { return fields::toJson(*this, kLogFields); }

QString ViewerLogModel::toString() const
{
    return TextForm(u"ViewerLogModel"_s)
        .add("viewPercent", viewPercent)
        .add("clientDatetime", clientDatetime)
        .add("location", location)
        .add("transactionId", transactionId)
        .add("durationTime", durationTime)
        .str();
}

// Keys go into an ordered object, so the sequence of these calls is the sequence of keys in the
// body.
json::OrderedObject ViewerPCLogModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"mem_seq"_s, memSeq);
    json::put(json, u"view_time"_s, viewTime);
    json::put(json, u"view_percent"_s, viewPercent);
    json::put(json, u"book_type"_s, bookType);
    json::put(json, u"library_seq"_s, librarySeq);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"mode"_s, mode);
    json::put(json, u"os_div"_s, osDiv);
    json::put(json, u"method"_s, method);
    json::put(json, u"location"_s, location);
    return json;
}

// The first three parameters are all texts, so swapping method, mode and read time at a call would
// still compile. viewTime is replaced, not added to: a log with 30 copied with 10 holds 10.
ViewerPCLogModel ViewerPCLogModel::copyWith(const QString &newMethod, const QString &newMode, const QString &newReadAt,
                                            qint64 newViewTime, const std::optional<QString> &newBookSeq) const
{
    ViewerPCLogModel copy = *this;
    copy.method = newMethod;
    copy.mode = newMode;
    copy.readAt = newReadAt;
    copy.viewTime = newViewTime;
    // Without a new value the copy keeps the book of the original, so this method can't clear
    // bookSeq.
    if (newBookSeq)
        copy.bookSeq = newBookSeq;
    // Set on each copy, even if the original held another value; callers have no parameter for it.
    copy.osDiv = QString::fromLatin1(kOsDiv);
    return copy;
}

// Follows the order of toJson but labels values with member names, so it can't be read back as
// JSON.
QString ViewerPCLogModel::toString() const
{
    return TextForm(u"ViewerPCLogModel"_s)
        .add("memSeq", memSeq)
        .add("viewTime", viewTime)
        .add("viewPercent", viewPercent)
        .add("bookType", bookType)
        .add("librarySeq", librarySeq)
        .add("readAt", readAt)
        .add("bookSeq", bookSeq)
        .add("mode", mode)
        .add("osDiv", osDiv)
        .add("method", method)
        .add("location", location)
        .str();
}

ViewerReadingBookLogModel ViewerReadingBookLogModel::fromJson(const QJsonObject &json)
{
    // Starts with a default-constructed log and lets the table fill it, the same pattern as
    // ViewerLogModel::fromJson.
    ViewerReadingBookLogModel log;
    fields::readJson(log, json, kReadingBookLogFields);
    return log;
}

json::OrderedObject ViewerReadingBookLogModel::toJson() const { return fields::toJson(*this, kReadingBookLogFields); }

} // namespace tindral
