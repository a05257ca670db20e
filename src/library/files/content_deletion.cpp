#include "library/files/content_deletion.h"

#include "library/download/book_download_state_notifier.h"
#include "library/files/book_storage.h"
#include "library/files/database_book_rows.h"
#include "library/files/library_workers.h"
#include "library/files/storage_item.h"
#include "platform/app_paths.h"
#include "service/container/container.h"
#include "service/log/pagora_log.h"
#include "service/models/episode/episode_model.h"
#include "storage/state/database_state_notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tindral::library {
namespace {

constexpr auto kEpubFolder = "epub";
constexpr auto kImageFolder = "image";

QString join(const QString &base, const QString &name) { return QDir::cleanPath(base + u'/' + name); }

bool existsOrDangles(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void requirePlainName(const QString &id, const QString &operation)
{
    if (isPlainName(id))
        return;
    PagoraLog::info(operation + u" refused an unusable id \""_s + id + u'"');
    throw InvalidStorageIdError(id);
}

// Where an episode's package lies: story types under books/image, every other type (a missing
// one included) under books/epub.
QString episodeFolder(std::optional<FileTypeCode> bookType, const QString &episodeUuid)
{
    const bool story = bookType == FileTypeCode::storyComic || bookType == FileTypeCode::storyWebtoon;
    return join(join(BookStorage::getBooksPath(), QLatin1String(story ? kImageFolder : kEpubFolder)), episodeUuid);
}

// Touches no holder: runs on after the rows are gone, whatever happens to the caller.
QCoro::Task<void> removeEpisodeFiles(QString episodeUuid, std::optional<FileTypeCode> bookType,
                                     std::optional<QString> imageUrl)
{
    // Downloads refuse such ids, so nothing can be stored under one.
    if (!isPlainName(episodeUuid)) {
        PagoraLog::info(u"deleteEpisode kept the files of an unusable id \""_s + episodeUuid + u'"');
        co_return;
    }
    const QString folder = episodeFolder(bookType, episodeUuid);
    if (existsOrDangles(folder)) {
        QCoro::Task<void> removing = removeFileOnWorker(folder);
        co_await std::move(removing);
    }
    QCoro::Task<void> removingCover = BookStorage::deleteCoverImage(episodeUuid, std::move(imageUrl));
    co_await std::move(removingCover);
}

// Safe to empty recursively: a real folder (not a link) directly inside the application-support
// folder, both owned by us, and that folder neither the file-system root nor the home folder,
// where a misconfigured location would otherwise point the removal at the member's own files.
bool isOwnBooksFolder(const QString &supportDir, const QString &books)
{
    if (supportDir.isEmpty() || !QDir::isAbsolutePath(supportDir))
        return false;
    const uint self = uint(::geteuid());
    const QFileInfo support(supportDir);
    const QString canonicalSupport = support.canonicalFilePath();
    if (!support.isDir() || canonicalSupport.isEmpty() || support.ownerId() != self)
        return false;
    if (canonicalSupport == QDir::rootPath() || canonicalSupport == QFileInfo(QDir::homePath()).canonicalFilePath())
        return false;
    const QFileInfo folder(books);
    if (folder.isSymLink() || !folder.isDir() || folder.ownerId() != self)
        return false;
    return QFileInfo(folder.canonicalFilePath()).path() == canonicalSupport;
}

// The rows a member's deletion of a book removes: the book row, then the viewer rows of the id
// the deletion was asked for.
class BookAndViewerRows final : public BookRowStore
{
public:
    BookAndViewerRows(storage::DatabaseStateNotifier &database, QString requestedId)
        : m_rows(database)
        , m_database(database)
        , m_requestedId(std::move(requestedId))
    {
    }
    [[nodiscard]] std::optional<StoredBookRow> getBook(const QString &bookId) override
    {
        return m_rows.getBook(bookId);
    }
    void deleteBook(const QString &bookId) override
    {
        m_rows.deleteBook(bookId);
        m_database.deleteViewer(m_requestedId);
    }

private:
    DatabaseBookRows m_rows;
    storage::DatabaseStateNotifier &m_database;
    QString m_requestedId;
};

} // namespace

ContentDeletion::ContentDeletion(Container &container)
    : m_container(container)
{
}

ContentDeletion::~ContentDeletion() = default;

QCoro::Task<bool> ContentDeletion::stopDownloads(QString id)
{
    // Without the queue nothing can be downloading.
    BookDownloadStateNotifier *queue = m_container.find<BookDownloadStateNotifier>();
    if (!queue)
        co_return true;
    const std::weak_ptr<const bool> alive = m_alive;
    // The runs outlive the queue, and their end is announced through the event loop: it can
    // arrive after the container (the queue with it) is gone, and then nothing of it may be read.
    const QPointer<BookDownloadStateNotifier> queueAlive(queue);
    QCoro::Task<void> stopping = queue->stopDownloads(std::move(id));
    co_await std::move(stopping);
    co_return !alive.expired() && queueAlive;
}

QCoro::Task<void> ContentDeletion::clearAll()
{
    BookDownloadStateNotifier *queue = m_container.find<BookDownloadStateNotifier>();
    if (!queue)
        co_return;
    QCoro::Task<void> clearing = queue->clearAll();
    co_await std::move(clearing);
}

QCoro::Task<void> ContentDeletion::deleteAll()
{
    const std::weak_ptr<const bool> alive = m_alive;
    QCoro::Task<bool> stopping = stopDownloads(QString());
    if (!co_await std::move(stopping))
        co_return;

    const QString books = BookStorage::getBooksPath();
    if (existsOrDangles(books)) {
        if (isOwnBooksFolder(platform::appSupportDir(), books)) {
            QCoro::Task<void> removing = removeFileOnWorker(books);
            co_await std::move(removing);
            if (alive.expired())
                co_return;
        } else {
            PagoraLog::info(u"deleteAll kept "_s + books + u": not a folder of our own application-support folder"_s);
        }
    }
    m_container.read<storage::DatabaseStateNotifier>().resetTables();
}

QCoro::Task<void> ContentDeletion::deleteBook(QString bookId, ViewerRows viewerRows)
{
    requirePlainName(bookId, u"deleteBook"_s);
    // A book id also stops the book's episodes: storing one would bring the book row back.
    QCoro::Task<bool> stopping = stopDownloads(bookId);
    if (!co_await std::move(stopping))
        co_return;

    storage::DatabaseStateNotifier &database = m_container.read<storage::DatabaseStateNotifier>();
    // The rows are read and deleted before the first suspension of the storage's deleteBook;
    // afterwards only files are touched.
    if (viewerRows == ViewerRows::kept) {
        DatabaseBookRows rows(database);
        QCoro::Task<void> deleting = BookStorage::deleteBook(bookId, rows);
        co_await std::move(deleting);
    } else {
        BookAndViewerRows rows(database, bookId);
        QCoro::Task<void> deleting = BookStorage::deleteBook(bookId, rows);
        co_await std::move(deleting);
    }
}

QCoro::Task<void> ContentDeletion::deleteEpisodeFiles(QString episodeUuid)
{
    QCoro::Task<void> removing = removeEpisode(std::move(episodeUuid), ViewerRows::kept);
    co_await std::move(removing);
}

QCoro::Task<void> ContentDeletion::deleteEpisode(QString episodeUuid)
{
    QCoro::Task<void> removing = removeEpisode(std::move(episodeUuid), ViewerRows::deleted);
    co_await std::move(removing);
}

QCoro::Task<void> ContentDeletion::removeEpisode(QString episodeUuid, ViewerRows viewerRows)
{
    requirePlainName(episodeUuid, viewerRows == ViewerRows::kept ? u"deleteEpisodeFiles"_s : u"deleteEpisode"_s);
    QCoro::Task<bool> stopping = stopDownloads(episodeUuid);
    if (!co_await std::move(stopping))
        co_return;

    storage::DatabaseStateNotifier &database = m_container.read<storage::DatabaseStateNotifier>();
    const std::optional<EpisodeModel> episode = database.getEpisode(episodeUuid);
    if (!episode || !episode->book || !episode->book->bookId)
        co_return;
    const QString bookId = *episode->book->bookId;
    const std::optional<QList<EpisodeModel>> episodes = database.getEpisodes(bookId);
    if (!episodes || episodes->isEmpty()) {
        database.deleteBook(bookId);
        co_return;
    }
    const bool listed = std::any_of(episodes->cbegin(), episodes->cend(),
                                    [&](const EpisodeModel &stored) { return stored.episodeUuid == episodeUuid; });
    if (!listed)
        co_return;

    database.deleteEpisode(episodeUuid);
    if (viewerRows == ViewerRows::deleted)
        database.deleteViewer(episodeUuid);
    // The last episode takes the book row with it; rows still go before files.
    if (episodes->size() == 1)
        database.deleteBook(bookId);
    QCoro::Task<void> removing = removeEpisodeFiles(episodeUuid, episode->book->fileTypeCode, episode->imageUrl);
    co_await std::move(removing);
}

QCoro::Task<void> ContentDeletion::deleteBookEpisodes(QString bookId)
{
    requirePlainName(bookId, u"deleteBookEpisodes"_s);
    QCoro::Task<bool> stopping = stopDownloads(bookId);
    if (!co_await std::move(stopping))
        co_return;

    storage::DatabaseStateNotifier &database = m_container.read<storage::DatabaseStateNotifier>();
    const std::optional<BookModel> book = database.getBook(bookId);
    if (!book)
        co_return;
    const QString storedId = book->bookId.value_or(QString());
    const std::optional<QList<EpisodeModel>> episodes = database.getEpisodes(bookId);
    if (!episodes || episodes->isEmpty()) {
        database.deleteBook(storedId);
        co_return;
    }

    // Every row first, then the files: a failure half way leaves files without rows, never rows
    // pointing at removed files.
    for (const EpisodeModel &episode : *episodes) {
        if (!episode.episodeUuid)
            continue;
        database.deleteEpisode(*episode.episodeUuid);
        database.deleteViewer(*episode.episodeUuid);
        database.deleteBook(storedId);
    }
    // A book whose only episode has no uuid goes as well; with more such episodes it stays.
    if (episodes->size() == 1)
        database.deleteBook(storedId);
    for (const EpisodeModel &episode : *episodes) {
        if (!episode.episodeUuid)
            continue;
        QCoro::Task<void> removing = removeEpisodeFiles(*episode.episodeUuid, book->fileTypeCode, episode.imageUrl);
        co_await std::move(removing);
    }
}

} // namespace tindral::library
