#include "service/models/viewer/pdf_viewer_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

using namespace Qt::StringLiterals;

namespace tindral {

PdfBookmark PdfBookmark::fromJson(const QJsonObject &json)
{
    PdfBookmark bookmark;
    bookmark.bookmarkSeq = json::readInt(json, u"bookmark_seq"_s);
    bookmark.bookSeq = json::readString(json, u"book_seq"_s);
    bookmark.memSeq = json::readInt(json, u"mem_seq"_s);
    bookmark.librarySeq = json::readInt(json, u"library_seq"_s);
    bookmark.chapterindex = json::readInt(json, u"chapterindex"_s);
    bookmark.positionbook = json::readString(json, u"positionbook"_s);
    bookmark.positionchapter = json::readString(json, u"positionchapter"_s);
    bookmark.description = json::readString(json, u"description"_s);
    bookmark.chaptertitle = json::readString(json, u"chaptertitle"_s);
    bookmark.createddate = json::readString(json, u"createddate"_s);
    bookmark.deviceDate = json::readInt(json, u"device_date"_s);
    bookmark.deleteYn = json::readYn(json, u"delete_yn"_s);
    bookmark.updated = json::readInt(json, u"updated"_s);
    bookmark.isPushed = json::readBool(json, u"is_pushed"_s);
    return bookmark;
}

json::OrderedObject PdfBookmark::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"bookmark_seq"_s, bookmarkSeq);
    json::put(json, u"book_seq"_s, bookSeq);
    json::put(json, u"mem_seq"_s, memSeq);
    json::put(json, u"library_seq"_s, librarySeq);
    json::put(json, u"chapterindex"_s, chapterindex);
    json::put(json, u"positionbook"_s, positionbook);
    json::put(json, u"positionchapter"_s, positionchapter);
    json::put(json, u"description"_s, description);
    json::put(json, u"chaptertitle"_s, chaptertitle);
    json::put(json, u"createddate"_s, createddate);
    json::put(json, u"device_date"_s, deviceDate);
    json::putYn(json, u"delete_yn"_s, deleteYn);
    json::put(json, u"updated"_s, updated);
    json::put(json, u"is_pushed"_s, isPushed);
    return json;
}

PdfBookmark PdfBookmark::copyWith(const Changes &changes) const
{
    PdfBookmark copy = *this;
    if (changes.bookSeq)
        copy.bookSeq = changes.bookSeq;
    if (changes.deleteYn)
        copy.deleteYn = changes.deleteYn;
    if (changes.deviceDate)
        copy.deviceDate = changes.deviceDate;
    if (changes.memSeq)
        copy.memSeq = changes.memSeq;
    if (changes.updated)
        copy.updated = changes.updated;
    copy.isPushed = true;
    return copy;
}

Companion PdfBookmark::toCompanion(const RowUpdates &updates) const
{
    Companion row;
    row.set(u"bookmark_seq"_s, bookmarkSeq);
    row.set(u"book_seq"_s, bookSeq);
    row.set(u"mem_seq"_s, memSeq);
    row.set(u"library_seq"_s, librarySeq);
    row.set(u"chapterindex"_s, chapterindex);
    row.set(u"positionbook"_s, positionbook);
    row.set(u"positionchapter"_s, positionchapter);
    row.set(u"description"_s, description);
    row.set(u"chaptertitle"_s, chaptertitle);
    row.set(u"createddate"_s, createddate);
    row.set(u"device_date"_s, deviceDate);
    row.set(u"delete_yn"_s, updates.deleteYnUpdated ? updates.deleteYnUpdated : deleteYn);
    row.set(u"updated"_s, updates.updatedUpdated ? updates.updatedUpdated : updated);
    row.set(u"is_pushed"_s, updates.isPushedUpdated ? updates.isPushedUpdated : isPushed);
    return row;
}

PdfBookmark PdfBookmark::fromRow(const RowValues &row)
{
    PdfBookmark bookmark;
    bookmark.bookmarkSeq = row.integer(u"bookmark_seq"_s);
    bookmark.bookSeq = row.text(u"book_seq"_s);
    bookmark.memSeq = row.integer(u"mem_seq"_s);
    bookmark.librarySeq = row.integer(u"library_seq"_s);
    bookmark.chapterindex = row.integer(u"chapterindex"_s);
    bookmark.positionbook = row.text(u"positionbook"_s);
    bookmark.positionchapter = row.text(u"positionchapter"_s);
    bookmark.description = row.text(u"description"_s);
    bookmark.chaptertitle = row.text(u"chaptertitle"_s);
    bookmark.createddate = row.text(u"createddate"_s);
    bookmark.deviceDate = row.integer(u"device_date"_s);
    bookmark.deleteYn = row.flag(u"delete_yn"_s);
    bookmark.updated = row.integer(u"updated"_s);
    bookmark.isPushed = row.flag(u"is_pushed"_s);
    return bookmark;
}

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
