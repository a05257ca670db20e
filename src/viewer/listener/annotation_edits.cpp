// The reader page's bookmark and highlight edits. The open item picks the tables: an episode's own,
// the PDF bookmark table for a PDF-type book's bookmarks, otherwise the book's. Rows written here
// are this client's changes and stay unpushed until the sync sends them.

#include "library/files/storage_item.h"
#include "storage/state/database_state_notifier.h"
#include "viewer/listener/page_annotation_rows.h"
#include "viewer/listener/reader_message_body.h"
#include "viewer/listener/viewer_webview_listener_util.h"

using namespace Qt::StringLiterals;

namespace tindral::viewer {
namespace {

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

void ViewerWebviewListenerUtil::insertBookmark(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    switch (targetOf(context)) {
    case Target::episode: db.saveEpisodeBookmark(pageEpisodeBookmark(page, row), false); break;
    case Target::pdfBook: db.savePdfBookmark(pagePdfBookmark(page, row), false); break;
    case Target::book: db.saveBookmark(pageBookmark(page, row), false); break;
    }
}

void ViewerWebviewListenerUtil::removeBookmark(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    switch (targetOf(context)) {
    case Target::episode: db.removeEpisodeBookmark(pageEpisodeBookmark(page, row)); break;
    case Target::pdfBook: db.removePdfBookmark(pagePdfBookmark(page, row)); break;
    case Target::book: db.removeBookmark(pageBookmark(page, row)); break;
    }
}

void ViewerWebviewListenerUtil::insertHighlight(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    if (targetOf(context) == Target::episode)
        db.saveEpisodeHighlight(pageEpisodeHighlight(page, row), false);
    else
        db.saveHighlight(pageHighlight(page, row), false);
}

void ViewerWebviewListenerUtil::updateHighlight(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    if (targetOf(context) == Target::episode)
        db.updateEpisodeHighlight(pageEpisodeHighlight(page, row));
    else
        db.updateHighlight(pageHighlight(page, row));
}

void ViewerWebviewListenerUtil::removeHighlight(const QJsonValue &body)
{
    if (!hasBody(body))
        return;
    const ViewerWindowContext &context = requireContext();
    const QJsonObject page = objectBody(body);
    const PageRowContext row = rowContext(context, memberNumber(), nowSeconds());
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    if (targetOf(context) == Target::episode)
        db.removeEpisodeHighlight(pageEpisodeHighlight(page, row));
    else
        db.removeHighlight(pageHighlight(page, row));
}

void ViewerWebviewListenerUtil::removeAllHighlight(const QJsonValue &)
{
    const ViewerWindowContext &context = requireContext();
    storage::DatabaseStateNotifier &db = m_container.read<storage::DatabaseStateNotifier>();
    if (context.episode) {
        if (context.episode->episodeUuid)
            db.removeAllEpisodeHighlights(*context.episode->episodeUuid);
        return;
    }
    db.removeAllHighlights(context.bookId());
}

} // namespace tindral::viewer
