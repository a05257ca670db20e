/*
 * Converts a book's bookmarks, highlights and reading positions between JSON, database rows and
 * debugging text, together with the two bundles that carry them. Each type has a constant table of
 * keys, members and flags, and its fromJson and toJson hand that table to shared helpers; the row
 * conversions reuse it and concern the entries flagged stored. Bookmark and Highlight go through
 * the annotations helpers, which also make the pushed copies, while History and the bundles use
 * the plain field helpers. The toString methods list their members by hand, so a new member must
 * be added there as well as to the table.
 */
#include "service/models/viewer/viewer_annotation_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// One entry serves both the JSON key and the column name, so renaming a key here also changes what
// toCompanion writes and fromRow looks for.
constexpr Field<Bookmark> kBookmarkFields[] = {
    {u"location", &Bookmark::location, stored},    {u"chapter", &Bookmark::chapter, stored},
    {u"preview", &Bookmark::preview, stored},      {u"delete_yn", &Bookmark::deleteYn, stored | yn},
    {u"updated_at", &Bookmark::updatedAt, stored}, {u"book_id", &Bookmark::bookId, stored},
    {u"mem_seq", &Bookmark::memSeq, stored},       {u"sync_time", &Bookmark::syncTime, stored},
    {u"is_pushed", &Bookmark::isPushed, stored},
};

// text is the one entry without the stored flag: it is exchanged as JSON but has no column, so a
// highlight that went through toCompanion and fromRow comes back without it.
constexpr Field<Highlight> kHighlightFields[] = {
    {u"cfi", &Highlight::cfi, stored},
    {u"location", &Highlight::location, stored},
    {u"text", &Highlight::text},
    {u"preview", &Highlight::preview, stored},
    {u"memo", &Highlight::memo, stored},
    {u"color", &Highlight::color, stored},
    {u"delete_yn", &Highlight::deleteYn, stored | yn},
    {u"updated_at", &Highlight::updatedAt, stored},
    {u"is_pushed", &Highlight::isPushed, stored},
    {u"book_id", &Highlight::bookId, stored},
    {u"sync_time", &Highlight::syncTime, stored},
    {u"mem_seq", &Highlight::memSeq, stored},
};

// Lists what copyWith can replace. location, chapter and preview are missing from Changes as well,
// so a copy keeps the marked place and its preview.
constexpr annotations::Change<Bookmark> kBookmarkChanges[] = {
    {&Bookmark::Changes::bookId, &Bookmark::bookId},       {&Bookmark::Changes::deleteYn, &Bookmark::deleteYn},
    {&Bookmark::Changes::memSeq, &Bookmark::memSeq},       {&Bookmark::Changes::syncTime, &Bookmark::syncTime},
    {&Bookmark::Changes::updatedAt, &Bookmark::updatedAt},
};

// Unlike a bookmark's changes, these include cfi, so a copy can be given a new position. memo and
// color can't be changed this way.
constexpr annotations::Change<Highlight> kHighlightChanges[] = {
    {&Highlight::Changes::bookId, &Highlight::bookId},     {&Highlight::Changes::cfi, &Highlight::cfi},
    {&Highlight::Changes::deleteYn, &Highlight::deleteYn}, {&Highlight::Changes::memSeq, &Highlight::memSeq},
    {&Highlight::Changes::syncTime, &Highlight::syncTime}, {&Highlight::Changes::updatedAt, &Highlight::updatedAt},
};

// The extra flags adapt single values. With anyText a JSON number 12 as location is read as the
// text "12"; decimalText makes location_percent a number in memory but text when written; yn marks
// delete_yn as "Y"/"N".
constexpr Field<History> kHistoryFields[] = {
    {u"mem_seq", &History::memSeq, stored},
    {u"book_id", &History::bookId, stored},
    {u"location", &History::location, stored | anyText}, // never the text "null" when absent
    {u"updated_at", &History::updatedAt, stored},
    {u"sync_time", &History::syncTime, stored},
    {u"location_percent", &History::locationPercent, stored | decimalText},
    {u"delete_yn", &History::deleteYn, stored | yn},
    {u"last_date_ms", &History::lastDateMs, stored},
    {u"last_date", &History::lastDate, stored},
};

// The position table has its own column order.
constexpr auto kHistoryColumnOrder = columnOrder(kHistoryFields,
                                                 {
                                                     u"location",
                                                     u"updated_at",
                                                     u"book_id",
                                                     u"sync_time",
                                                     u"mem_seq",
                                                     u"location_percent",
                                                     u"delete_yn",
                                                     u"last_date_ms",
                                                     u"last_date",
                                                 });

// The three lists are nested models without the stored flag, so toCompanion leaves them out. A
// bundle from fromRow therefore has no annotations until the caller fills them in.
constexpr Field<ViewerModel> kViewerFields[] = {
    {u"book_id", &ViewerModel::bookId, stored},        {u"bookmark", nested<&ViewerModel::bookmark>()},
    {u"highlight", nested<&ViewerModel::highlight>()}, {u"history", nested<&ViewerModel::history>()},
    {u"sync_time", &ViewerModel::syncTime, stored},
};

// No entry is flagged stored, since this reply has no row conversion. The series has its own list
// and sync time beside those of the book.
constexpr Field<ViewerHistoryModel> kViewerHistoryFields[] = {
    {u"last_sync", &ViewerHistoryModel::lastSync},
    {u"history", nested<&ViewerHistoryModel::history>()},
    {u"is_pdf", &ViewerHistoryModel::isPdf},
    {u"is_series", &ViewerHistoryModel::isSeries},
    {u"series_last_sync", &ViewerHistoryModel::seriesLastSync},
    {u"series_history", nested<&ViewerHistoryModel::seriesHistory>()},
};

} // namespace

// Bookmark

Bookmark Bookmark::fromJson(const QJsonObject &json) { return annotations::fromJson<Bookmark>(json, kBookmarkFields); }

json::OrderedObject Bookmark::toJson() const { return fields::toJson(*this, kBookmarkFields); }

Bookmark Bookmark::copyWith(const Changes &changes) const
{
    // Even with empty Changes the result may differ from the original, because the copy is marked
    // pushed. Use plain assignment where the pushed state must be kept.
    return annotations::pushedCopy(*this, changes, kBookmarkChanges);
}

Companion Bookmark::toCompanion(const RowUpdates &updates) const
{
    return annotations::toCompanion(*this, kBookmarkFields, updates);
}

Bookmark Bookmark::fromRow(const RowValues &row) { return annotations::fromRow<Bookmark>(row, kBookmarkFields); }

QString Bookmark::toString() const
{
    return TextForm(u"Bookmark"_s)
        .add("location", location)
        .add("chapter", chapter)
        .add("preview", preview)
        .add("deleteYn", deleteYn)
        .add("updatedAt", updatedAt)
        .add("bookId", bookId)
        .add("memSeq", memSeq)
        .add("syncTime", syncTime)
        .add("isPushed", isPushed)
        .str();
}

// Absent and empty texts, or absent and 0 times, hash alike although they compare unequal; that
// costs a collision, not a wrong match. A copy with a new bookId, updatedAt or syncTime generally
// hashes differently, so it won't be found under the old entry of a hash container.
std::size_t qHash(const Bookmark &bookmark, std::size_t seed)
{
    // Only the fields the queries match on; equal bookmarks always share them.
    return qHashMulti(seed, bookmark.location.value_or(QString()), bookmark.bookId.value_or(QString()),
                      bookmark.updatedAt.value_or(0), bookmark.syncTime.value_or(0));
}

// Highlight

Highlight Highlight::fromJson(const QJsonObject &json)
{
    return annotations::fromJson<Highlight>(json, kHighlightFields);
}

json::OrderedObject Highlight::toJson() const { return fields::toJson(*this, kHighlightFields); }

Highlight Highlight::copyWith(const Changes &changes) const
{
    // Follows the same rule as Bookmark::copyWith: the listed changes are applied and the copy is
    // marked pushed.
    return annotations::pushedCopy(*this, changes, kHighlightChanges);
}

Companion Highlight::toCompanion(const RowUpdates &updates) const
{
    return annotations::toCompanion(*this, kHighlightFields, updates);
}

Highlight Highlight::fromRow(const RowValues &row) { return annotations::fromRow<Highlight>(row, kHighlightFields); }

QString Highlight::toString() const
{
    return TextForm(u"Highlight"_s)
        .add("cfi", cfi)
        .add("location", location)
        .add("text", text)
        .add("preview", preview)
        .add("memo", memo)
        .add("color", color)
        .add("deleteYn", deleteYn)
        .add("updatedAt", updatedAt)
        .add("isPushed", isPushed)
        .add("bookId", bookId)
        .add("syncTime", syncTime)
        .add("memSeq", memSeq)
        .str();
}

// History

History History::fromJson(const QJsonObject &json)
{
    // Uses the plain field reader, not the annotations helper of bookmarks and highlights, as a
    // position has no pushed flag. The members start out absent.
    History history;
    fields::readJson(history, json, kHistoryFields);
    return history;
}

json::OrderedObject History::toJson() const { return fields::toJson(*this, kHistoryFields); }

// The absent case is tested first, since dereferencing an empty optional is undefined. The
// comparison is exact: "null" lacks a location, while an empty text or "0.0" counts as having one.
bool History::lacksLocation() const { return !location || *location == QLatin1String("null"); }

// Replaces the location whatever it held, so callers that want to keep a usable one test
// lacksLocation first. The other members, locationPercent among them, stay as they were, and the
// original is not touched.
History History::withZeroLocation() const
{
    History copy = *this;
    copy.location = QString::fromLatin1(kZeroLocation);
    return copy;
}

// Takes the values from kHistoryFields but the sequence of columns from kHistoryColumnOrder. Both
// name the same nine keys, so a stored field that is added or renamed must be changed in both.
Companion History::toCompanion() const { return fields::toRow(*this, kHistoryFields, kHistoryColumnOrder); }

History History::fromRow(const RowValues &row)
{
    History history;
    fields::readRow(history, row, kHistoryFields);
    return history;
}

QString History::toString() const
{
    return TextForm(u"History"_s)
        .add("location", location)
        .add("updatedAt", updatedAt)
        .add("bookId", bookId)
        .add("memSeq", memSeq)
        .add("locationPercent", locationPercent)
        .add("syncTime", syncTime)
        .add("deleteYn", deleteYn)
        .add("lastDateMs", lastDateMs)
        .add("lastDate", lastDate)
        .str();
}

// ViewerModel

ViewerModel ViewerModel::fromJson(const QJsonObject &json)
{
    ViewerModel model;
    fields::readJson(model, json, kViewerFields);
    return model;
}

json::OrderedObject ViewerModel::toJson() const { return fields::toJson(*this, kViewerFields); }

// Passes no column order, unlike History::toCompanion.
Companion ViewerModel::toCompanion() const { return fields::toRow(*this, kViewerFields); }

ViewerModel ViewerModel::fromRow(const RowValues &row)
{
    ViewerModel model;
    // Reads with the same table as toCompanion, so book_id and sync_time are the columns it
    // concerns.
    fields::readRow(model, row, kViewerFields);
    return model;
}

// ViewerHistoryModel

ViewerHistoryModel ViewerHistoryModel::fromJson(const QJsonObject &json)
{
    ViewerHistoryModel model;
    fields::readJson(model, json, kViewerHistoryFields);
    return model;
}

json::OrderedObject ViewerHistoryModel::toJson() const { return fields::toJson(*this, kViewerHistoryFields); }

// Includes both position lists in full, so the text grows with the history of the book and its
// series.
QString ViewerHistoryModel::toString() const
{
    return TextForm(u"ViewerHistoryModel"_s)
        .add("lastSync", lastSync)
        .add("history", history)
        .add("isPdf", isPdf)
        .add("isSeries", isSeries)
        .add("seriesLastSync", seriesLastSync)
        .add("seriesHistory", seriesHistory)
        .str();
}

} // namespace tindral
