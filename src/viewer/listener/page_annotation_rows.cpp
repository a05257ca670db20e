/*
 * Builds annotation rows from the JSON objects the reader page posts, joining the page's members
 * with the ids and the clock that PageRowContext carries. The builders share a few small readers
 * and the member helpers of reader_message_body. Those throw RejectedMessage at the first member
 * they cannot accept, so a caller gets a filled row or an exception, never half a row. Nothing is
 * stored here and no state is kept between calls.
 */
#include "viewer/listener/page_annotation_rows.h"

#include "viewer/listener/reader_message_body.h"

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

const QString kCfi = u"cfi"_s;
const QString kUpdatedAt = u"updated_at"_s;
const QString kDeleteYn = u"delete_yn"_s;

// The row's key: a row without one could never be found again.
QString cfiOf(const QJsonObject &body)
{
    // Absent and null both give none here; a cfi of another kind, such as the number 12, is
    // already rejected inside textMember.
    const std::optional<QString> cfi = textMember(body, kCfi);
    if (!cfi)
        throw RejectedMessage(u"\"cfi\" is missing"_s);
    return *cfi;
}

// Just the exact text "Y" counts as removed: "y", true, null and an absent member give false, and
// none of them rejects the message.
bool removed(const QJsonObject &body) { return body.value(kDeleteYn) == QJsonValue(u"Y"_s); }

// "page" as the page prints it; "null" when it sent none.
QString chapterOf(const QJsonObject &body) { return valueText(body.value(u"page"_s)); }

} // namespace

Bookmark pageBookmark(const QJsonObject &body, const PageRowContext &row)
{
    Bookmark bookmark;
    bookmark.location = cfiOf(body);
    bookmark.preview = textMember(body, u"preview"_s);
    bookmark.chapter = chapterOf(body);
    bookmark.deleteYn = removed(body);
    // The page's own time, floored: 1500.9 becomes 1500. syncTime comes from the client's clock
    // instead.
    bookmark.updatedAt = flooredMember(body, kUpdatedAt);
    bookmark.bookId = row.bookId;
    bookmark.memSeq = row.memberSeq;
    bookmark.syncTime = row.now;
    bookmark.isPushed = false;
    return bookmark;
}

PdfBookmark pagePdfBookmark(const QJsonObject &body, const PageRowContext &row)
{
    // Tested before valueText sees it, which would turn an absent position into the text "null"
    // and store that as the position.
    const QJsonValue position = body.value(u"positionbook"_s);
    if (position.isUndefined() || position.isNull())
        throw RejectedMessage(u"\"positionbook\" is missing"_s);
    PdfBookmark bookmark;
    // Stays empty when the page sent none, while 7.5 or the text "7" rejects the message.
    bookmark.bookmarkSeq = integerMember(body, u"bookmark_seq"_s);
    bookmark.bookSeq = row.bookId;
    bookmark.memSeq = row.memberSeq;
    bookmark.librarySeq = integerMember(body, u"library_seq"_s);
    bookmark.chapterindex = integerMember(body, u"chapterindex"_s);
    // Pages send the position as a number or as text; it is kept as text either way.
    bookmark.positionbook = valueText(position);
    bookmark.positionchapter = textMember(body, u"positionchapter"_s);
    bookmark.description = textMember(body, u"description"_s);
    bookmark.chaptertitle = textMember(body, u"chaptertitle"_s);
    bookmark.createddate = textMember(body, u"createddate"_s);
    bookmark.deviceDate = integerMember(body, u"device_date"_s);
    bookmark.deleteYn = removed(body);
    // No "updated_at" is read for this row; its time of change is the client's clock.
    bookmark.updated = row.now;
    bookmark.isPushed = false;
    return bookmark;
}

EpisodeBookmarkModel pageEpisodeBookmark(const QJsonObject &body, const PageRowContext &row)
{
    EpisodeBookmarkModel bookmark;
    bookmark.episodeUuid = row.episodeUuid;
    bookmark.location = cfiOf(body);
    bookmark.preview = textMember(body, u"preview"_s);
    bookmark.chapter = chapterOf(body);
    bookmark.syncTime = row.now;
    bookmark.deleteYn = removed(body);
    bookmark.updatedAt = flooredMember(body, kUpdatedAt);
    bookmark.isPushed = false;
    return bookmark;
}

Highlight pageHighlight(const QJsonObject &body, const PageRowContext &row)
{
    Highlight highlight;
    highlight.cfi = cfiOf(body);
    // The same cfi fills both fields; the episode highlight below sets just its location from it.
    highlight.location = highlight.cfi;
    highlight.preview = textMember(body, u"text"_s);
    highlight.memo = textMember(body, u"memo"_s);
    highlight.color = textMember(body, u"color"_s);
    highlight.deleteYn = removed(body);
    highlight.updatedAt = flooredMember(body, kUpdatedAt);
    highlight.isPushed = false;
    highlight.bookId = row.bookId;
    highlight.syncTime = row.now;
    highlight.memSeq = row.memberSeq;
    return highlight;
}

EpisodeHighlightModel pageEpisodeHighlight(const QJsonObject &body, const PageRowContext &row)
{
    EpisodeHighlightModel highlight;
    highlight.episodeUuid = row.episodeUuid;
    highlight.preview = textMember(body, u"text"_s);
    highlight.deleteYn = removed(body);
    highlight.memo = textMember(body, u"memo"_s);
    highlight.syncTime = row.now;
    highlight.color = textMember(body, u"color"_s);
    highlight.location = cfiOf(body);
    highlight.updatedAt = flooredMember(body, kUpdatedAt);
    highlight.isPushed = false;
    return highlight;
}

} // namespace tindral::viewer
