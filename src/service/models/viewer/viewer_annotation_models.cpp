#include "service/models/viewer/viewer_annotation_models.h"

#include "service/models/base/model_json.h"
#include "service/models/base/text_form.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

namespace tindral {

namespace {
template<class T>
void replaceIfGiven(std::optional<T> &field, const std::optional<T> &given)
{
    if (given)
        field = given;
}

template<class T>
std::optional<T> givenOr(const std::optional<T> &given, const std::optional<T> &field)
{
    return given ? given : field;
}
} // namespace

// Bookmark

Bookmark Bookmark::fromJson(const QJsonObject &json)
{
    Bookmark bookmark;
    bookmark.location = json::readString(json, u"location"_s);
    bookmark.chapter = json::readString(json, u"chapter"_s);
    bookmark.preview = json::readString(json, u"preview"_s);
    bookmark.deleteYn = json::readYn(json, u"delete_yn"_s);
    bookmark.updatedAt = json::readInt(json, u"updated_at"_s);
    bookmark.bookId = json::readString(json, u"book_id"_s);
    bookmark.memSeq = json::readInt(json, u"mem_seq"_s);
    bookmark.syncTime = json::readInt(json, u"sync_time"_s);
    bookmark.isPushed = json::readBool(json, u"is_pushed"_s);
    return bookmark;
}

json::OrderedObject Bookmark::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"location"_s, location);
    json::put(json, u"chapter"_s, chapter);
    json::put(json, u"preview"_s, preview);
    json::putYn(json, u"delete_yn"_s, deleteYn);
    json::put(json, u"updated_at"_s, updatedAt);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"mem_seq"_s, memSeq);
    json::put(json, u"sync_time"_s, syncTime);
    json::put(json, u"is_pushed"_s, isPushed);
    return json;
}

Bookmark Bookmark::copyWith(const Changes &changes) const
{
    Bookmark copy = *this;
    replaceIfGiven(copy.bookId, changes.bookId);
    replaceIfGiven(copy.deleteYn, changes.deleteYn);
    replaceIfGiven(copy.memSeq, changes.memSeq);
    replaceIfGiven(copy.syncTime, changes.syncTime);
    replaceIfGiven(copy.updatedAt, changes.updatedAt);
    copy.isPushed = true;
    return copy;
}

Companion Bookmark::toCompanion(const RowUpdates &updates) const
{
    Companion row;
    row.set(u"location"_s, location);
    row.set(u"chapter"_s, chapter);
    row.set(u"preview"_s, preview);
    row.set(u"delete_yn"_s, givenOr(updates.deleteYnUpdated, deleteYn));
    row.set(u"updated_at"_s, givenOr(updates.updatedAtUpdated, updatedAt));
    row.set(u"book_id"_s, bookId);
    row.set(u"mem_seq"_s, memSeq);
    row.set(u"sync_time"_s, givenOr(updates.syncTimeUpdated, syncTime));
    row.set(u"is_pushed"_s, givenOr(updates.isPushedUpdated, isPushed));
    return row;
}

Bookmark Bookmark::fromRow(const RowValues &row)
{
    Bookmark bookmark;
    bookmark.location = row.text(u"location"_s);
    bookmark.chapter = row.text(u"chapter"_s);
    bookmark.preview = row.text(u"preview"_s);
    bookmark.deleteYn = row.flag(u"delete_yn"_s);
    bookmark.updatedAt = row.integer(u"updated_at"_s);
    bookmark.bookId = row.text(u"book_id"_s);
    bookmark.memSeq = row.integer(u"mem_seq"_s);
    bookmark.syncTime = row.integer(u"sync_time"_s);
    bookmark.isPushed = row.flag(u"is_pushed"_s);
    return bookmark;
}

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

std::size_t qHash(const Bookmark &bookmark, std::size_t seed)
{
    // Only the fields the queries match on; equal bookmarks always share them.
    return qHashMulti(seed, bookmark.location.value_or(QString()), bookmark.bookId.value_or(QString()),
                      bookmark.updatedAt.value_or(0), bookmark.syncTime.value_or(0));
}

// Highlight

Highlight Highlight::fromJson(const QJsonObject &json)
{
    Highlight highlight;
    highlight.cfi = json::readString(json, u"cfi"_s);
    highlight.location = json::readString(json, u"location"_s);
    highlight.text = json::readString(json, u"text"_s);
    highlight.preview = json::readString(json, u"preview"_s);
    highlight.memo = json::readString(json, u"memo"_s);
    highlight.color = json::readString(json, u"color"_s);
    highlight.deleteYn = json::readYn(json, u"delete_yn"_s);
    highlight.updatedAt = json::readInt(json, u"updated_at"_s);
    highlight.isPushed = json::readBool(json, u"is_pushed"_s);
    highlight.bookId = json::readString(json, u"book_id"_s);
    highlight.syncTime = json::readInt(json, u"sync_time"_s);
    highlight.memSeq = json::readInt(json, u"mem_seq"_s);
    return highlight;
}

json::OrderedObject Highlight::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"cfi"_s, cfi);
    json::put(json, u"location"_s, location);
    json::put(json, u"text"_s, text);
    json::put(json, u"preview"_s, preview);
    json::put(json, u"memo"_s, memo);
    json::put(json, u"color"_s, color);
    json::putYn(json, u"delete_yn"_s, deleteYn);
    json::put(json, u"updated_at"_s, updatedAt);
    json::put(json, u"is_pushed"_s, isPushed);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"sync_time"_s, syncTime);
    json::put(json, u"mem_seq"_s, memSeq);
    return json;
}

Highlight Highlight::copyWith(const Changes &changes) const
{
    Highlight copy = *this;
    replaceIfGiven(copy.bookId, changes.bookId);
    replaceIfGiven(copy.cfi, changes.cfi);
    replaceIfGiven(copy.deleteYn, changes.deleteYn);
    replaceIfGiven(copy.memSeq, changes.memSeq);
    replaceIfGiven(copy.syncTime, changes.syncTime);
    replaceIfGiven(copy.updatedAt, changes.updatedAt);
    copy.isPushed = true;
    return copy;
}

Companion Highlight::toCompanion(const RowUpdates &updates) const
{
    Companion row;
    row.set(u"cfi"_s, cfi);
    row.set(u"location"_s, location);
    row.set(u"preview"_s, preview);
    row.set(u"memo"_s, givenOr(updates.memoUpdated, memo));
    row.set(u"color"_s, givenOr(updates.colorUpdated, color));
    row.set(u"delete_yn"_s, givenOr(updates.deleteYnUpdated, deleteYn));
    row.set(u"updated_at"_s, givenOr(updates.updatedAtUpdated, updatedAt));
    row.set(u"is_pushed"_s, givenOr(updates.isPushedUpdated, isPushed));
    row.set(u"book_id"_s, bookId);
    row.set(u"sync_time"_s, givenOr(updates.syncTimeUpdated, syncTime));
    row.set(u"mem_seq"_s, memSeq);
    return row;
}

Highlight Highlight::fromRow(const RowValues &row)
{
    Highlight highlight;
    highlight.cfi = row.text(u"cfi"_s);
    highlight.location = row.text(u"location"_s);
    highlight.preview = row.text(u"preview"_s);
    highlight.memo = row.text(u"memo"_s);
    highlight.color = row.text(u"color"_s);
    highlight.deleteYn = row.flag(u"delete_yn"_s);
    highlight.updatedAt = row.integer(u"updated_at"_s);
    highlight.isPushed = row.flag(u"is_pushed"_s);
    highlight.bookId = row.text(u"book_id"_s);
    highlight.syncTime = row.integer(u"sync_time"_s);
    highlight.memSeq = row.integer(u"mem_seq"_s);
    return highlight;
}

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
    History history;
    history.memSeq = json::readInt(json, u"mem_seq"_s);
    history.bookId = json::readString(json, u"book_id"_s);
    // A missing location stays missing; it must not turn into the text "null".
    history.location = json::readAnyAsString(json, u"location"_s);
    history.updatedAt = json::readInt(json, u"updated_at"_s);
    history.syncTime = json::readInt(json, u"sync_time"_s);
    history.locationPercent = json::readLenientDouble(json, u"location_percent"_s);
    history.deleteYn = json::readYn(json, u"delete_yn"_s);
    history.lastDateMs = json::readInt(json, u"last_date_ms"_s);
    history.lastDate = json::readString(json, u"last_date"_s);
    return history;
}

json::OrderedObject History::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"mem_seq"_s, memSeq);
    json::put(json, u"book_id"_s, bookId);
    json::put(json, u"location"_s, location);
    json::put(json, u"updated_at"_s, updatedAt);
    json::put(json, u"sync_time"_s, syncTime);
    json::putValue(json, u"location_percent"_s, json::DoubleConverter::toJson(locationPercent));
    json::putYn(json, u"delete_yn"_s, deleteYn);
    json::put(json, u"last_date_ms"_s, lastDateMs);
    json::put(json, u"last_date"_s, lastDate);
    return json;
}

bool History::lacksLocation() const
{
    return !location || *location == QLatin1String("null");
}

History History::withZeroLocation() const
{
    History copy = *this;
    copy.location = QString::fromLatin1(kZeroLocation);
    return copy;
}

Companion History::toCompanion() const
{
    Companion row;
    row.set(u"location"_s, location);
    row.set(u"updated_at"_s, updatedAt);
    row.set(u"book_id"_s, bookId);
    row.set(u"sync_time"_s, syncTime);
    row.set(u"mem_seq"_s, memSeq);
    row.set(u"location_percent"_s, locationPercent);
    row.set(u"delete_yn"_s, deleteYn);
    row.set(u"last_date_ms"_s, lastDateMs);
    row.set(u"last_date"_s, lastDate);
    return row;
}

History History::fromRow(const RowValues &row)
{
    History history;
    history.location = row.text(u"location"_s);
    history.updatedAt = row.integer(u"updated_at"_s);
    history.bookId = row.text(u"book_id"_s);
    history.syncTime = row.integer(u"sync_time"_s);
    history.memSeq = row.integer(u"mem_seq"_s);
    history.locationPercent = row.real(u"location_percent"_s);
    history.deleteYn = row.flag(u"delete_yn"_s);
    history.lastDateMs = row.integer(u"last_date_ms"_s);
    history.lastDate = row.text(u"last_date"_s);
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
    model.bookId = json::readString(json, u"book_id"_s);
    model.bookmark = json::readModels<Bookmark>(json, u"bookmark"_s);
    model.highlight = json::readModels<Highlight>(json, u"highlight"_s);
    model.history = json::readModels<History>(json, u"history"_s);
    model.syncTime = json::readInt(json, u"sync_time"_s);
    return model;
}

json::OrderedObject ViewerModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"book_id"_s, bookId);
    json::putModels(json, u"bookmark"_s, bookmark);
    json::putModels(json, u"highlight"_s, highlight);
    json::putModels(json, u"history"_s, history);
    json::put(json, u"sync_time"_s, syncTime);
    return json;
}

Companion ViewerModel::toCompanion() const
{
    Companion row;
    row.set(u"book_id"_s, bookId);
    row.set(u"sync_time"_s, syncTime);
    return row;
}

ViewerModel ViewerModel::fromRow(const RowValues &row)
{
    ViewerModel model;
    model.bookId = row.text(u"book_id"_s);
    model.syncTime = row.integer(u"sync_time"_s);
    return model;
}

// ViewerHistoryModel

ViewerHistoryModel ViewerHistoryModel::fromJson(const QJsonObject &json)
{
    ViewerHistoryModel model;
    model.lastSync = json::readInt(json, u"last_sync"_s);
    model.history = json::readModels<History>(json, u"history"_s);
    model.isPdf = json::readBool(json, u"is_pdf"_s);
    model.isSeries = json::readBool(json, u"is_series"_s);
    model.seriesLastSync = json::readInt(json, u"series_last_sync"_s);
    model.seriesHistory = json::readModels<History>(json, u"series_history"_s);
    return model;
}

json::OrderedObject ViewerHistoryModel::toJson() const
{
    json::OrderedObject json;
    json::put(json, u"last_sync"_s, lastSync);
    json::putModels(json, u"history"_s, history);
    json::put(json, u"is_pdf"_s, isPdf);
    json::put(json, u"is_series"_s, isSeries);
    json::put(json, u"series_last_sync"_s, seriesLastSync);
    json::putModels(json, u"series_history"_s, seriesHistory);
    return json;
}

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
