// The reader page's bookmark and highlight edits. The open item picks the tables: an episode's own,
// the PDF bookmark table for a PDF-type book's bookmarks, otherwise the book's. Rows written here
// are this client's changes and stay unpushed until the sync sends them.

#include "library/files/storage_item.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/listener/page_annotation_rows.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/listener/viewer_web_view_listener_util.h"

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

using Db = storage::DatabaseStateNotifier;

enum class Target { episode, pdfBook, book };

Target targetOf(const ViewerWindowContext &context)
{
    if (context.episode)
        return Target::episode;
    return library::isPdfLike(context.book.fileTypeCode) ? Target::pdfBook : Target::book;
}

PageRowContext rowContext(const ViewerWindowContext &context, qint64 memberSeq, qint64 now)
{
    return {.bookId = context.bookId(),
            .episodeUuid = context.episode ? context.episode->episodeUuid.value_or(QString()) : QString(),
            .memberSeq = memberSeq,
            .now = now};
}

} // namespace

// What an edit of the page's bookmark or highlight reads before it writes: the page's object, the
// open item's tables and the row context.
struct ViewerWebviewListenerUtil::AnnotationEdit
{
    Target target;
    QJsonObject page;
    PageRowContext row;
    Db &db;

    // Calls the write of the open item's bookmark table with the page's bookmark as its row.
    template<typename... Extra>
    void applyToBookmark(void (Db::*episode)(const EpisodeBookmarkModel &, Extra...),
                         void (Db::*pdfBook)(const PdfBookmark &, Extra...),
                         void (Db::*book)(const Bookmark &, Extra...), Extra... extra) const
    {
        switch (target) {
        case Target::episode: (db.*episode)(pageEpisodeBookmark(page, row), extra...); break;
        case Target::pdfBook: (db.*pdfBook)(pagePdfBookmark(page, row), extra...); break;
        case Target::book: (db.*book)(pageBookmark(page, row), extra...); break;
        }
    }

    // The same for highlights: a PDF's live in the book's table.
    template<typename... Extra>
    void applyToHighlight(void (Db::*episode)(const EpisodeHighlightModel &, Extra...),
                          void (Db::*book)(const Highlight &, Extra...), Extra... extra) const
    {
        if (target == Target::episode)
            (db.*episode)(pageEpisodeHighlight(page, row), extra...);
        else
            (db.*book)(pageHighlight(page, row), extra...);
    }
};

std::optional<ViewerWebviewListenerUtil::AnnotationEdit>
ViewerWebviewListenerUtil::annotationEdit(const QJsonValue &body) const
{
    if (!hasBody(body))
        return std::nullopt;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    return AnnotationEdit{.target = targetOf(context), .page = page, .row = row, .db = m_container.read<Db>()};
}

void ViewerWebviewListenerUtil::insertBookmark(const QJsonValue &body)
{
    if (const std::optional<AnnotationEdit> edit = annotationEdit(body))
        edit->applyToBookmark(&Db::saveEpisodeBookmark, &Db::savePdfBookmark, &Db::saveBookmark, false);
}

void ViewerWebviewListenerUtil::removeBookmark(const QJsonValue &body)
{
    if (const std::optional<AnnotationEdit> edit = annotationEdit(body))
        edit->applyToBookmark(&Db::removeEpisodeBookmark, &Db::removePdfBookmark, &Db::removeBookmark);
}

void ViewerWebviewListenerUtil::insertHighlight(const QJsonValue &body)
{
    if (const std::optional<AnnotationEdit> edit = annotationEdit(body))
        edit->applyToHighlight(&Db::saveEpisodeHighlight, &Db::saveHighlight, false);
}

void ViewerWebviewListenerUtil::updateHighlight(const QJsonValue &body)
{
    if (const std::optional<AnnotationEdit> edit = annotationEdit(body))
        edit->applyToHighlight(&Db::updateEpisodeHighlight, &Db::updateHighlight);
}

void ViewerWebviewListenerUtil::removeHighlight(const QJsonValue &body)
{
    if (const std::optional<AnnotationEdit> edit = annotationEdit(body))
        edit->applyToHighlight(&Db::removeEpisodeHighlight, &Db::removeHighlight);
}

void ViewerWebviewListenerUtil::removeAllHighlight(const QJsonValue &)
{
    const ViewerWindowContext &context = requireContext();
    Db &db = m_container.read<Db>();
    if (context.episode) {
        if (context.episode->episodeUuid)
            db.removeAllEpisodeHighlights(*context.episode->episodeUuid);
        return;
    }
    db.removeAllHighlights(context.bookId());
}

} // namespace tindral::viewer
