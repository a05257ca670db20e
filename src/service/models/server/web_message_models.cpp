#include "service/models/server/web_message_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

// "Y" or "y" is true, any other text false; other values are left for the reader to judge.
void textFlagToBool(QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isString())
        json.insert(key, value.toString() == QLatin1String("Y") || value.toString() == QLatin1String("y"));
}

void singleTextToList(QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isString())
        json.insert(key, QJsonArray{value});
}

void putTexts(json::OrderedObject &json, const QString &key, const std::optional<QList<QString>> &texts)
{
    if (!texts)
        return;
    QJsonArray array;
    for (const QString &text : *texts)
        array.append(text);
    json.insert(key, array);
}

} // namespace

MsgBooksModel MsgBooksModel::fromJson(const QJsonObject &input)
{
    QJsonObject json = input;
    textFlagToBool(json, u"is_series"_s);
    textFlagToBool(json, u"is_episode"_s);
    MsgBooksModel book;
    book.bookSeq = json::readString(json, u"book_seq"_s);
    book.episodeUuid = json::readString(json, u"episode_uuid"_s);
    book.isSeries = json::readBool(json, u"is_series"_s);
    book.fileTypeCode = json::readInt(json, u"file_type_code"_s);
    book.fileSize = json::readInt(json, u"file_size"_s);
    book.isEpisode = json::readBool(json, u"is_episode"_s);
    return book;
}

json::OrderedObject MsgBooksModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"episode_uuid"_s, episodeUuid);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"file_size"_s, fileSize);
    json::put(json, u"is_episode"_s, isEpisode);
    return json;
}

QString MsgBooksModel::toString() const
{
    return QString::fromUtf8(toJson().toText());
}

MessageModel MessageModel::fromJson(const QJsonObject &input)
{
    QJsonObject json = input;
    singleTextToList(json, u"book_seq"_s);
    singleTextToList(json, u"episode_uuid"_s);
    textFlagToBool(json, u"is_series"_s);
    textFlagToBool(json, u"is_episode"_s);

    MessageModel message;
    message.id = json::readString(json, u"id"_s);
    message.bookSeq = json::readList(json, u"book_seq"_s, json::stringElement);
    message.episodeUuid = json::readList(json, u"episode_uuid"_s, json::stringElement);
    message.books = json::readModels<MsgBooksModel>(json, u"books"_s);
    message.type = json::readString(json, u"type"_s);
    message.ref = json::readString(json, u"ref"_s);
    message.sort = json::readString(json, u"sort"_s);
    message.page = json::readInt(json, u"page"_s);
    message.size = json::readInt(json, u"size"_s);
    message.location = json::readString(json, u"location"_s);
    message.url = json::readString(json, u"url"_s);
    message.seriesMasterSeq = json::readInt(json, u"series_master_seq"_s);
    message.episodeMasterSeq = json::readString(json, u"episode_master_seq"_s);
    message.contentSeq = json::readString(json, u"content_seq"_s);
    message.isSeries = json::readBool(json, u"is_series"_s);
    message.isEpisode = json::readBool(json, u"is_episode"_s);
    message.librarySeq = json::readString(json, u"library_seq"_s);
    message.body = json::readObject(json, u"body"_s);
    return message;
}

json::OrderedObject MessageModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"id"_s, id);
    putTexts(json, u"book_seq"_s, bookSeq);
    putTexts(json, u"episode_uuid"_s, episodeUuid);
    json::putModels(json, u"books"_s, books);
    json::put(json, u"type"_s, type);
    json::put(json, u"ref"_s, ref);
    json::put(json, u"sort"_s, sort);
    json::put(json, u"page"_s, page);
    json::put(json, u"size"_s, size);
    json::put(json, u"location"_s, location);
    json::put(json, u"url"_s, url);
    json::put(json, u"series_master_seq"_s, seriesMasterSeq);
    json::put(json, u"episode_master_seq"_s, episodeMasterSeq);
    json::put(json, u"content_seq"_s, contentSeq);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"is_episode"_s, isEpisode);
    json::put(json, u"library_seq"_s, librarySeq);
    json::put(json, u"body"_s, body);
    return json;
}

QString MessageModel::toString() const
{
    return TextForm(u"MessageModel"_s)
        .add("id", id)
        .add("bookSeq", bookSeq)
        .add("books", books)
        .add("type", type)
        .add("ref", ref)
        .add("sort", sort)
        .add("page", page)
        .add("size", size)
        .add("location", location)
        .add("url", url)
        .add("seriesMasterSeq", seriesMasterSeq)
        .add("contentSeq", contentSeq)
        .add("isSeries", isSeries)
        .add("librarySeq", librarySeq)
        .add("body", body)
        .str();
}

WebMessageModel WebMessageModel::fromJson(const QJsonObject &json)
{
    return {json::readString(json, u"function"_s), json::readModel<MessageModel>(json, u"parameter"_s)};
}

json::OrderedObject WebMessageModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"function"_s, function);
    json::putModel(json, u"parameter"_s, parameter);
    return json;
}

QString WebMessageModel::toString() const
{
    return u"WebMessageModel{function: "_s + textOf(function) + u", parameter: "_s + textOf(parameter) + u'}';
}

} // namespace tindral
