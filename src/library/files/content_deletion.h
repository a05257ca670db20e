#pragma once

// Removing downloaded content the member no longer keeps: one book, one episode, every episode
// of a book, or everything at once.
//
// Each operation first stops the running downloads of what it removes and waits until they have
// ended, so that a transfer finishing afterwards cannot write back what was just removed. Rows go
// before files (files without rows are harmless, rows pointing at missing files are not), except
// in deleteAll, which empties the books folder first and then resets the tables.
//
// Ids name files and folders, so each must be a plain name: any other id deletes nothing and
// fails with InvalidStorageIdError. Database errors pass to the caller; a file that cannot be
// removed is logged and skipped.

#include "service/neighbours/downloaded_content.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace tindral {
class Container;
}

namespace tindral::library {

class ContentDeletion final : public DownloadedContent
{
public:
    explicit ContentDeletion(Container &container);
    ~ContentDeletion() override;
    ContentDeletion(const ContentDeletion &) = delete;
    ContentDeletion &operator=(const ContentDeletion &) = delete;

    // Stops every download, removes the books folder (only a real folder of our own
    // application-support folder) and resets the reading tables; returns once the reset is done.
    // Covers, readers, voices, logs and preferences stay.
    QCoro::Task<void> deleteAll() override;
    // The download queue's clearAll: cancels, waits, empties.
    QCoro::Task<void> clearAll() override;
    // The book's row (and with ViewerRows::deleted its viewer rows), then its files: its folder,
    // or for pdf and comics its PDF and cover. Without a row nothing is removed.
    QCoro::Task<void> deleteBook(QString bookId, ViewerRows viewerRows) override;
    // The episode's row, its folder and image; the book row too when no other episode is left.
    QCoro::Task<void> deleteEpisodeFiles(QString episodeUuid) override;
    // As deleteEpisodeFiles, and the episode's viewer rows.
    QCoro::Task<void> deleteEpisode(QString episodeUuid);
    // Every episode of the book with its rows and files, and the book row.
    QCoro::Task<void> deleteBookEpisodes(QString bookId);

private:
    QCoro::Task<void> removeEpisode(QString episodeUuid, ViewerRows viewerRows);
    // Cancels the running downloads of the id (a book id takes its episodes along; empty: all)
    // and returns once they have ended: false when this object went meanwhile.
    QCoro::Task<bool> stopDownloads(QString id);

    Container &m_container;
    // Expires with the object: a suspended operation checks it before going on.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace tindral::library
