#include "service/models/member/library_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tindral {

PagoraGoalModel PagoraGoalModel::fromJson(const QJsonObject &json)
{
    PagoraGoalModel goal;
    goal.goalSeq = json::readInt(json, u"goal_seq"_s);
    goal.goalCount = json::readInt(json, u"goal_count"_s);
    goal.goalState = json::readString(json, u"goal_state"_s);
    goal.goalEndedAt = json::readString(json, u"goal_ended_at"_s);
    goal.pagoraCount = json::readInt(json, u"pagora_count"_s);
    goal.pagoraGoalDayRemain = json::readInt(json, u"pagora_goal_day_remain"_s);
    goal.pagoraGoalDayPassed = json::readInt(json, u"pagora_goal_day_passed"_s);
    goal.goalSucessStatus = json::readString(json, u"goal_sucess_status"_s);
    return goal;
}

json::OrderedObject PagoraGoalModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"goal_seq"_s, goalSeq);
    json::put(json, u"goal_count"_s, goalCount);
    json::put(json, u"goal_state"_s, goalState);
    json::put(json, u"goal_ended_at"_s, goalEndedAt);
    json::put(json, u"pagora_count"_s, pagoraCount);
    json::put(json, u"pagora_goal_day_remain"_s, pagoraGoalDayRemain);
    json::put(json, u"pagora_goal_day_passed"_s, pagoraGoalDayPassed);
    json::put(json, u"goal_sucess_status"_s, goalSucessStatus);
    return json;
}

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
    info.librarySeq = json::readInt(json, u"library_seq"_s);
    info.memberNickname = json::readString(json, u"member_nickname"_s);
    info.memberThumbUrl = json::readString(json, u"member_thumb_url"_s);
    info.followerCount = json::readInt(json, u"follower_count"_s);
    info.followingCount = json::readInt(json, u"following_count"_s);
    info.isLibraryOpen = json::readBool(json, u"is_library_open"_s);
    info.pagoraGoal = json::readModel<PagoraGoalModel>(json, u"pagora_goal"_s);
    info.isPaid = json::readBool(json, u"is_paid"_s);
    info.favoriteBook = json::readModel<FavoriteBookModel>(json, u"favorite_book"_s);
    info.libraryMemo = json::readString(json, u"library_memo"_s).value_or(QString());
    info.isPreReader = json::readYn(json, u"is_pre_reader"_s);
    info.libraryThumbnail = json::readString(json, u"library_thumbnail"_s);
    return info;
}

json::OrderedObject LibraryInfoModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"library_seq"_s, librarySeq);
    json::put(json, u"member_nickname"_s, memberNickname);
    json::put(json, u"member_thumb_url"_s, memberThumbUrl);
    json::put(json, u"follower_count"_s, followerCount);
    json::put(json, u"following_count"_s, followingCount);
    json::put(json, u"is_library_open"_s, isLibraryOpen);
    json::putModel(json, u"pagora_goal"_s, pagoraGoal);
    json::put(json, u"is_paid"_s, isPaid);
    json::putModel(json, u"favorite_book"_s, favoriteBook);
    json.insert(u"library_memo"_s, libraryMemo);
    json::putYn(json, u"is_pre_reader"_s, isPreReader);
    json::put(json, u"library_thumbnail"_s, libraryThumbnail);
    return json;
}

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

namespace {

// Older category replies and lists of bare book ids, brought into the shelf form.
QJsonObject normaliseShelf(QJsonObject json)
{
    static const std::pair<QString, QString> kRenamed[] = {
        {u"category_seq"_s, u"bookshelf_seq"_s},
        {u"category_name"_s, u"bookshelf_name"_s},
        {u"category_order"_s, u"bookshelf_order"_s},
        {u"category_book_count"_s, u"bookshelf_book_count"_s},
    };
    for (const auto &[category, shelf] : kRenamed) {
        if (!json::isNone(json.value(category)) && json::isNone(json.value(shelf)))
            json.insert(shelf, json.value(category));
    }
    if (json::isNone(json.value(u"is_showed"_s)) && !json::isNone(json.value(u"category_seq"_s)))
        json.insert(u"is_showed"_s, true);

    // Every id in the list becomes a book, not only the first one.
    const QJsonValue books = json.value(u"books"_s);
    if (books.isArray()) {
        QJsonArray converted;
        for (const QJsonValue &element : books.toArray())
            converted.append(element.isString() ? QJsonValue(BookModel(element.toString()).toJson().toObject())
                                                : element);
        json.insert(u"books"_s, converted);
    }
    return json;
}

} // namespace

LibraryBookShelfModel LibraryBookShelfModel::fromJson(const QJsonObject &input)
{
    const QJsonObject json = normaliseShelf(input);
    LibraryBookShelfModel shelf;
    shelf.bookshelfSeq = json::readInt(json, u"bookshelf_seq"_s);
    shelf.bookshelfName = json::readString(json, u"bookshelf_name"_s);
    shelf.bookshelfOrder = json::readInt(json, u"bookshelf_order"_s);
    shelf.bookshelfTypeCode = json::readInt(json, u"bookshelf_type_code"_s);
    shelf.bookshelfBookCount = json::readInt(json, u"bookshelf_book_count"_s);
    shelf.isShowed = json::readBool(json, u"is_showed"_s);
    shelf.books = json::readModels<BookModel>(json, u"books"_s);
    return shelf;
}

json::OrderedObject LibraryBookShelfModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"bookshelf_seq"_s, bookshelfSeq);
    json::put(json, u"bookshelf_name"_s, bookshelfName);
    json::put(json, u"bookshelf_order"_s, bookshelfOrder);
    json::put(json, u"bookshelf_type_code"_s, bookshelfTypeCode);
    json::put(json, u"bookshelf_book_count"_s, bookshelfBookCount);
    json::put(json, u"is_showed"_s, isShowed);
    json::putModels(json, u"books"_s, books);
    return json;
}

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
    QJsonArray ids;
    for (const QString &id : books)
        ids.append(id);
    json.insert(u"books"_s, ids);
    json::putYn(json, u"certificate"_s, certificate);
    return json;
}

} // namespace tindral
