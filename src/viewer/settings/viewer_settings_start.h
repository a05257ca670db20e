#pragma once

// The viewer's settings at start: `getViewer` builds the window's settings record (synced with
// the service while connected, from the database otherwise), and the close's push of the item's
// annotations and position.

#include "service/container/container.h"
#include "service/models/viewer/viewer_log_models.h"
#include "service/models/viewer/viewer_setting_model.h"
#include "viewer/window/viewer_window_context.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace tindral::viewer {

// Builds the record, stores it in the context's `viewerSetting` and returns it. Online, a failed
// push or pull is logged and the record is built from the database instead, so the window still
// opens with the local annotations; the marker and the rows not yet pushed stay for next time.
// Offline build failures propagate.
QCoro::Task<ViewerSettingModel> getViewer(Container &container, std::shared_ptr<ViewerWindowContext> context);

// The "open" logs of an item: the PC log (books only, awaited) and the viewer log (not awaited).
// `episode` null for a book. `now` gives the local time for "read_at".
QCoro::Task<void> logViewer(Container &container, BookModel book, std::optional<EpisodeModel> episode,
                            QString librarySeq, QString memberSeq, ViewerSettingModel record,
                            std::function<QDateTime()> now = {});

// The close's push for the context's item (EPUB, PDF or episode family).
QCoro::Task<ViewerPCLogModel> pushItemAnnotations(Container &container, ViewerWindowContext &context);
// The push of a book's own annotations and position (PDF or EPUB family), also while one of its
// episodes is open: the reading-book logs carry the book's values.
QCoro::Task<ViewerPCLogModel> pushBookAnnotations(Container &container, BookModel book);

// The "open" PC log record (`view_percent` from the record's "viewPercent", truncated).
[[nodiscard]] ViewerPCLogModel openLogRecord(const QString &librarySeq, const QString &memberSeq,
                                             const ViewerSettingModel &record, const QDateTime &now);

} // namespace tindral::viewer
