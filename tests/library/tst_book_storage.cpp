/*
 * Exercises the on-disk side of the book library: where a book's files go, what gets emptied,
 * renamed or deleted, and which ids are refused. The tests that touch files work in a temporary
 * app folder, plant entries there, call the static BookStorage functions and compare sorted folder
 * listings before and after. The database is replaced by an in-memory row store that records
 * deletions and can be told to throw. Asynchronous calls are mostly run to completion by a waiting
 * helper; the large-book test instead blocks the worker pool and turns the event loop itself, so
 * that it can look at the state halfway through.
 */
#include "library/files/book_storage.h"
#include "library/files/library_workers.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace tindral;
using namespace tindral::library;

namespace {

using Type = std::optional<FileTypeCode>;

// Every entry below the folder, relative, folders marked with a trailing "/"; the log folder
// that refusals write to is left out.
QStringList treeOf(const QString &folder)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The test is on the start of the relative path, so a planted entry whose name begins with
        // "log" is missing from the listing too; pick other names for test data.
        if (base.relativeFilePath(path).startsWith(u"log"_qs))
            continue;
        // QDirIterator returns folders without a trailing slash, so it is added here. A file "B"
        // and a folder "B/" therefore give different entries, and a test notices if one took the
        // place of the other.
        entries.append(base.relativeFilePath(path) + (QFileInfo(path).isDir() ? QStringLiteral("/") : QString()));
    }
    // The iterator promises no order, so expected lists are written sorted. Comparison goes by
    // character code, which puts "." before "/": "123.pdf" comes first, then "123/", then
    // "123/page.png".
    entries.sort();
    return entries;
}

// Creates files ("a/b.txt") and folders ("a/c/") below the root.
void plant(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Opening a file for writing does not create its parent folders, so they are made first.
        // That is also why a list may name just "books/epub/B/a.xhtml" and still get the folders
        // above it.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The single byte matters to permissionProbe, which reads a planted file back to see that
        // it was not overwritten. The file is closed, and so flushed, when it goes out of scope at
        // the end of each pass.
        file.write("x");
    }
}

// Holds at most one row and logs the ids passed to deleteBook. Deleting does not clear the row, so
// a test checks the deleted list and not a second lookup.
class RecordingRows final : public BookRowStore
{
public:
    std::optional<StoredBookRow> row;
    QStringList deleted;
    bool failReading = false;
    bool failDeleting = false;
    std::optional<StoredBookRow> getBook(const QString &bookId) override
    {
        if (failReading)
            throw std::runtime_error("database is locked");
        // The id has to match as well, so asking for a different book behaves like an empty table.
        return row && row->bookId == bookId ? row : std::nullopt;
    }
    void deleteBook(const QString &bookId) override
    {
        // Throws before the id is logged, so a failed deletion leaves the deleted list empty and
        // tests can assert on that.
        if (failDeleting)
            throw std::runtime_error("database is locked");
        deleted.append(bookId);
    }
};

// Keeps every file worker busy until released (or destroyed), so that work handed to the pool
// stays queued meanwhile.
class HeldWorkers final
{
public:
    // Starts as many blocking jobs as the pool may have threads. With a maximum of 4, four jobs
    // occupy all four threads and a fifth waits in the queue. This relies on the pool being idle
    // when the object is created.
    HeldWorkers()
        : m_count(library::fileWorkerPool().maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i) {
            library::fileWorkerPool().start([this] {
                {
                    // The inner scope drops the lock before the job blocks on the gate. If it were
                    // held across the wait, the other jobs could not record their threads and
                    // threads() would hang.
                    const QMutexLocker lock(&m_mutex);
                    m_threads.append(QThread::currentThread());
                }
                // Signals only after the thread is recorded, so once allHeld() has returned true
                // the list from threads() is complete.
                m_started.release();
                m_gate.acquire();
            });
        }
    }
    // Opens the gate even when a failed check leaves the test early; otherwise the pool threads
    // would stay blocked for the tests that follow.
    ~HeldWorkers() { release(); }
    // Waits up to five seconds for all jobs to report in. A success uses up the permits, so call
    // it once per object: a second call would time out and return false.
    [[nodiscard]] bool allHeld() { return m_started.tryAcquire(m_count, 5000); }
    [[nodiscard]] QList<QThread *> threads()
    {
        const QMutexLocker lock(&m_mutex);
        return m_threads;
    }
    void release()
    {
        // The gate gets its permits once, although a test that releases by hand is followed by the
        // destructor doing the same.
        if (!m_released)
            m_gate.release(m_count);
        m_released = true;
    }

private:
    const int m_count;
    QSemaphore m_started;
    QSemaphore m_gate;
    QMutex m_mutex;
    QList<QThread *> m_threads;
    bool m_released = false;
};

// Shared between the observing coroutine and the test through a shared_ptr, so it outlives
// whichever ends first. The other two fields have meaning only once done is true, because done is
// written last.
struct Completion
{
    bool done = false;
    std::exception_ptr failure;
    QThread *resumedOn = nullptr;
};

// Awaits the task in the background, as a view's handler would, and records how it ended.
QCoro::Task<void> observe(QCoro::Task<void> task, std::shared_ptr<Completion> completion)
{
    try {
        // The task is a by-value parameter, so it lives in this coroutine's frame for as long as
        // the wait lasts. Code after this line runs on whatever thread the task resumes its
        // awaiter on, which is what resumedOn captures.
        co_await std::move(task);
    } catch (...) {
        completion->failure = std::current_exception();
    }
    completion->resumedOn = QThread::currentThread();
    completion->done = true;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without the suffix then runs once per row, reading its columns with
// QFETCH.
class TestBookStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last three columns are the expected results of currentEpubDirPath, getPDFFile and
    // initBookDir. An episode uuid takes precedence over the book id: B9 with E1 as a story comic
    // gives "books/image/E1". A missing type is placed like an epub. Only pdf, comics and pdf
    // reading books get a ".pdf" suffix from getPDFFile, and only the first two also use that file
    // as the destination; the other types go to "books/zip".
    void pathsFollowTypeAndId_data()
    {
        QTest::addColumn<std::optional<QString>>("bookId");
        QTest::addColumn<std::optional<QString>>("episodeUuid");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pdfFile");
        QTest::addColumn<QString>("destination");

        // Table values must have exactly the column's type, so a plain string would not fit an
        // optional column. The QString columns accept the bare literals below because Qt Test
        // converts those itself.
        const auto id = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("epub book") << id("B1") << std::optional<QString>() << Type(FileTypeCode::epub)
                                   << "books/epub/B1"
                                   << "books/pdf/B1"
                                   << "books/zip/B1.zip";
        QTest::newRow("book without type") << id("B2") << std::optional<QString>() << Type() << "books/epub/B2"
                                           << "books/pdf/B2"
                                           << "books/zip/B2.zip";
        QTest::newRow("audio book") << id("B3") << std::optional<QString>() << Type(FileTypeCode::mp3AudioBook)
                                    << "books/epub/B3"
                                    << "books/pdf/B3"
                                    << "books/zip/B3.zip";
        QTest::newRow("pdf") << id("P1") << std::optional<QString>() << Type(FileTypeCode::pdf) << "books/pdf/P1"
                             << "books/pdf/P1.pdf"
                             << "books/pdf/P1.pdf";
        QTest::newRow("comics") << id("C1") << std::optional<QString>() << Type(FileTypeCode::comics) << "books/pdf/C1"
                                << "books/pdf/C1.pdf"
                                << "books/pdf/C1.pdf";
        QTest::newRow("pdf reading book")
            << id("R1") << std::optional<QString>() << Type(FileTypeCode::pdfReadingBook) << "books/pdf/R1"
            << "books/pdf/R1.pdf"
            << "books/zip/R1.zip";
        QTest::newRow("story comic episode")
            << id("B9") << id("E1") << Type(FileTypeCode::storyComic) << "books/image/E1"
            << "books/pdf/E1"
            << "books/zip/E1.zip";
        QTest::newRow("story webtoon episode")
            << id("B9") << id("E2") << Type(FileTypeCode::storyWebtoon) << "books/image/E2"
            << "books/pdf/E2"
            << "books/zip/E2.zip";
        QTest::newRow("epub episode") << id("B9") << id("E3") << Type(FileTypeCode::epub) << "books/epub/E3"
                                      << "books/pdf/E3"
                                      << "books/zip/E3.zip";
    }

    void pathsFollowTypeAndId()
    {
        QFETCH(std::optional<QString>, bookId);
        QFETCH(std::optional<QString>, episodeUuid);
        QFETCH(Type, type);
        QFETCH(QString, folder);
        QFETCH(QString, pdfFile);
        QFETCH(QString, destination);
        test::TempAppDir dir;
        DownloadBookModel model = DownloadBookModel::request(bookId, episodeUuid);
        model.fileTypeCode = type;
        // The item is built from a download model, so the conversion of ids and type is tested
        // along with the paths.
        const StorageItem item = storageItemOf(model);

        QCOMPARE(BookStorage::currentEpubDirPath(item), dir.filePath(folder));
        QCOMPARE(BookStorage::getPDFFile(item), dir.filePath(pdfFile));
        QCOMPARE(test::awaitTask(BookStorage::initBookDir(item)), dir.filePath(destination));
        // The optional second argument replaces the app folder as the root while the part below it
        // stays the same, as in "/elsewhere/books/epub/B1".
        QCOMPARE(BookStorage::currentEpubDirPath(item, QStringLiteral("/elsewhere")),
                 QStringLiteral("/elsewhere/") + folder);
    }

    void initBookDirEmptiesOnlyTheItemsPlace_data()
    {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");

        // Files of another book in the same parent folders. They appear in every expected list, so
        // emptying too much makes the row fail.
        const QStringList others{"books/epub/OTHER/a.xhtml", "books/pdf/OTHER.pdf"};
        // For an epub, getPDFFile gives "books/pdf/B" without a suffix, so a file at exactly that
        // path is cleared together with the epub folder. No "books/zip/" is expected afterwards:
        // the call returns the destination but creates neither it nor its parent.
        QTest::newRow("epub folder and stray pdf path")
            << Type(FileTypeCode::epub) << QStringList{"books/epub/B/OEBPS/a.xhtml", "books/pdf/B"} + others
            << QStringList{"books/",     "books/epub/",        "books/epub/OTHER/", "books/epub/OTHER/a.xhtml",
                           "books/pdf/", "books/pdf/OTHER.pdf"};
        // This type has both a folder "books/pdf/B" and a file "books/pdf/B.pdf", and both must
        // go.
        QTest::newRow("pdf reading book file and folder")
            << Type(FileTypeCode::pdfReadingBook) << QStringList{"books/pdf/B.pdf", "books/pdf/B/B.pdf"} + others
            << QStringList{"books/",     "books/epub/",        "books/epub/OTHER/", "books/epub/OTHER/a.xhtml",
                           "books/pdf/", "books/pdf/OTHER.pdf"};
        QTest::newRow("nothing there yet")
            << Type(FileTypeCode::pdf) << others
            << QStringList{"books/",     "books/epub/",        "books/epub/OTHER/", "books/epub/OTHER/a.xhtml",
                           "books/pdf/", "books/pdf/OTHER.pdf"};
    }

    void initBookDirEmptiesOnlyTheItemsPlace()
    {
        QFETCH(Type, type);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        test::TempAppDir dir;
        plant(dir.path(), before);

        (void)test::awaitTask(BookStorage::initBookDir({.bookId = QStringLiteral("B"), .fileTypeCode = type}));
        QCOMPARE(treeOf(dir.path()), after);
    }

    void outsideIdsNeverBecomePaths_data()
    {
        QTest::addColumn<std::optional<QString>>("bookId");
        QTest::addColumn<std::optional<QString>>("episodeUuid");

        QTest::newRow("no id at all") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("empty book id") << std::optional<QString>(u""_qs) << std::optional<QString>();
        QTest::newRow("dot") << std::optional<QString>(u"."_qs) << std::optional<QString>();
        QTest::newRow("dot dot") << std::optional<QString>(u".."_qs) << std::optional<QString>();
        QTest::newRow("slash") << std::optional<QString>(u"../../db.sqlite"_qs) << std::optional<QString>();
        QTest::newRow("backslash") << std::optional<QString>(u"a\\b"_qs) << std::optional<QString>();
        // File functions that take C strings stop at a NUL, so "a", NUL, "b" could end up naming
        // the entry "a".
        QTest::newRow("nul") << std::optional<QString>(QStringLiteral("a") + QChar(0) + u"b"_qs)
                             << std::optional<QString>();
        // In this row and the next the book id is valid and has planted files. A bad or empty
        // episode uuid has to be refused, not ignored in favour of the book id.
        QTest::newRow("episode uuid escapes") << std::optional<QString>(u"B"_qs) << std::optional<QString>(u"../B"_qs);
        QTest::newRow("empty episode uuid") << std::optional<QString>(u"B"_qs) << std::optional<QString>(u""_qs);
    }

    void outsideIdsNeverBecomePaths()
    {
        QFETCH(std::optional<QString>, bookId);
        QFETCH(std::optional<QString>, episodeUuid);
        test::TempAppDir dir;
        BookStorage::createBookDirectories();
        plant(dir.path(), {"books/epub/B/a.xhtml", "books/pdf/B.pdf", "db.sqlite"});
        const QStringList before = treeOf(dir.path());

        // These types lead to different folders in the path rules, so the id check has to hold on
        // each of those branches.
        for (const auto type : {Type(FileTypeCode::epub), Type(FileTypeCode::pdf), Type(FileTypeCode::storyComic)}) {
            const StorageItem item{.bookId = bookId, .episodeUuid = episodeUuid, .fileTypeCode = type};
            QVERIFY_THROWS_EXCEPTION(InvalidStorageIdError, (void)BookStorage::currentEpubDirPath(item));
            QVERIFY_THROWS_EXCEPTION(InvalidStorageIdError, (void)BookStorage::getPDFFile(item));
            QVERIFY_THROWS_EXCEPTION(InvalidStorageIdError, (void)test::awaitTask(BookStorage::initBookDir(item)));
        }
        // Unlike the calls above, these two are expected to return normally; an escaping exception
        // would fail the test. In the rows where the book id itself is valid, no cover was
        // planted, so the tree stays the same there too.
        BookStorage::updateFileName({.bookId = bookId, .episodeUuid = episodeUuid});
        test::awaitTask(BookStorage::deleteCoverImage(bookId, std::nullopt));
        QCOMPARE(treeOf(dir.path()), before);
    }

    void createBookDirectoriesMakesTheFourFolders()
    {
        test::TempAppDir dir;
        BookStorage::createBookDirectories();
        // The second call meets folders that already exist and must leave them as they are.
        BookStorage::createBookDirectories();
        QCOMPARE(treeOf(dir.path()),
                 (QStringList{"books/", "books/epub/", "books/image/", "books/pdf/", "books/zip/"}));
        // Only the path is asked for. The listing just compared has no "cover_images/", so that
        // folder is not among those created up front.
        QCOMPARE(BookStorage::getCoverImagePath(), dir.filePath(u"cover_images"_qs));
    }

    void imageExtension_data()
    {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("extension");

        QTest::newRow("jpeg") << std::optional<QString>(u"https://cdn/x/cover.jpeg"_qs) << "jpeg";
        QTest::newRow("png") << std::optional<QString>(u"https://cdn/x/cover.png"_qs) << "png";
        QTest::newRow("jpg") << std::optional<QString>(u"https://cdn/x/cover.jpg?w=10"_qs) << "jpg";
        // The search covers the whole address and not just its ending: "jpg" in the host name
        // beats the ".png" of the file. When nothing matches, or there is no address, the answer
        // is "jpg".
        QTest::newRow("jpg wins anywhere") << std::optional<QString>(u"https://jpg.cdn/cover.png"_qs) << "jpg";
        QTest::newRow("none of them") << std::optional<QString>(u"https://cdn/x/cover.webp"_qs) << "jpg";
        QTest::newRow("no address") << std::optional<QString>() << "jpg";
    }

    void imageExtension()
    {
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, extension);
        QCOMPARE(BookStorage::getImageExtension(url), extension);
    }

    void permissionProbe()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        const QString writable = dir.filePath(u"writable"_qs);
        QVERIFY(QDir().mkpath(writable));
        QCOMPARE(BookStorage::checkPermissionAndNotify(writable), PermissionState::granted);
        // The probe has to clean up after itself; hidden entries are included so that a leftover
        // dot file would show as well.
        QVERIFY(QDir(writable).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

        const QString missing = dir.filePath(u"missing"_qs);
        QCOMPARE(BookStorage::checkPermissionAndNotify(missing), PermissionState::noExist);
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(console.contains(u"FileSystemException errorCode: "_qs));

        // A path that exists but is a regular file counts as failed, distinct from the missing
        // folder above.
        plant(dir.path(), {"a-file"});
        QCOMPARE(BookStorage::checkPermissionAndNotify(dir.filePath(u"a-file"_qs)), PermissionState::failed);

        // A link planted where the probe goes is not written through.
        plant(dir.path(), {"linked/", "target.txt"});
        // The link carries the probe's own file name and points at a file holding "x". Opening it
        // for writing in the ordinary way would follow the link and truncate the target, which the
        // read below would reveal.
        QVERIFY(QFile::link(dir.filePath(u"target.txt"_qs), dir.filePath(u"linked/permission_test.tmp"_qs)));
        QCOMPARE(BookStorage::checkPermissionAndNotify(dir.filePath(u"linked"_qs)), PermissionState::failed);
        QFile target(dir.filePath(u"target.txt"_qs));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("x"));

        // Root is not bound by the permission bits, so the denied case cannot be produced.
        // Skipping ends the whole test function, which is why this case has to stay last.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString readOnly = dir.filePath(u"read-only"_qs);
        QVERIFY(QDir().mkpath(readOnly));
        // Without the write bit the owner can still enter and list the folder but cannot create a
        // file in it.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(BookStorage::checkPermissionAndNotify(readOnly), PermissionState::denied);
    }

    void deleteBookRemovesByType_data()
    {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QStringList>("after");

        // The full listing produced by the entries planted in deleteBookRemovesByType, including
        // the folders. The two must be changed together. Removing entries keeps the order, so the
        // results remain sorted.
        const QStringList all{"books/",        "books/epub/",       "books/epub/B/", "books/epub/B/a.xhtml",
                              "books/pdf/",    "books/pdf/B.pdf",   "books/pdf/B/",  "books/pdf/B/B.pdf",
                              "cover_images/", "cover_images/B.png"};
        const auto without = [&all](const QStringList &gone) {
            QStringList left = all;
            for (const QString &entry : gone)
                left.removeAll(entry);
            return left;
        };
        const QStringList epubGone{"books/epub/B/", "books/epub/B/a.xhtml"};
        QTest::newRow("epub") << Type(FileTypeCode::epub) << without(epubGone);
        QTest::newRow("missing type") << Type() << without(epubGone);
        // The stored row names no episode, so the book goes by its epub folder here, whereas a
        // story comic episode lives under "books/image".
        QTest::newRow("story comic uses the epub folder") << Type(FileTypeCode::storyComic) << without(epubGone);
        // Only the folder goes; "books/pdf/B.pdf" and the cover stay. For pdf and comics it is the
        // other way round: the file and the cover go, and the folder "books/pdf/B/" stays.
        QTest::newRow("pdf reading book")
            << Type(FileTypeCode::pdfReadingBook) << without({"books/pdf/B/", "books/pdf/B/B.pdf"});
        QTest::newRow("pdf with its cover")
            << Type(FileTypeCode::pdf) << without({"books/pdf/B.pdf", "cover_images/B.png"});
        QTest::newRow("comics with its cover")
            << Type(FileTypeCode::comics) << without({"books/pdf/B.pdf", "cover_images/B.png"});
    }

    void deleteBookRemovesByType()
    {
        QFETCH(Type, type);
        QFETCH(QStringList, after);
        test::TempAppDir dir;
        plant(dir.path(), {"books/epub/B/a.xhtml", "books/pdf/B.pdf", "books/pdf/B/B.pdf", "cover_images/B.png"});
        RecordingRows rows;
        // The ".png" in the address matches the planted cover "B.png". As the imageExtension table
        // shows, an address without a known extension would yield "jpg" instead.
        rows.row = StoredBookRow{.bookId = u"B"_qs, .fileTypeCode = type, .contentThumbUrl = u"https://cdn/B.png"_qs};

        test::awaitTask(BookStorage::deleteBook(u"B"_qs, rows));
        QCOMPARE(rows.deleted, QStringList{u"B"_qs});
        QCOMPARE(treeOf(dir.path()), after);
    }

    void deleteBookWithoutRowDeletesNothing()
    {
        test::TempAppDir dir;
        plant(dir.path(), {"books/epub/B/a.xhtml", "books/pdf/B.pdf"});
        const QStringList before = treeOf(dir.path());
        RecordingRows rows;
        // The row store is empty, so the lookup finds nothing. The files on disk carry the right
        // id, yet they must stay, because without a row there is no type to choose by.
        test::awaitTask(BookStorage::deleteBook(u"B"_qs, rows));
        QVERIFY(rows.deleted.isEmpty());
        QCOMPARE(treeOf(dir.path()), before);
    }

    void deleteBookOfUnusableIdKeepsEveryFile()
    {
        test::TempAppDir dir;
        plant(dir.path(), {"books/epub/B/a.xhtml", "books/pdf/B.pdf"});
        const QStringList before = treeOf(dir.path());
        RecordingRows rows;
        rows.row = StoredBookRow{.bookId = u".."_qs, .fileTypeCode = FileTypeCode::epub};
        test::awaitTask(BookStorage::deleteBook(u".."_qs, rows));
        // An id that cannot be a path still has its row deleted; only the file part is refused.
        // Taken literally, "books/epub/.." would be the "books" folder with every book in it.
        QCOMPARE(rows.deleted, QStringList{u".."_qs});
        QCOMPARE(treeOf(dir.path()), before);
    }

    // A large book (thousands of image files) is deleted on the file workers: the UI thread keeps
    // handling events meanwhile, and the awaiting side resumes there once the folder is gone.
    void deletingALargeBookLeavesTheUiThreadFree()
    {
        // 40 folders of 60 files make 2400 entries, and the 40 is also the number checked while
        // the deletion is still waiting.
        constexpr int kFolders = 40;
        constexpr int kFilesPerFolder = 60;
        test::TempAppDir dir;
        QStringList pages;
        for (int folder = 0; folder < kFolders; ++folder) {
            for (int file = 0; file < kFilesPerFolder; ++file)
                pages.append(QStringLiteral("books/epub/BIG/e%1/p%2.webp").arg(folder).arg(file));
        }
        plant(dir.path(), pages + QStringList{"books/epub/KEPT/a.xhtml"});
        const QString big = dir.filePath(u"books/epub/BIG"_qs);
        RecordingRows rows;
        rows.row = StoredBookRow{.bookId = u"BIG"_qs, .fileTypeCode = FileTypeCode::storyComic};

        // The workers must be held before deleteBook is called, so that its file job lands in the
        // queue behind them.
        HeldWorkers workers;
        QVERIFY(workers.allHeld());
        for (QThread *thread : workers.threads())
            QVERIFY(thread != QThread::currentThread());

        auto completion = std::make_shared<Completion>();
        // A QCoro task starts running when it is called and goes on until its first suspension.
        // The row deletion happens in that first stretch, so it can be checked without waiting.
        QCoro::Task<void> deleting = BookStorage::deleteBook(u"BIG"_qs, rows);
        QCoro::Task<void> observing = observe(std::move(deleting), completion);
        // The row goes first, on the caller's thread.
        QCOMPARE(rows.deleted, QStringList{u"BIG"_qs});

        // Every worker is held, so nothing can delete the tree but the UI thread itself: it must
        // leave it alone and keep turning.
        int ticks = 0;
        // A timer with interval 0 fires on each turn of the event loop, and the QTRY macro turns
        // that loop while it waits. Twenty ticks show that the thread is not blocked.
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 10000);
        QVERIFY(!completion->done);
        // All 40 subfolders must still be there. Had the tree been deleted on this thread, some or
        // all of them would be gone by now.
        QCOMPARE(QDir(big).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), kFolders);

        // Has to come before the wait below, since the queued deletion cannot start until a worker
        // is free.
        workers.release();
        QTRY_VERIFY_WITH_TIMEOUT(completion->done, 10000);
        QVERIFY(!completion->failure);
        QCOMPARE(completion->resumedOn, QThread::currentThread());
        QVERIFY(!QFileInfo::exists(big));
        // A neighbouring book and the shared parent folder must survive, so the deletion stops at
        // the book's own folder.
        QVERIFY(QFileInfo::exists(dir.filePath(u"books/epub/KEPT/a.xhtml"_qs)));
        QVERIFY(QFileInfo(dir.filePath(u"books/epub"_qs)).isDir());
    }

    // A database failure reaches whoever awaits the deletion, and no file is touched.
    void deleteBookDatabaseFailureReachesTheCaller_data()
    {
        QTest::addColumn<bool>("failReading");
        QTest::addColumn<bool>("failDeleting");
        QTest::newRow("reading the row") << true << false;
        QTest::newRow("deleting the row") << false << true;
    }

    void deleteBookDatabaseFailureReachesTheCaller()
    {
        QFETCH(bool, failReading);
        QFETCH(bool, failDeleting);
        test::TempAppDir dir;
        plant(dir.path(), {"books/pdf/B.pdf", "cover_images/B.jpg"});
        const QStringList before = treeOf(dir.path());
        RecordingRows rows;
        // With no thumbnail address the cover extension falls back to "jpg", matching the planted
        // "B.jpg". Both planted files are therefore ones a successful deletion would target, and
        // the comparison shows that files are left until the database work has succeeded.
        rows.row = StoredBookRow{.bookId = u"B"_qs, .fileTypeCode = FileTypeCode::pdf};
        rows.failReading = failReading;
        rows.failDeleting = failDeleting;

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::awaitTask(BookStorage::deleteBook(u"B"_qs, rows)));
        QVERIFY(rows.deleted.isEmpty());
        QCOMPARE(treeOf(dir.path()), before);
    }

    // The pdf entry supplies the old name: "abc.pdf" gives "abc", which is then replaced by the
    // book id in the names of files and folders.
    void updateFileNameGivesTheBookId_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("file and folder of the package")
            << QStringList{"abc.pdf", "abc/page.png"} << QStringList{"123.pdf", "123/", "123/page.png"};
        // Replacement reaches every level and also parts of names: "abc/abc_files/abc.ncg" becomes
        // "123/123_files/123.ncg", while "x.png" keeps its name inside the renamed folders.
        QTest::newRow("nested names of the package")
            << QStringList{"abc.pdf", "abc.ncg", "abc/abc_files/abc.ncg", "abc/abc_files/x.png"}
            << QStringList{
                   "123.ncg", "123.pdf", "123/", "123/123_files/", "123/123_files/123.ncg", "123/123_files/x.png"};
        // The old name here is "abc" and not "abc.ncg"; otherwise the folder "abc/" would not
        // match and would keep its name.
        QTest::newRow("stem with the viewer extension")
            << QStringList{"abc.ncg.pdf", "abc/"} << QStringList{"123.ncg.pdf", "123/"};
        // Without a pdf there is no old name to look for, so even the matching "abc/" stays.
        QTest::newRow("no pdf entry moves nothing")
            << QStringList{"abc.epub", "abc/"} << QStringList{"abc.epub", "abc/"};
        QTest::newRow("unrelated names stay")
            << QStringList{"abc.pdf", "cover.jpg"} << QStringList{"123.pdf", "cover.jpg"};
    }

    void updateFileNameGivesTheBookId()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        test::TempAppDir dir;
        // This is the folder that a pdf reading book with id 123 resolves to, so planting and
        // renaming meet in the same place. The listing is taken relative to it.
        const QString folder = dir.filePath(u"books/pdf/123"_qs);
        plant(folder, before);
        BookStorage::updateFileName({.bookId = u"123"_qs, .fileTypeCode = FileTypeCode::pdfReadingBook});
        QCOMPARE(treeOf(folder), after);
    }

    // The package's name also occurs in the folders above the book ("books"); only the book's own
    // entries may be renamed.
    void updateFileNameRenamesOnlyInsideTheBookFolder()
    {
        test::TempAppDir dir;
        // The old name is "books". Replacing it in the full path would turn
        // "books/pdf/123/books.pdf" into "123/pdf/123/123.pdf" and move the book out of the
        // library; only the part below "books/pdf/123" may change.
        plant(dir.path(), {"books/pdf/123/books.pdf", "books/pdf/123/books/p.png", "books/epub/X/a.xhtml"});
        BookStorage::updateFileName({.bookId = u"123"_qs, .fileTypeCode = FileTypeCode::pdfReadingBook});
        QCOMPARE(
            treeOf(dir.path()),
            (QStringList{"books/", "books/epub/", "books/epub/X/", "books/epub/X/a.xhtml", "books/pdf/",
                         "books/pdf/123/", "books/pdf/123/123.pdf", "books/pdf/123/123/", "books/pdf/123/123/p.png"}));
    }
};

// Runs the tests with a QCoreApplication and no display. The event loop it provides is needed by
// the timer and by tasks that resume on this thread. The moc output is included after it because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBookStorage)
#include "tst_book_storage.moc"
