/*
 * Turns tracking records into ordered JSON objects. Fields passed to insert always appear, even
 * when empty, while those passed to put or putValue drop out when they hold nothing. A
 * UserActModel nests its QueryModel through that model's own toJson, whereas UserActMapModel hands
 * over a ready-made map.
 */
#include "service/models/server/tracking_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

json::OrderedObject QueryModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"section_type"_s, sectionType);
    json::put(json, u"section_name"_s, sectionName);
    json::put(json, u"content_type"_s, contentType);
    json::putValue(json, u"content_value"_s, contentValue);
    json::putValue(json, u"content_value2"_s, contentValue2);
    json::put(json, u"content_name"_s, contentName);
    return json;
}

QString QueryModel::toString() const
{
    // A none value prints as null here although toJson leaves its key out, so the text always
    // shows all six fields.
    const auto valueText = [](const QJsonValue &value) { return json::isNone(value) ? u"null"_s : textOf(value); };
    return u"section_type: "_s + textOf(sectionType) + u", section_name: "_s + textOf(sectionName)
        + u", content_type: "_s + textOf(contentType) + u", content_name: "_s + textOf(contentName)
        + u", content_value: "_s + valueText(contentValue) + u", content_value2: "_s + valueText(contentValue2);
}

json::OrderedObject UserActModel::toJson() const
{
    json::OrderedObject json;
    json.insert(u"client_date"_s, clientDate);
    json.insert(u"div"_s, div);
    json.insert(u"event"_s, event);
    json.insert(u"mem_seq"_s, memSeq);
    json.insert(u"os"_s, os);
    json::put(json, u"url"_s, url);
    // Inserted unconditionally, so a QueryModel with nothing set still yields a query key, holding
    // an empty object.
    json.insert(u"query"_s, query.toJson());
    return json;
}

json::OrderedObject UserActMapModel::toJson() const
{
    json::OrderedObject json;
    json.insert(u"client_date"_s, clientDate);
    json.insert(u"div"_s, div);
    json.insert(u"event"_s, event);
    json.insert(u"mem_seq"_s, memSeq);
    json.insert(u"os"_s, os);
    json::put(json, u"query"_s, query);
    json.insert(u"url"_s, url);
    return json;
}

json::OrderedObject VanetLogModel::toJson() const
{
    json::OrderedObject json;
    json.insert(u"session_seconds"_s, sessionSeconds);
    return json;
}

} // namespace tindral
