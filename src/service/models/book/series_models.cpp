#include "service/models/book/series_models.h"

#include "service/models/base/envelopes.h"
#include "service/models/base/model_json.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral {

LibraryBooksSeries LibraryBooksSeries::fromJson(const QJsonObject &json)
{
    LibraryBooksSeries series;
    series.timestamp = json::readInt(json, u"timestamp"_s);
    series.seriesMasterSeq = json::readInt(json, u"series_master_seq"_s);
    series.seriesName = json::readString(json, u"series_name"_s);
    series.seriesType = json::readInt(json, u"series_type"_s);
    series.seriesCount = json::readInt(json, u"series_count"_s);
    series.isSeriesCompleted = json::readBool(json, u"is_series_completed"_s);
    series.totalFileSize = json::readInt(json, u"total_file_size"_s);
    series.seriesList = json::readModels<BookModel>(json, u"series_list"_s);
    return series;
}

json::OrderedObject LibraryBooksSeries::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"timestamp"_s, timestamp);
    json::put(json, u"series_master_seq"_s, seriesMasterSeq);
    json::put(json, u"series_name"_s, seriesName);
    json::put(json, u"series_type"_s, seriesType);
    json::put(json, u"series_count"_s, seriesCount);
    json::put(json, u"is_series_completed"_s, isSeriesCompleted);
    json::put(json, u"total_file_size"_s, totalFileSize);
    json::putModels(json, u"series_list"_s, seriesList);
    return json;
}

MultiCheckModel MultiCheckModel::create(bool isAdultError, qint64 orderFailCount, qint64 saveCount)
{
    MultiCheckModel model;
    model.isAdultError = isAdultError;
    model.orderFailCount = orderFailCount;
    model.saveCount = saveCount;
    return model;
}

MultiCheckModel MultiCheckModel::fromRequestError(const std::optional<QByteArray> &responseBody)
{
    if (!responseBody)
        return create();
    const QJsonDocument document = QJsonDocument::fromJson(*responseBody);
    if (!document.isObject())
        return create();
    const QJsonValue errors = document.object().value(u"errors"_s);
    if (!errors.isObject())
        return create();
    const std::optional<qint64> code = Errors::fromJson(errors.toObject()).code;
    const bool adult = code && std::ranges::find(kAdultErrorCodes, *code) != std::end(kAdultErrorCodes);
    return adult ? create(true) : create(false, 1);
}

} // namespace tindral
