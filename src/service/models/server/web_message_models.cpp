/*
 * Reads the messages of web pages into typed models and writes them back as JSON or text. A
 * WebMessageModel reads its parameter as a MessageModel. The fromJson of MessageModel and
 * MsgBooksModel first normalises loosely typed values in a copy of the input, then lets a field
 * table fill the model; the order matters, since the fields are typed as bools and lists. The same
 * tables drive toJson, so each key is spelled once for both directions, while the normalising
 * touches reading alone.
 */
#include "service/models/server/web_message_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// Pairs each JSON key with the member it fills. A field missing from this table is neither read
// nor written, and the flags here also need textFlagToBool in fromJson to accept texts.
constexpr Field<MsgBooksModel> kBookFields[] = {
    {u"book_seq", &MsgBooksModel::bookSeq},   {u"episode_uuid", &MsgBooksModel::episodeUuid},
    {u"is_series", &MsgBooksModel::isSeries}, {u"file_type_code", &MsgBooksModel::fileTypeCode},
    {u"file_size", &MsgBooksModel::fileSize}, {u"is_episode", &MsgBooksModel::isEpisode},
};

constexpr Field<MessageModel> kMessageFields[] = {
    {u"id", &MessageModel::id},
    {u"book_seq", &MessageModel::bookSeq},
    {u"episode_uuid", &MessageModel::episodeUuid},
    {u"books", nested<&MessageModel::books>()},
    {u"type", &MessageModel::type},
    {u"ref", &MessageModel::ref},
    {u"sort", &MessageModel::sort},
    {u"page", &MessageModel::page},
    {u"size", &MessageModel::size},
    {u"location", &MessageModel::location},
    {u"url", &MessageModel::url},
    {u"series_master_seq", &MessageModel::seriesMasterSeq},
    {u"episode_master_seq", &MessageModel::episodeMasterSeq},
    {u"content_seq", &MessageModel::contentSeq},
    {u"is_series", &MessageModel::isSeries},
    {u"is_episode", &MessageModel::isEpisode},
    {u"library_seq", &MessageModel::librarySeq},
    {u"body", &MessageModel::body},
};

// "Y" or "y" is true, any other text false; other values are left for the reader to judge.
void textFlagToBool(QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // A missing key gives an undefined value, which is not a string, so no flag is invented for it
    // and the field can stay unset.
    if (value.isString())
        json.insert(key, value.toString() == QLatin1String("Y") || value.toString() == QLatin1String("y"));
}

// Wraps a lone text in a one-element list, so "77" becomes ["77"]. Lists, numbers and absent keys
// stay as they are; an empty text is wrapped too and gives a list of one empty text.
void singleTextToList(QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isString())
        json.insert(key, QJsonArray{value});
}

} // namespace

MsgBooksModel MsgBooksModel::fromJson(const QJsonObject &input)
{
    // The helpers rewrite values in place, so they work on a copy and the caller's object keeps
    // its texts.
    QJsonObject json = input;
    textFlagToBool(json, u"is_series"_s);
    textFlagToBool(json, u"is_episode"_s);
    MsgBooksModel book;
    fields::readJson(book, json, kBookFields);
    return book;
}

json::OrderedObject MsgBooksModel::toJson() const { return fields::toJson(*this, kBookFields); }

QString MsgBooksModel::toString() const { return QString::fromUtf8(toJson().toText()); }

MessageModel MessageModel::fromJson(const QJsonObject &input)
{
    QJsonObject json = input;
    singleTextToList(json, u"book_seq"_s);
    singleTextToList(json, u"episode_uuid"_s);
    textFlagToBool(json, u"is_series"_s);
    textFlagToBool(json, u"is_episode"_s);

    MessageModel message;
    fields::readJson(message, json, kMessageFields);
    return message;
}

json::OrderedObject MessageModel::toJson() const { return fields::toJson(*this, kMessageFields); }

QString MessageModel::toString() const
{
    // Uses the C++ member names and a hand-kept list separate from kMessageFields, so a field
    // added to the table does not show up here by itself.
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
