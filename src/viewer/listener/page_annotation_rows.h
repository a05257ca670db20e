#pragma once

// The reader page's bookmark and highlight objects as rows of the annotation tables. Every row made
// here is a change of this client, not yet sent: its pushed flag is false. A member of the wrong
// kind, a missing numeric "updated_at" where the row has that column, or a missing key (the cfi,
// or a PDF bookmark's position) throws RejectedMessage.

#include "service/models/episode/episode_annotation_models.h"
#include "service/models/viewer/pdf_viewer_models.h"
#include "service/models/viewer/viewer_annotation_models.h"

#include <QJsonObject>
#include <QString>

namespace tindral::viewer {

// What a row takes from the open item and the clock rather than from the page.
struct PageRowContext
{
    QString bookId; // the open book's id
    QString episodeUuid; // the open episode's uuid; "" for a book
    qint64 memberSeq = 0; // the stored member number, 0 when there is none
    qint64 now = 0; // whole seconds since the epoch
};

[[nodiscard]] Bookmark pageBookmark(const QJsonObject &body, const PageRowContext &row);
[[nodiscard]] PdfBookmark pagePdfBookmark(const QJsonObject &body, const PageRowContext &row);
[[nodiscard]] EpisodeBookmarkModel pageEpisodeBookmark(const QJsonObject &body, const PageRowContext &row);
[[nodiscard]] Highlight pageHighlight(const QJsonObject &body, const PageRowContext &row);
[[nodiscard]] EpisodeHighlightModel pageEpisodeHighlight(const QJsonObject &body, const PageRowContext &row);

} // namespace tindral::viewer
