/*
 * Converts the reader page's start-up settings and the service's series-navigation and transaction
 * replies between structs, JSON and database rows. For the larger models one constant field table
 * drives every direction, so a key is spelled once for reading and writing; the small wrappers do
 * it by hand. ViewerSettingModel goes out as JSON to the page and as a row to storage, and comes
 * back only from a row. Its equality and hash are both built on that same JSON form, so a change
 * to its table also changes what counts as equal.
 */
#include "service/models/viewer/viewer_setting_model.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QHashFunctions>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

constexpr double kMaxViewPercent = 100.0;

// Shared by fromJson and toJson, so renaming a key here changes what is accepted and what is
// produced together.
constexpr Field<NextBookModel> kNextBookFields[] = {
    {u"book_seq", &NextBookModel::bookSeq},   {u"book_id", &NextBookModel::bookId},
    {u"order_num", &NextBookModel::orderNum}, {u"book_name", &NextBookModel::bookName},
    {u"author", &NextBookModel::author},      {u"book_cover_image", &NextBookModel::bookCoverImage},
    {u"type", &NextBookModel::type},          {u"audio_code", &NextBookModel::audioCode},
};

// The two neighbouring volumes are nested models, so their keys come from NextBookModel's own
// table.
constexpr Field<ViewerNext> kViewerNextFields[] = {
    {u"file_type_code", &ViewerNext::fileTypeCode},      {u"is_series_reverse", &ViewerNext::isSeriesReverse},
    {u"series_order", &ViewerNext::seriesOrder},         {u"series_name", &ViewerNext::seriesName},
    {u"main_book_seq", &ViewerNext::mainBookSeq},        {u"main_book_id", &ViewerNext::mainBookId},
    {u"before_book", nested<&ViewerNext::beforeBook>()}, {u"after_book", nested<&ViewerNext::afterBook>()},
};

// Handed to the page as a nested model, stored as its JSON text.
constexpr Custom<ViewerSettingModel> nextSeriesForms()
{
    // Starting from the nested form keeps the JSON side as it is; only the two row functions are
    // replaced below.
    Custom<ViewerSettingModel> forms = nested<&ViewerSettingModel::nextSeries>();
    // An empty column leaves nextSeries unset, while text that is not a JSON object throws
    // RowError out of fromRow.
    forms.readRow = [](ViewerSettingModel &setting, const RowValues &row, const QString &column) {
        if (const std::optional<QString> stored = row.text(column))
            setting.nextSeries = ViewerNextModel::fromStoredText(*stored);
    };
    // The column is set even when nextSeries is absent, with an empty optional instead of text.
    forms.writeRow = [](const ViewerSettingModel &setting, Companion &row, const QString &column) {
        row.set(column, setting.nextSeries ? std::optional<QString>(setting.nextSeries->toStoredText()) : std::nullopt);
    };
    return forms;
}

// Camel-case keys for the reader page; the stored part goes to snake-case columns.
constexpr Field<ViewerSettingModel> kSettingFields[] = {
    {u"bookId", &ViewerSettingModel::bookId, stored, u"book_id"},
    {u"episodeUuid", &ViewerSettingModel::episodeUuid, stored, u"episode_uuid"},
    {u"bookmark", nested<&ViewerSettingModel::bookmark>()},
    {u"pdfBookmarks", nested<&ViewerSettingModel::pdfBookmarks>()},
    {u"highlight", nested<&ViewerSettingModel::highlight>()},
    {u"history", nested<&ViewerSettingModel::history>()},
    {u"episodeBookmark", nested<&ViewerSettingModel::episodeBookmark>()},
    {u"episodeHighlight", nested<&ViewerSettingModel::episodeHighlight>()},
    {u"episodeHistory", nested<&ViewerSettingModel::episodeHistory>()},
    {u"viewSetting", &ViewerSettingModel::viewSetting, stored, u"view_setting"},
    {u"isAudio", &ViewerSettingModel::isAudio, stored, u"is_audio"},
    {u"hideTaskbar", &ViewerSettingModel::hideTaskbar, stored, u"hide_taskbar"},
    {u"bookName", &ViewerSettingModel::bookName, stored, u"book_name"},
    {u"author", &ViewerSettingModel::author, stored},
    {u"viewPercent", &ViewerSettingModel::viewPercent, stored, u"view_percent"},
    {u"bookType", &ViewerSettingModel::bookType, stored, u"book_type"},
    {u"audioCode", &ViewerSettingModel::audioCode, stored, u"audio_code"},
    {u"nextSeries", nextSeriesForms(), stored, u"next_series"},
    {u"nextEpisode", nested<&ViewerSettingModel::nextEpisode>()},
    {u"debug", &ViewerSettingModel::debug, stored},
    {u"localPort", &ViewerSettingModel::localPort, stored, u"local_port"},
    {u"isComic", &ViewerSettingModel::isComic, stored, u"is_comic"},
    {u"pageDirection", &ViewerSettingModel::pageDirection},
};

} // namespace

NextBookModel NextBookModel::fromJson(const QJsonObject &json)
{
    NextBookModel book;
    fields::readJson(book, json, kNextBookFields);
    return book;
}

json::OrderedObject NextBookModel::toJson() const { return fields::toJson(*this, kNextBookFields); }

// Labels are the member names, such as bookSeq where the JSON has book_seq, so fromJson cannot
// read this text back.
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
    fields::readJson(next, json, kViewerNextFields);
    return next;
}

json::OrderedObject ViewerNext::toJson() const { return fields::toJson(*this, kViewerNextFields); }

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

// Keeps the "data" wrapper, because fromStoredText parses the text with the same fromJson that
// reads the service's reply.
QString ViewerNextModel::toStoredText() const { return QString::fromUtf8(toJson().toText()); }

ViewerNextModel ViewerNextModel::fromStoredText(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A failed parse gives a null document, so this one test rejects broken text, empty text and
    // arrays such as "[1]"; "{}" passes.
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

// The reply has two levels: in {"data":{"status":true}} this reads the outer object and
// ViewerTransactionDataModel the inner one.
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

json::OrderedObject ViewerSettingModel::toJson() const { return fields::toJson(*this, kSettingFields); }

// Only table entries marked stored belong to the row; annotations, histories, nextEpisode and
// pageDirection are left to the page's JSON.
Companion ViewerSettingModel::toCompanion(const std::optional<bool> &hideTaskbarUpdated) const
{
    Companion row = fields::toRow(*this, kSettingFields);
    // Must follow toRow, as it works on the hide_taskbar column of the finished row.
    fields::replaceColumn(row, u"hide_taskbar", hideTaskbarUpdated);
    return row;
}

// Members not marked stored, such as bookmark and pageDirection, stay unset, so a setting that had
// bookmarks does not equal its copy read back from a row.
ViewerSettingModel ViewerSettingModel::fromRow(const RowValues &row)
{
    ViewerSettingModel setting;
    fields::readRow(setting, row, kSettingFields);
    return setting;
}

QJsonObject ViewerSettingModel::comparedFields() const
{
    // Annotation lists have no value equality of their own; their JSON forms stand in for it.
    QJsonObject fields = toJson().toObject();
    // Two settings that differ only in these keys compare equal and hash alike. The names are the
    // camel-case JSON keys and must match kSettingFields, since removing an unknown key does
    // nothing.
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
    // Hashes the same reduced object that operator== compares, so equal settings get equal hashes.
    // QJsonObject keeps its keys sorted, which makes the compact text independent of the order of
    // the table.
    return qHash(QJsonDocument(setting.comparedFields()).toJson(QJsonDocument::Compact), seed);
}

// Only the upper end is limited: 120.0 becomes 100.0 before formatting, and 37.5 goes through
// unchanged.
QString viewPercentText(double percent) { return json::formatDecimal(std::min(percent, kMaxViewPercent)); }

} // namespace tindral
