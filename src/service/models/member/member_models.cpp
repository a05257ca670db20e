/*
 * Converts the member's ids, subscription flags, session and review points between JSON and
 * structs, and writes the bodies for usage history and crash reports. Wide models go through a key
 * table shared by reading and writing, while small ones name their keys directly in each method.
 * MemberInfoModel can also be built from a database row. The write-only types choose for each key
 * whether a missing value is left out or sent as null, and that choice is part of the request's
 * format.
 */
#include "service/models/member/member_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// Each flag needs the yn converter because it travels as "Y"/"N", even where the key starts with
// is_. premium_grade is not a flag and goes without it; a new flag row without yn would be handled
// as a plain value.
constexpr Field<MemberPremiumModel> kPremiumFields[] = {
    {u"premium_yn", &MemberPremiumModel::premiumYn, yn},
    {u"free_payment_yn", &MemberPremiumModel::freePaymentYn, yn},
    {u"free_payment_again_yn", &MemberPremiumModel::freePaymentAgainYn, yn},
    {u"is_adult", &MemberPremiumModel::isAdult, yn},
    {u"is_volume_based", &MemberPremiumModel::isVolumeBased, yn},
    {u"is_free_unsubscribe", &MemberPremiumModel::isFreeUnsubscribe, yn},
    {u"adult_valid", &MemberPremiumModel::adultValid, yn},
    {u"mem_minor", &MemberPremiumModel::memMinor, yn},
    {u"premium_grade", &MemberPremiumModel::premiumGrade},
    {u"is_b2b", &MemberPremiumModel::isB2b, yn},
};

// read_yn has no yn converter here, so it is handled like the plain values around it in spite of
// its name.
constexpr Field<ReviewPointModel> kReviewFields[] = {
    {u"review_seq", &ReviewPointModel::reviewSeq}, {u"content_seq", &ReviewPointModel::contentSeq},
    {u"mem_seq", &ReviewPointModel::memSeq},       {u"content_point", &ReviewPointModel::contentPoint},
    {u"read_yn", &ReviewPointModel::readYn},       {u"reg_date", &ReviewPointModel::regDate},
};

} // namespace

MemberInfoModel MemberInfoModel::fromJson(const QJsonObject &json)
{
    // Both reads give the same type and fill the members by position, so swapping them would
    // compile and exchange the two ids.
    return {json::readInt(json, u"member_seq"_s), json::readInt(json, u"library_seq"_s)};
}

json::OrderedObject MemberInfoModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"member_seq"_s, memberSeq);
    json::put(json, u"library_seq"_s, librarySeq);
    return json;
}

MemberInfoModel MemberInfoModel::fromRow(const RowValues &row)
{
    // The column names equal the JSON keys, and the order must again match the members.
    return {row.integer(u"member_seq"_s), row.integer(u"library_seq"_s)};
}

MemberPremiumModel MemberPremiumModel::fromJson(const QJsonObject &json)
{
    MemberPremiumModel model;
    fields::readJson(model, json, kPremiumFields);
    return model;
}

json::OrderedObject MemberPremiumModel::toJson() const { return fields::toJson(*this, kPremiumFields); }

MemberStatusModel MemberStatusModel::fromJson(const QJsonObject &json)
{
    // Kept as the text the service sends: free_payment_yn is a string here, while
    // MemberPremiumModel converts the same key with yn. Code that compares the two has to convert
    // first.
    return {json::readString(json, u"free_payment_yn"_s), json::readString(json, u"is_kovanet_mediapack_logging"_s)};
}

json::OrderedObject MemberStatusModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"free_payment_yn"_s, freePaymentYn);
    json::put(json, u"is_kovanet_mediapack_logging"_s, isKovanetMediapackLogging);
    return json;
}

DataModel DataModel::fromJson(const QJsonObject &json) { return {json::readString(json, u"session_id"_s)}; }

json::OrderedObject DataModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"session_id"_s, sessionId);
    return json;
}

SessionModel SessionModel::fromJson(const QJsonObject &json)
{
    // The session id lies one level down: {"data": {"session_id": "x"}, "host": "h", "time": 5}
    // gives a DataModel holding "x" beside the host and the time.
    return {json::readModel<DataModel>(json, u"data"_s), json::readString(json, u"host"_s),
            json::readInt(json, u"time"_s)};
}

json::OrderedObject SessionModel::toJson() const
{
    json::OrderedObject json;
    json::putModel(json, u"data"_s, data);
    json::put(json, u"host"_s, host);
    json::put(json, u"time"_s, time);
    return json;
}

ReviewPointModel ReviewPointModel::fromJson(const QJsonObject &json)
{
    ReviewPointModel model;
    fields::readJson(model, json, kReviewFields);
    return model;
}

json::OrderedObject ReviewPointModel::toJson() const { return fields::toJson(*this, kReviewFields); }

json::OrderedObject MemberHistoryBody::toJson() const
{
    json::OrderedObject json;
    // A fixed value, the same for every history entry. The other two keys are written even when
    // empty, as null, so the body has the same three keys each time.
    json.insert(u"service_type"_s, kServiceType);
    json::putOrNull(json, u"service_id"_s, serviceId);
    json::putOrNull(json, u"detail"_s, detail);
    return json;
}

json::OrderedObject CrashBodyModel::toJson() const
{
    json::OrderedObject json;
    json.insert(u"message"_s, message);
    // The only key of this body that can be missing, for a crash with no status code to report;
    // the others are inserted whatever they hold.
    json::put(json, u"status_code"_s, statusCode);
    json.insert(u"mem_seq"_s, memSeq);
    json.insert(u"book_id"_s, bookId);
    json.insert(u"os"_s, os);
    json.insert(u"version"_s, version);
    json.insert(u"error"_s, error);
    json.insert(u"stack_trace"_s, stackTrace);
    return json;
}

QString CrashBodyModel::toString() const
{
    return TextForm(u"CrashBodyModel"_s)
        .add("message", message)
        .add("statusCode", statusCode)
        .add("memSeq", memSeq)
        .add("bookId", bookId)
        .add("os", os)
        .add("version", version)
        .add("error", error)
        .add("stackTrace", stackTrace)
        .str();
}

json::OrderedObject WindowSystemInfoModel::toJson() const
{
    // osVersion is not among the keys written here, though the text form and the hash both include
    // it.
    json::OrderedObject json;
    json.insert(u"is_initialized"_s, isInitialized);
    json.insert(u"model_name"_s, modelName);
    json.insert(u"uuid"_s, uuid);
    json.insert(u"is_samsung_pop"_s, isSamsungPop);
    json.insert(u"model_name_raw"_s, modelNameRaw);
    json.insert(u"manufacture"_s, manufacture);
    return json;
}

QString WindowSystemInfoModel::toString() const
{
    // The uuid is redacted here but written whole by toJson, so use this form for diagnostic
    // output.
    return TextForm(u"WindowSystemInfoModel"_s)
        .add("isInitialized", isInitialized)
        .add("osVersion", osVersion)
        .add("modelName", modelName)
        .add("uuid", redactedTextOf(uuid))
        .add("isSamsungPop", isSamsungPop)
        .add("modelNameRaw", modelNameRaw)
        .add("manufacture", manufacture)
        .str();
}

std::size_t qHash(const WindowSystemInfoModel &info, std::size_t seed)
{
    // Hashing has_value() next to the value separates a missing version from a present but empty
    // one, which value_or alone would make equal. Objects that compare equal must hash equally, so
    // a field that equality ignores must not be added here; one left out would only cost more
    // collisions.
    return qHashMulti(seed, info.isInitialized, info.osVersion.value_or(QString()), info.osVersion.has_value(),
                      info.modelName, info.uuid, info.isSamsungPop, info.modelNameRaw, info.manufacture);
}

} // namespace tindral
