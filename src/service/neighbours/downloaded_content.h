#pragma once

// What the member session needs of the downloads: removing what a member may no longer keep.
// Implemented by the library subsystem; each call first stops the downloads it concerns and
// waits for them.

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral {

// What deleting one book does to the viewer's rows (reading state, annotations, history).
enum class ViewerRows {
    deleted, // files and every row of the book
    kept, // files and the book's own rows; the viewer's rows stay
};

class DownloadedContent
{
public:
    virtual ~DownloadedContent() = default;
    // Cancels every download, then empties the books folder and the reading tables.
    virtual QCoro::Task<void> deleteAll() = 0;
    // Cancels the running download and empties the queue.
    virtual QCoro::Task<void> clearAll() = 0;
    virtual QCoro::Task<void> deleteBook(QString bookId, ViewerRows viewerRows) = 0;
    virtual QCoro::Task<void> deleteEpisodeFiles(QString episodeUuid) = 0;
};

} // namespace tindral
