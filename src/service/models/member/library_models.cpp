/*
 * Converts the library's header, shelves and reading goal between JSON and structs, and writes the
 * body that adds books. Most types share one key table between fromJson and toJson; nested rows
 * carry the goal, the favourite book and a shelf's books down to their own models. Shelves need
 * one step more: normaliseShelf rewrites an older reply into the current keys before the table is
 * applied. Writing has no such step, so a shelf read from an older reply is written back with the
 * current keys.
 */
#include "service/models/member/library_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// The misspelt key goal_sucess_status must stay as the service spells it, or the value is no
// longer found.
constexpr Field<PagoraGoalModel> kGoalFields[] = {
    {u"goal_seq", &PagoraGoalModel::goalSeq},
    {u"goal_count", &PagoraGoalModel::goalCount},
    {u"goal_state", &PagoraGoalModel::goalState},
    {u"goal_ended_at", &PagoraGoalModel::goalEndedAt},
    {u"pagora_count", &PagoraGoalModel::pagoraCount},
    {u"pagora_goal_day_remain", &PagoraGoalModel::pagoraGoalDayRemain},
    {u"pagora_goal_day_passed", &PagoraGoalModel::pagoraGoalDayPassed},
    {u"goal_sucess_status", &PagoraGoalModel::goalSucessStatus},
};

// Only is_pre_reader takes the yn converter, as it travels as "Y"/"N"; the other two flags,
// is_library_open and is_paid, are read and written without it.
constexpr Field<LibraryInfoModel> kInfoFields[] = {
    {u"library_seq", &LibraryInfoModel::librarySeq},
    {u"member_nickname", &LibraryInfoModel::memberNickname},
    {u"member_thumb_url", &LibraryInfoModel::memberThumbUrl},
    {u"follower_count", &LibraryInfoModel::followerCount},
    {u"following_count", &LibraryInfoModel::followingCount},
    {u"is_library_open", &LibraryInfoModel::isLibraryOpen},
    {u"pagora_goal", nested<&LibraryInfoModel::pagoraGoal>()},
    {u"is_paid", &LibraryInfoModel::isPaid},
    {u"favorite_book", nested<&LibraryInfoModel::favoriteBook>()},
    {u"library_memo", &LibraryInfoModel::libraryMemo},
    {u"is_pre_reader", &LibraryInfoModel::isPreReader, yn},
    {u"library_thumbnail", &LibraryInfoModel::libraryThumbnail},
};

// The table knows only the bookshelf names. An older category key has an effect only after
// normaliseShelf has copied its value to the matching name here, so a renamed key has to be
// changed in both places.
constexpr Field<LibraryBookShelfModel> kShelfFields[] = {
    {u"bookshelf_seq", &LibraryBookShelfModel::bookshelfSeq},
    {u"bookshelf_name", &LibraryBookShelfModel::bookshelfName},
    {u"bookshelf_order", &LibraryBookShelfModel::bookshelfOrder},
    {u"bookshelf_type_code", &LibraryBookShelfModel::bookshelfTypeCode},
    {u"bookshelf_book_count", &LibraryBookShelfModel::bookshelfBookCount},
    {u"is_showed", &LibraryBookShelfModel::isShowed},
    {u"books", nested<&LibraryBookShelfModel::books>()},
};

// Older category replies and lists of bare book ids, brought into the shelf form.
QJsonObject normaliseShelf(QJsonObject json)
{
    // Each pair is the older key followed by the current one. The array is static, so the strings
    // are built once, on the first call.
    static const std::pair<QString, QString> kRenamed[] = {
        {u"category_seq"_s, u"bookshelf_seq"_s},
        {u"category_name"_s, u"bookshelf_name"_s},
        {u"category_order"_s, u"bookshelf_order"_s},
        {u"category_book_count"_s, u"bookshelf_book_count"_s},
    };
    // A current key that already has a value wins. With category_seq 7 alone, bookshelf_seq
    // becomes 7; with bookshelf_seq 9 beside it, the 9 stays. The older key is left in the object,
    // which the is_showed test below relies on.
    for (const auto &[category, shelf] : kRenamed) {
        if (!json::isNone(json.value(category)) && json::isNone(json.value(shelf)))
            json.insert(shelf, json.value(category));
    }
    // A category reply that does not say whether it is shown counts as shown. An explicit false is
    // kept, and a reply without category_seq gets no default, so its isShowed can stay empty.
    if (json::isNone(json.value(u"is_showed"_s)) && !json::isNone(json.value(u"category_seq"_s)))
        json.insert(u"is_showed"_s, true);

    // Every id in the list becomes a book, not only the first one.
    const QJsonValue books = json.value(u"books"_s);
    // Anything other than an array is left untouched for the table reader to deal with.
    if (books.isArray()) {
        // toArray() returns a copy, so the converted elements are gathered in a new array that
        // replaces the old one. A string element becomes the JSON of a BookModel built from that
        // id, and other elements pass through unchanged; ["a1", {...}] thus turns into two objects
        // in the same order, the shape the nested books reader takes.
        QJsonArray converted;
        for (const QJsonValue &element : books.toArray())
            converted.append(element.isString() ? QJsonValue(BookModel(element.toString()).toJson().toObject())
                                                : element);
        json.insert(u"books"_s, converted);
    }
    // The parameter was taken by value, so these insertions do not reach the caller's object.
    return json;
}

} // namespace

PagoraGoalModel PagoraGoalModel::fromJson(const QJsonObject &json)
{
    PagoraGoalModel goal;
    fields::readJson(goal, json, kGoalFields);
    return goal;
}

json::OrderedObject PagoraGoalModel::toJson() const { return fields::toJson(*this, kGoalFields); }

QString PagoraGoalModel::toString() const
{
    return TextForm(u"PagoraGoalModel"_s)
        .add("goalSeq", goalSeq)
        .add("goalCount", goalCount)
        .add("goalState", goalState)
        .add("goalEndedAt", goalEndedAt)
        .add("pagoraCount", pagoraCount)
        .add("pagoraGoalDayRemain", pagoraGoalDayRemain)
        .add("pagoraGoalDayPassed", pagoraGoalDayPassed)
        .add("goalSucessStatus", goalSucessStatus)
        .str();
}

FavoriteBookModel FavoriteBookModel::fromJson(const QJsonObject &json)
{
    // Filled by position: the comment first, then the book, which comes under content_info rather
    // than under a book key.
    return {json::readString(json, u"comment"_s), json::readModel<BookModel>(json, u"content_info"_s)};
}

json::OrderedObject FavoriteBookModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"comment"_s, comment);
    json::putModel(json, u"content_info"_s, contentInfo);
    return json;
}

QString FavoriteBookModel::toString() const
{
    return TextForm(u"FavoriteBookModel"_s).add("comment", comment).add("contentInfo", contentInfo).str();
}

LibraryInfoModel LibraryInfoModel::fromJson(const QJsonObject &json)
{
    LibraryInfoModel info;
    fields::readJson(info, json, kInfoFields);
    return info;
}

json::OrderedObject LibraryInfoModel::toJson() const { return fields::toJson(*this, kInfoFields); }

QString LibraryInfoModel::toString() const
{
    return TextForm(u"LibraryInfoModel"_s)
        .add("librarySeq", librarySeq)
        .add("memberNickname", memberNickname)
        .add("memberThumbUrl", memberThumbUrl)
        .add("followerCount", followerCount)
        .add("followingCount", followingCount)
        .add("isLibraryOpen", isLibraryOpen)
        .add("pagoraGoal", pagoraGoal)
        .add("isPaid", isPaid)
        .add("favoriteBook", favoriteBook)
        .add("libraryMemo", libraryMemo)
        .add("isPreReader", isPreReader)
        .add("libraryThumbnail", libraryThumbnail)
        .str();
}

LibraryBookShelfModel LibraryBookShelfModel::fromJson(const QJsonObject &input)
{
    // This must come before readJson, which would otherwise miss the category keys and meet bare
    // ids where it expects book objects.
    const QJsonObject json = normaliseShelf(input);
    LibraryBookShelfModel shelf;
    fields::readJson(shelf, json, kShelfFields);
    return shelf;
}

json::OrderedObject LibraryBookShelfModel::toJson() const { return fields::toJson(*this, kShelfFields); }

QString LibraryBookShelfModel::toString() const
{
    return TextForm(u"LibraryBookShelfModel"_s)
        .add("bookshelfSeq", bookshelfSeq)
        .add("bookshelfName", bookshelfName)
        .add("bookshelfOrder", bookshelfOrder)
        .add("bookshelfTypeCode", bookshelfTypeCode)
        .add("bookshelfBookCount", bookshelfBookCount)
        .add("isShowed", isShowed)
        .add("books", books)
        .str();
}

json::OrderedObject LibraryBookBody::toJson() const
{
    json::OrderedObject json;
    // An empty list still writes the key, with an empty array as its value.
    json.insert(u"books"_s, QJsonArray::fromStringList(books));
    json::putYn(json, u"certificate"_s, certificate);
    return json;
}

} // namespace tindral
