#include "service/models/viewer/viewer_log_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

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
    QJsonObject json = input;
    if (json::isNone(json.value(u"download_url"_s)))
        json.insert(u"download_url"_s, json.value(u"resource_url"_s).isUndefined() ? QJsonValue()
                                                                                  : json.value(u"resource_url"_s));
    ViewerDownloadModel model;
    model.fileId = json::readString(json, u"file_id"_s);
    model.packagingId = json::readString(json, u"packaging_id"_s);
    model.fileTypeCode = json::readFileType(json, u"file_type_code"_s);
    model.downloadUrl = json::readString(json, u"download_url"_s);
    model.unzipRootUrl = json::readString(json, u"unzip_root_url"_s);
    model.expire = json::readInt(json, u"expire"_s);
    model.debug = json::readModel<Debug>(json, u"d_debug"_s);
    return model;
}

json::OrderedObject ViewerDownloadModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"file_id"_s, fileId);
    json::put(json, u"packaging_id"_s, packagingId);
    json::putFileType(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"download_url"_s, downloadUrl);
    json::put(json, u"unzip_root_url"_s, unzipRootUrl);
    json::put(json, u"expire"_s, expire);
    json::putModel(json, u"d_debug"_s, debug);
    return json;
}

ViewerLogModel ViewerLogModel::fromJson(const QJsonObject &json)
{
    ViewerLogModel log;
    log.viewPercent = json::readInt(json, u"view_percent"_s);
    log.clientDatetime = json::readString(json, u"client_datetime"_s);
    log.location = json::readString(json, u"location"_s);
    log.transactionId = json::readString(json, u"transaction_id"_s);
    log.durationTime = json::readInt(json, u"duration_time"_s);
    return log;
}

json::OrderedObject ViewerLogModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"view_percent"_s, viewPercent);
    json::put(json, u"client_datetime"_s, clientDatetime);
    json::put(json, u"location"_s, location);
    json::put(json, u"transaction_id"_s, transactionId);
    json::put(json, u"duration_time"_s, durationTime);
    return json;
}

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

ViewerPCLogModel ViewerPCLogModel::copyWith(const QString &newMethod, const QString &newMode,
                                            const QString &newReadAt, qint64 newViewTime,
                                            const std::optional<QString> &newBookSeq) const
{
    ViewerPCLogModel copy = *this;
    copy.method = newMethod;
    copy.mode = newMode;
    copy.readAt = newReadAt;
    copy.viewTime = newViewTime;
    if (newBookSeq)
        copy.bookSeq = newBookSeq;
    copy.osDiv = QString::fromLatin1(kOsDiv);
    return copy;
}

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
    ViewerReadingBookLogModel log;
    log.finalSeq = json::readInt(json, u"final_seq"_s);
    log.bookSeq = json::readString(json, u"book_seq"_s);
    log.bookType = json::readInt(json, u"book_type"_s);
    log.viewTime = json::readInt(json, u"view_time"_s);
    log.viewPercent = json::readInt(json, u"view_percent"_s);
    log.readAt = json::readString(json, u"read_at"_s);
    log.mode = json::readString(json, u"mode"_s);
    log.osDiv = json::readString(json, u"os_div"_s);
    return log;
}

json::OrderedObject ViewerReadingBookLogModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"final_seq"_s, finalSeq);
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"book_type"_s, bookType);
    json::put(json, u"view_time"_s, viewTime);
    json::put(json, u"view_percent"_s, viewPercent);
    json::put(json, u"read_at"_s, readAt);
    json::put(json, u"mode"_s, mode);
    json::put(json, u"os_div"_s, osDiv);
    return json;
}

} // namespace tindral
