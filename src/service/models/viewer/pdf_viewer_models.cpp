/*
 * Converts bookmarks, saving notes and last-page records of PDF books to and from JSON, and
 * bookmarks also to and from database rows. PdfBookmark's JSON and row conversions share one field
 * table, and its copyWith uses a second table of changes. The three wrapper models name their keys
 * by hand, once in fromJson and once in toJson, so both places must agree for a record to survive
 * a round trip. The constant tables are the only state shared between calls.
 */
#include "service/models/viewer/pdf_viewer_models.h"

#include "service/models/base/field_table.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

namespace {

using namespace fields;

// Ties a key to a member and its flags for fromJson, toJson, toCompanion and fromRow alike. A
// member left out here is missed by all four without a build error, and a renamed key changes the
// JSON and the column together.
constexpr Field<PdfBookmark> kPdfBookmarkFields[] = {
    {u"bookmark_seq", &PdfBookmark::bookmarkSeq, stored},
    {u"book_seq", &PdfBookmark::bookSeq, stored},
    {u"mem_seq", &PdfBookmark::memSeq, stored},
    {u"library_seq", &PdfBookmark::librarySeq, stored},
    {u"chapterindex", &PdfBookmark::chapterindex, stored},
    {u"positionbook", &PdfBookmark::positionbook, stored},
    {u"positionchapter", &PdfBookmark::positionchapter, stored},
    {u"description", &PdfBookmark::description, stored},
    {u"chaptertitle", &PdfBookmark::chaptertitle, stored},
    {u"createddate", &PdfBookmark::createddate, stored},
    {u"device_date", &PdfBookmark::deviceDate, stored},
    {u"delete_yn", &PdfBookmark::deleteYn, stored | yn},
    {u"updated", &PdfBookmark::updated, stored},
    {u"is_pushed", &PdfBookmark::isPushed, stored},
};

// Pairs an optional in Changes with the member it overwrites in copyWith. A new Changes field has
// no effect until it is listed here. isPushed has no entry because the copy is marked pushed
// whatever the caller passes.
constexpr annotations::Change<PdfBookmark> kPdfBookmarkChanges[] = {
    {&PdfBookmark::Changes::bookSeq, &PdfBookmark::bookSeq},
    {&PdfBookmark::Changes::deleteYn, &PdfBookmark::deleteYn},
    {&PdfBookmark::Changes::deviceDate, &PdfBookmark::deviceDate},
    {&PdfBookmark::Changes::memSeq, &PdfBookmark::memSeq},
    {&PdfBookmark::Changes::updated, &PdfBookmark::updated},
};

} // namespace

PdfBookmark PdfBookmark::fromJson(const QJsonObject &json)
{
    return annotations::fromJson<PdfBookmark>(json, kPdfBookmarkFields);
}

json::OrderedObject PdfBookmark::toJson() const { return fields::toJson(*this, kPdfBookmarkFields); }

PdfBookmark PdfBookmark::copyWith(const Changes &changes) const
{
    return annotations::pushedCopy(*this, changes, kPdfBookmarkChanges);
}

Companion PdfBookmark::toCompanion(const RowUpdates &updates) const
{
    return annotations::toCompanion(*this, kPdfBookmarkFields, updates);
}

PdfBookmark PdfBookmark::fromRow(const RowValues &row)
{
    return annotations::fromRow<PdfBookmark>(row, kPdfBookmarkFields);
}

// Written out by hand with member names as labels, apart from the field table, so a new member
// needs its own line here too.
QString PdfBookmark::toString() const
{
    return TextForm(u"PdfBookmark"_s)
        .add("bookmarkSeq", bookmarkSeq)
        .add("bookSeq", bookSeq)
        .add("memSeq", memSeq)
        .add("librarySeq", librarySeq)
        .add("chapterindex", chapterindex)
        .add("positionbook", positionbook)
        .add("positionchapter", positionchapter)
        .add("description", description)
        .add("chaptertitle", chaptertitle)
        .add("createddate", createddate)
        .add("deviceDate", deviceDate)
        .add("deleteYn", deleteYn)
        .add("updated", updated)
        .add("isPushed", isPushed)
        .str();
}

ViewerPdfBookmarkModel ViewerPdfBookmarkModel::fromJson(const QJsonObject &json)
{
    return {json::readModels<PdfBookmark>(json, u"bookmarks"_s)};
}

json::OrderedObject ViewerPdfBookmarkModel::toJson() const
{
    json::OrderedObject json;
    json::putModels(json, u"bookmarks"_s, bookmarks);
    return json;
}

// The list sits under the singular key "bookmark" here, but under "bookmarks" in
// ViewerPdfBookmarkModel; the two bodies are not interchangeable.
ViewerPdfSavingNoteModel ViewerPdfSavingNoteModel::fromJson(const QJsonObject &json)
{
    return {json::readModel<History>(json, u"location"_s), json::readInt(json, u"updated"_s),
            json::readModels<PdfBookmark>(json, u"bookmark"_s)};
}

json::OrderedObject ViewerPdfSavingNoteModel::toJson() const
{
    json::OrderedObject json;
    json::putModel(json, u"location"_s, location);
    json::put(json, u"updated"_s, updated);
    json::putModels(json, u"bookmark"_s, bookmark);
    return json;
}

ViewerPdfLastPageModel ViewerPdfLastPageModel::fromJson(const QJsonObject &json)
{
    // Members are filled by position and all three are texts, so swapping two of these reads would
    // still compile and put values in the wrong member.
    return {json::readString(json, u"book_seq"_s), json::readString(json, u"location"_s),
            json::readString(json, u"last_date_ms"_s)};
}

json::OrderedObject ViewerPdfLastPageModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"location"_s, location);
    json::put(json, u"last_date_ms"_s, lastDateMs);
    return json;
}

} // namespace tindral
