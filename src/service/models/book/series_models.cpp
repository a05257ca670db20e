/*
 * Reads and writes a series reply through one field table, and turns a failed multi-item request
 * into a result. fromRequestError narrows the reply body step by step and ends in one of three
 * outcomes: nothing counted, an adult refusal, or one order failure.
 */
#include "service/models/book/series_models.h"

#include "service/models/base/envelopes.h"
#include "service/models/base/field_table.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

constexpr Field<LibraryBooksSeries> kSeriesFields[] = {
    {u"timestamp", &LibraryBooksSeries::timestamp},
    {u"series_master_seq", &LibraryBooksSeries::seriesMasterSeq},
    {u"series_name", &LibraryBooksSeries::seriesName},
    {u"series_type", &LibraryBooksSeries::seriesType},
    {u"series_count", &LibraryBooksSeries::seriesCount},
    {u"is_series_completed", &LibraryBooksSeries::isSeriesCompleted},
    {u"total_file_size", &LibraryBooksSeries::totalFileSize},
    {u"series_list", nested<&LibraryBooksSeries::seriesList>()},
};

} // namespace

LibraryBooksSeries LibraryBooksSeries::fromJson(const QJsonObject &json)
{
    LibraryBooksSeries series;
    fields::readJson(series, json, kSeriesFields);
    return series;
}

json::OrderedObject LibraryBooksSeries::toJson() const { return fields::toJson(*this, kSeriesFields); }

// `books` stays empty and the limit fields keep their defaults, so this suits results that carry
// counts but no items.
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
    // Broken JSON gives a null document, so isObject turns it away together with arrays.
    const QJsonDocument document = QJsonDocument::fromJson(*responseBody);
    if (!document.isObject())
        return create();
    const QJsonValue errors = document.object().value(u"errors"_s);
    if (!errors.isObject())
        return create();
    const std::optional<qint64> code = Errors::fromJson(errors.toObject()).code;
    const bool adult = code && std::ranges::find(kAdultErrorCodes, *code) != std::end(kAdultErrorCodes);
    // Code 5043 gives isAdultError with zero counts; another code, or an "errors" object without
    // one, gives orderFailCount 1.
    return adult ? create(true) : create(false, 1);
}

} // namespace tindral
