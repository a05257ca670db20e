#include "service/models/viewer/viewer_setting_model.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

#include <QHashFunctions>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {
constexpr double kMaxViewPercent = 100.0;
} // namespace

NextBookModel NextBookModel::fromJson(const QJsonObject &json)
{
    NextBookModel book;
    book.bookSeq = json::readString(json, u"book_seq"_s);
    book.bookId = json::readString(json, u"book_id"_s);
    book.orderNum = json::readInt(json, u"order_num"_s);
    book.bookName = json::readString(json, u"book_name"_s);
    book.author = json::readString(json, u"author"_s);
    book.bookCoverImage = json::readString(json, u"book_cover_image"_s);
    book.type = json::readString(json, u"type"_s);
    book.audioCode = json::readString(json, u"audio_code"_s);
    return book;
}

json::OrderedObject NextBookModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"order_num"_s, orderNum);
    json::put(json, u"book_name"_s, bookName);
    json::put(json, u"author"_s, author);
    json::put(json, u"book_cover_image"_s, bookCoverImage);
    json::put(json, u"type"_s, type);
    json::put(json, u"audio_code"_s, audioCode);
    return json;
}

QString NextBookModel::toString() const
{
    return TextForm(u"Book"_s)
        .add("bookSeq", bookSeq)
        .add("bookId", bookId)
        .add("orderNum", orderNum)
        .add("bookName", bookName)
        .add("author", author)
        .add("bookCoverImage", bookCoverImage)
        .add("type", type)
        .add("audioCode", audioCode)
        .str();
}

ViewerNext ViewerNext::fromJson(const QJsonObject &json)
{
    ViewerNext next;
    next.fileTypeCode = json::readFileType(json, u"file_type_code"_s);
    next.isSeriesReverse = json::readBool(json, u"is_series_reverse"_s);
    next.seriesOrder = json::readInt(json, u"series_order"_s);
    next.seriesName = json::readString(json, u"series_name"_s);
    next.mainBookSeq = json::readString(json, u"main_book_seq"_s);
    next.mainBookId = json::readString(json, u"main_book_id"_s);
    next.beforeBook = json::readModel<NextBookModel>(json, u"before_book"_s);
    next.afterBook = json::readModel<NextBookModel>(json, u"after_book"_s);
    return next;
}

json::OrderedObject ViewerNext::toJson() const
{
    json::OrderedObject json;
    json::putFileType(json, u"file_type_code"_s, fileTypeCode);
    json::put(json, u"is_series_reverse"_s, isSeriesReverse);
    json::put(json, u"series_order"_s, seriesOrder);
    json::put(json, u"series_name"_s, seriesName);
    json::put(json, u"main_book_seq"_s, mainBookSeq);
    json::put(json, u"main_book_id"_s, mainBookId);
    json::putModel(json, u"before_book"_s, beforeBook);
    json::putModel(json, u"after_book"_s, afterBook);
    return json;
}

ViewerNextModel ViewerNextModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<ViewerNext>(json, u"data"_s)};
}

json::OrderedObject ViewerNextModel::toJson() const
{
    json::OrderedObject json;
    json::putModel(json, u"data"_s, data);
    return json;
}

QString ViewerNextModel::toStoredText() const
{
    return QString::fromUtf8(toJson().toText());
}

ViewerNextModel ViewerNextModel::fromStoredText(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw RowError(u"stored next-series text is not a JSON object"_s);
    return fromJson(document.object());
}

ViewerTransactionDataModel ViewerTransactionDataModel::fromJson(const QJsonObject &json)
{
    return {json::readBool(json, u"status"_s)};
}

json::OrderedObject ViewerTransactionDataModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"status"_s, status);
    return json;
}

ViewerTransactionModel ViewerTransactionModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<ViewerTransactionDataModel>(json, u"data"_s)};
}

json::OrderedObject ViewerTransactionModel::toJson() const
{
    json::OrderedObject json;
    json::putModel(json, u"data"_s, data);
    return json;
}

json::OrderedObject ViewerSettingModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"bookId"_s, bookId);
    json::put(json, u"episodeUuid"_s, episodeUuid);
    json::putModels(json, u"bookmark"_s, bookmark);
    json::putModels(json, u"pdfBookmarks"_s, pdfBookmarks);
    json::putModels(json, u"highlight"_s, highlight);
    json::putModel(json, u"history"_s, history);
    json::putModels(json, u"episodeBookmark"_s, episodeBookmark);
    json::putModels(json, u"episodeHighlight"_s, episodeHighlight);
    json::putModel(json, u"episodeHistory"_s, episodeHistory);
    json::put(json, u"viewSetting"_s, viewSetting);
    json::put(json, u"isAudio"_s, isAudio);
    json::put(json, u"hideTaskbar"_s, hideTaskbar);
    json::put(json, u"bookName"_s, bookName);
    json::put(json, u"author"_s, author);
    json::put(json, u"viewPercent"_s, viewPercent);
    json::put(json, u"bookType"_s, bookType);
    json::put(json, u"audioCode"_s, audioCode);
    json::putModel(json, u"nextSeries"_s, nextSeries);
    json::putModel(json, u"nextEpisode"_s, nextEpisode);
    json::put(json, u"debug"_s, debug);
    json::put(json, u"localPort"_s, localPort);
    json::put(json, u"isComic"_s, isComic);
    json::put(json, u"pageDirection"_s, pageDirection);
    return json;
}

Companion ViewerSettingModel::toCompanion(const std::optional<bool> &hideTaskbarUpdated) const
{
    Companion row;
    row.set(u"book_id"_s, bookId);
    row.set(u"episode_uuid"_s, episodeUuid);
    row.set(u"view_setting"_s, viewSetting);
    row.set(u"is_audio"_s, isAudio);
    row.set(u"hide_taskbar"_s, hideTaskbarUpdated ? hideTaskbarUpdated : hideTaskbar);
    row.set(u"book_name"_s, bookName);
    row.set(u"author"_s, author);
    row.set(u"view_percent"_s, viewPercent);
    row.set(u"book_type"_s, bookType);
    row.set(u"audio_code"_s, audioCode);
    row.set(u"next_series"_s, nextSeries ? std::optional<QString>(nextSeries->toStoredText()) : std::nullopt);
    row.set(u"debug"_s, debug);
    row.set(u"local_port"_s, localPort);
    row.set(u"is_comic"_s, isComic);
    return row;
}

ViewerSettingModel ViewerSettingModel::fromRow(const RowValues &row)
{
    ViewerSettingModel setting;
    setting.bookId = row.text(u"book_id"_s);
    setting.episodeUuid = row.text(u"episode_uuid"_s);
    setting.viewSetting = row.text(u"view_setting"_s);
    setting.isAudio = row.flag(u"is_audio"_s);
    setting.hideTaskbar = row.flag(u"hide_taskbar"_s);
    setting.bookName = row.text(u"book_name"_s);
    setting.author = row.text(u"author"_s);
    setting.viewPercent = row.text(u"view_percent"_s);
    setting.bookType = row.integer(u"book_type"_s);
    setting.audioCode = row.text(u"audio_code"_s);
    if (const std::optional<QString> stored = row.text(u"next_series"_s))
        setting.nextSeries = ViewerNextModel::fromStoredText(*stored);
    setting.debug = row.flag(u"debug"_s);
    setting.localPort = row.integer(u"local_port"_s);
    setting.isComic = row.flag(u"is_comic"_s);
    return setting;
}

QJsonObject ViewerSettingModel::comparedFields() const
{
    // Annotation lists have no value equality of their own; their JSON forms stand in for it.
    QJsonObject fields = toJson().toObject();
    for (const QString &key : {u"bookId"_s, u"nextEpisode"_s, u"isComic"_s, u"pageDirection"_s})
        fields.remove(key);
    return fields;
}

bool operator==(const ViewerSettingModel &a, const ViewerSettingModel &b)
{
    return a.comparedFields() == b.comparedFields();
}

std::size_t qHash(const ViewerSettingModel &setting, std::size_t seed)
{
    return qHash(QJsonDocument(setting.comparedFields()).toJson(QJsonDocument::Compact), seed);
}

QString viewPercentText(double percent)
{
    return json::formatDecimal(std::min(percent, kMaxViewPercent));
}

} // namespace tindral
