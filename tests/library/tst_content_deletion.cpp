/*
 * Exercises ContentDeletion against a temporary application-support folder, a real database and a
 * fake download service. The data functions supply rows of operations, book types and ids; the
 * matching test then stores rows, plants files, awaits the deletion and compares what is left on
 * disk and in the tables with the planted list minus the files named as gone. Rows must be saved
 * before the deletion runs, since several cases turn on a missing or unlinked book row. The last
 * two tests start a throttled download first and wait until bytes arrive, so that the deletion
 * meets a transfer in progress. The plain helpers above the fixture are shared by these tests.
 */
#include "library/download/book_download_state_notifier.h"
#include "library/files/content_deletion.h"
#include "library/files/storage_item.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/http/flavor_config.h"
#include "service/http/http_client.h"
#include "service/http/network_state_notifier.h"
#include "service/http/retry_policy.h"
#include "service/http/service_hosts.h"
#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "service/neighbours/session_preferences.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/await_task.h"
#include "support/download_fakes.h"
#include "support/fake_service.h"
#include "support/service_fakes.h"
#include "support/test_env.h"
#include "support/zip_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <memory>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using namespace std::chrono_literals;

namespace {

// The book id also appears literally in the planted paths, such as books/epub/B1 and
// cover_images/B1.png, so changing it here means changing those too.
const QString kDeletionBookId = QStringLiteral("B1");
const QString kDeletionEpisodeUuid = QStringLiteral("E1");

// Lets a data row choose which deletion runs. deleteBook appears twice because its second
// argument, whether viewer rows go or stay, is fixed by the value; DeletionFixture::run translates
// each value into the call.
enum class Operation {
    deleteBookDeleted,
    deleteBookKept,
    deleteEpisodeFiles,
    deleteEpisode,
    deleteBookEpisodes,
    deleteAll,
    clearAll,
};

// A name missing from the table gives nullopt, and the data rows use "" this way to ask for a book
// without a type. A new type needs an entry here before a row can name it, or the row would test
// an untyped book instead.
std::optional<FileTypeCode> typeNamed(const QString &name)
{
    static const QHash<QString, FileTypeCode> kTypes{
        {"epub", FileTypeCode::epub},
        {"pdf", FileTypeCode::pdf},
        {"comics", FileTypeCode::comics},
        {"pdfReadingBook", FileTypeCode::pdfReadingBook},
        {"storyComic", FileTypeCode::storyComic},
        {"storyWebtoon", FileTypeCode::storyWebtoon},
    };
    const auto found = kTypes.constFind(name);
    return found == kTypes.constEnd() ? std::nullopt : std::optional<FileTypeCode>(*found);
}

// Creates the missing parent folders first, because opening a file for writing does not create
// them. The content matters little to the tests, which compare paths.
void plantFile(const QString &path, const QByteArray &bytes = "stored")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failure is recorded for the running test, but the macro returns from this helper alone, so
    // the calling test carries on to its next statement.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Every file below the folder, relative to it, folders left out.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QDir base(folder);
    // Hidden and system entries are included so that leftovers with unusual names show up too.
    // Without the FollowSymlinks flag the iterator does not descend into linked folders. A folder
    // that does not exist yields an empty list, the same as an empty one.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(base.relativeFilePath(it.next()));
    // The iterator promises no order, so the list is sorted here, and callers sort their expected
    // lists before comparing.
    files.sort();
    return files;
}

QByteArray readStored(const QString &path)
{
    // A file that cannot be opened gives an empty array, which the caller cannot tell from an
    // empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The client as it deletes: real preferences and database in a temporary application-support
// folder, the real download queue fetching from the fake service, and the deletion under test.
struct DeletionFixture : Fixture
{
    // The deletion is built in the body, after the base class has been constructed, because it
    // needs the base's container.
    DeletionFixture() { deletion = std::make_unique<ContentDeletion>(container); }
    // Nothing of a download outlives the folder it writes to (the base stops the downloads).
    ~DeletionFixture() { deletion.reset(); }

    // Hands back the task of the chosen ContentDeletion method, for the caller to await. The id
    // may be a book id or an episode uuid, depending on the operation; deleteAll and clearAll
    // ignore it.
    QCoro::Task<void> run(Operation operation, const QString &id)
    {
        switch (operation) {
        case Operation::deleteBookDeleted: return deletion->deleteBook(id, ViewerRows::deleted);
        case Operation::deleteBookKept: return deletion->deleteBook(id, ViewerRows::kept);
        case Operation::deleteEpisodeFiles: return deletion->deleteEpisodeFiles(id);
        case Operation::deleteEpisode: return deletion->deleteEpisode(id);
        case Operation::deleteBookEpisodes: return deletion->deleteBookEpisodes(id);
        case Operation::deleteAll: return deletion->deleteAll();
        case Operation::clearAll: return deletion->clearAll();
        }
        // Each enumerator returns above, so this point is not reached. A value added to Operation
        // needs its own case, since arriving here is undefined behaviour.
        Q_UNREACHABLE();
    }

    // Returns the saved model so that episodes can embed it. The thumbnail address ends in the id
    // plus .png, matching the cover the tests plant: B1 goes with cover_images/B1.png.
    BookModel saveBook(const QString &id, std::optional<FileTypeCode> type)
    {
        BookModel book(id);
        book.fileTypeCode = type;
        book.contentThumbUrl = install() + QStringLiteral("/covers/%1.png").arg(id);
        database().saveBook(book);
        return book;
    }
    // The image address ends in .jpeg, unlike a book's .png, so the cover expected for E1 is
    // cover_images/E1.jpeg. The book is embedded as a whole besides its id, so the caller needs
    // the model that saveBook returned.
    void saveEpisode(const QString &uuid, const BookModel &book, qint64 sortNumber)
    {
        EpisodeModel episode;
        episode.episodeUuid = uuid;
        episode.bookId = book.bookId;
        episode.book = book;
        episode.sortNumber = sortNumber;
        episode.imageUrl = install() + QStringLiteral("/images/%1.jpeg").arg(uuid);
        database().saveEpisode(episode);
    }
    // The row is keyed by bookId, but the tests pass episode uuids here as well, so books and
    // episodes share one id space in this table.
    void saveViewer(const QString &id) { database().saveViewer(ViewerModel{.bookId = id, .syncTime = 1}); }
    [[nodiscard]] bool hasViewer(const QString &id) { return database().getViewer(id).has_value(); }
    [[nodiscard]] qint64 episodeRows(const QString &uuid)
    {
        // Counts in the episode table itself, without joining the book table, so an episode still
        // shows when its book row is missing or its book_id is NULL. COUNT(*) yields one row even
        // for no match, so a single step is enough before reading the number.
        auto statement = database().database().connection().prepare(
            QStringLiteral("SELECT COUNT(*) FROM episode WHERE episode_uuid = ?"));
        statement->bind(1, uuid);
        statement->step();
        return statement->int64(0);
    }

    // The package of a book or an episode, served slowly enough to be caught mid-transfer.
    void scriptSlowPackage(const QString &id, bool isEpisode, const QByteArray &body)
    {
        const QString package = QStringLiteral("/packages/%1.zip").arg(id);
        // Three replies are scripted: this POST, the lookup of the download address and the
        // package itself. The POST reply lists B1 whichever id is being scripted, also for the B3
        // download.
        service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"),
                   FakeReply::json(QJsonObject{{QStringLiteral("books"), QJsonArray{kDeletionBookId}}}));
        // Episodes and books are looked up under different paths. The address handed out ends in a
        // question mark, while the package is registered under the bare path: for B3 the client is
        // told /packages/B3.zip? and the reply waits at /packages/B3.zip.
        service.on(FakeHost::apis, "GET",
                   isEpisode ? QStringLiteral("/v3/viewer/episode/down-pc/%1/").arg(id)
                             : QStringLiteral("/v3/viewer/download/%1/").arg(id),
                   FakeReply::json(QJsonObject{{QStringLiteral("download_url"), install() + package + u'?'},
                                               {QStringLiteral("signature"), kSignature}}));
        service.on(FakeHost::install, "GET", package, FakeReply::stream(body, kThrottled));
    }

    // The stored books and covers, without the staging folder of a running download.
    [[nodiscard]] QStringList storedFiles() const
    {
        QStringList files;
        // Paths are relative to the application-support folder, so they compare directly with the
        // planted lists. Anything outside books and cover_images, such as the log folder, is
        // dropped; books/epub/B1/a.xhtml is kept, while a file below books/zip is not.
        for (const QString &file : filesBelow(appDir.path())) {
            if ((file.startsWith(u"books/") && !file.startsWith(u"books/zip/")) || file.startsWith(u"cover_images/"))
                files.append(file);
        }
        return files;
    }

    // Owned by the fixture and released in its destructor, before the base class is torn down.
    std::unique_ptr<ContentDeletion> deletion;
};

// The transfer has delivered bytes and goes on.
bool isTransferring(const DownloadBookModel &item)
{
    // A missing percentage counts as zero, so an item that has merely entered the downloading
    // state does not pass yet.
    return item.state == BookDownloadState::downloading && item.loadPercentage.value_or(0.0) > 0.0;
}

// Runs the operation and tells whether it refused with InvalidStorageIdError.
bool refusedAsUnusable(QCoro::Task<void> task)
{
    // Awaiting the task is what brings its exception here. Other exception types pass through to
    // the caller, so a different error is not mistaken for a refusal, and a task that completes
    // normally gives false.
    try {
        awaitTask(std::move(task));
    } catch (const InvalidStorageIdError &) {
        return true;
    }
    return false;
}

} // namespace

// QTest stores column values as variants, and these declarations let both enums be used with
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(tindral::ViewerRows)

class TestContentDeletion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_archives;

private Q_SLOTS:
    // --- One book ---

    // Every book leaves the same plantation behind; each row names what goes and what stays.
    void deleteBook_data()
    {
        // The files named in the last column must match entries of the planted list in deleteBook
        // letter for letter; a path that is not planted would be removed from nothing and go
        // unnoticed.
        QTest::addColumn<QString>("type"); // "" for a row without a type
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<ViewerRows>("viewerRows");
        QTest::addColumn<QStringList>("gone");

        using V = ViewerRows;
        // These two sets cover most rows: types kept as a folder lose the folder and keep the
        // cover, while pdf and comics lose a single file together with the cover.
        const QStringList folder{"books/epub/B1/a.xhtml"};
        const QStringList pdfAndCover{"books/pdf/B1.pdf", "cover_images/B1.png"};
        QTest::newRow("epub: its folder; the cover stays") << "epub" << true << V::deleted << folder;
        QTest::newRow("epub, viewer rows kept") << "epub" << true << V::kept << folder;
        QTest::newRow("pdf: the file and its cover") << "pdf" << true << V::deleted << pdfAndCover;
        QTest::newRow("pdf, viewer rows kept") << "pdf" << true << V::kept << pdfAndCover;
        QTest::newRow("comics: the file and its cover") << "comics" << true << V::deleted << pdfAndCover;
        // A reading book lives in a folder named after its id, so books/pdf/B1/B1.pdf goes, while
        // the plain books/pdf/B1.pdf and the cover stay.
        QTest::newRow("pdf reading book: its folder under pdf")
            << "pdfReadingBook" << true << V::deleted << QStringList{"books/pdf/B1/B1.pdf"};
        // books/image/B1/p.jpg is planted as well and must survive, which shows that deleteBook
        // does not turn to the image folder for a story type.
        QTest::newRow("story comic book: the epub folder, never its episodes")
            << "storyComic" << true << V::deleted << folder;
        QTest::newRow("no type: the epub folder") << "" << true << V::deleted << folder;
        // The stored row decides what is removed. Without it the planted files of B1 stay, and so
        // does its viewer row, even though this row asks for viewer rows to be deleted.
        QTest::newRow("no row: nothing, though files carry its id") << "epub" << false << V::deleted << QStringList{};
        QTest::newRow("no row, viewer rows kept") << "pdf" << false << V::kept << QStringList{};
    }
    void deleteBook()
    {
        QFETCH(QString, type);
        QFETCH(bool, withRow);
        QFETCH(ViewerRows, viewerRows);
        QFETCH(QStringList, gone);
        DeletionFixture f;
        if (withRow)
            f.saveBook(kDeletionBookId, typeNamed(type));
        f.saveBook(QStringLiteral("B2"), FileTypeCode::pdf);
        f.saveViewer(kDeletionBookId);
        f.saveViewer(QStringLiteral("B2"));
        // B2 is a neighbour whose file, cover and rows must survive. B12 begins with the same
        // characters as B1, so a deletion that matched by prefix instead of by whole name would
        // show here.
        const QStringList planted{"books/epub/B1/a.xhtml", "books/pdf/B1.pdf",      "books/pdf/B1/B1.pdf",
                                  "books/image/B1/p.jpg",  "books/pdf/B2.pdf",      "cover_images/B1.png",
                                  "cover_images/B2.png",   "books/epub/B12/a.xhtml"};
        for (const QString &file : planted)
            plantFile(f.path(file));

        awaitTask(f.deletion->deleteBook(kDeletionBookId, viewerRows));

        // What should remain is worked out from the planted list. In the pdf row two of the eight
        // files are gone, books/pdf/B1.pdf and cover_images/B1.png, so six must be left.
        QStringList left = planted;
        for (const QString &file : gone)
            left.removeAll(file);
        left.sort();
        QCOMPARE(f.storedFiles(), left);
        QVERIFY(!f.database().getBook(kDeletionBookId).has_value());
        QVERIFY(f.database().getBook(QStringLiteral("B2")).has_value());
        // The viewer row survives in two cases: when there was no book row, so nothing was done,
        // and when the caller asked for viewer rows to be kept.
        QCOMPARE(f.hasViewer(kDeletionBookId), !withRow || viewerRows == ViewerRows::kept);
        QVERIFY(f.hasViewer(QStringLiteral("B2")));
    }

    // --- Episodes ---

    // A serial of S1 with `count` episodes E1…; each episode's files lie in both the image and
    // the epub folder, so that the wrong one shows.
    void deleteEpisode_data()
    {
        // The count decides the fate of the book row: it goes together with the last episode and
        // stays while others remain.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<bool>("bookRowLeft");

        using O = Operation;
        QTest::newRow("the only episode of a story comic takes the book row")
            << O::deleteEpisodeFiles << "storyComic" << 1 << "E1"
            << QStringList{"books/image/E1/p.jpg", "cover_images/E1.jpeg"} << false;
        QTest::newRow("one of three story webtoon episodes leaves the book row")
            << O::deleteEpisodeFiles << "storyWebtoon" << 3 << "E2"
            << QStringList{"books/image/E2/p.jpg", "cover_images/E2.jpeg"} << true;
        QTest::newRow("an episode of another type lies under epub")
            << O::deleteEpisodeFiles << "epub" << 3 << "E3"
            << QStringList{"books/epub/E3/p.jpg", "cover_images/E3.jpeg"} << true;
        QTest::newRow("an episode of a book without type lies under epub")
            << O::deleteEpisodeFiles << "" << 1 << "E1" << QStringList{"books/epub/E1/p.jpg", "cover_images/E1.jpeg"}
            << false;
        QTest::newRow("deleteEpisode, one of three")
            << O::deleteEpisode << "storyComic" << 3 << "E1"
            << QStringList{"books/image/E1/p.jpg", "cover_images/E1.jpeg"} << true;
        QTest::newRow("deleteEpisode, the only one")
            << O::deleteEpisode << "epub" << 1 << "E1" << QStringList{"books/epub/E1/p.jpg", "cover_images/E1.jpeg"}
            << false;
        // Files for E9 are planted in the test although no episode row exists for it, so this row
        // shows that files alone do not lead to a deletion.
        QTest::newRow("an episode not stored: nothing")
            << O::deleteEpisodeFiles << "storyComic" << 2 << "E9" << QStringList{} << true;
    }
    void deleteEpisode()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, type);
        QFETCH(int, count);
        QFETCH(QString, uuid);
        QFETCH(QStringList, gone);
        QFETCH(bool, bookRowLeft);
        DeletionFixture f;
        const BookModel serial = f.saveBook(QStringLiteral("S1"), typeNamed(type));
        // The serial's own cover and epub folder are expected to stay in each row, even where its
        // book row goes with the last episode.
        QStringList planted{"cover_images/S1.png", "books/epub/S1/a.xhtml", "books/image/E9/p.jpg",
                            "cover_images/E9.jpeg"};
        // Each episode adds three files, so a count of 3 plants 4 + 9 = 13. Two belong to the
        // deleted episode, and eleven must be left, among them its copy in the folder its type
        // does not use.
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("E%1").arg(i);
            f.saveEpisode(id, serial, i);
            f.saveViewer(id);
            planted << QStringLiteral("books/image/%1/p.jpg").arg(id) << QStringLiteral("books/epub/%1/p.jpg").arg(id)
                    << QStringLiteral("cover_images/%1.jpeg").arg(id);
        }
        f.saveViewer(QStringLiteral("S1"));
        for (const QString &file : planted)
            plantFile(f.path(file));

        awaitTask(f.run(operation, uuid));

        QStringList left = planted;
        for (const QString &file : gone)
            left.removeAll(file);
        left.sort();
        QCOMPARE(f.storedFiles(), left);
        QCOMPARE(f.database().getBook(QStringLiteral("S1")).has_value(), bookRowLeft);
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("E%1").arg(i);
            QCOMPARE(f.database().getEpisode(id).has_value(), id != uuid);
            // Only deleteEpisode takes the viewer rows along.
            QCOMPARE(f.hasViewer(id), id != uuid || operation != Operation::deleteEpisode);
        }
        // The viewer row of the serial itself stays, also when the serial's book row was removed.
        QVERIFY(f.hasViewer(QStringLiteral("S1")));
    }

    // An episode whose book cannot be told is left as it is, rows and files.
    void episodeWithoutItsBookLeftUntouched_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("unlink"); // SQL that takes the book away from E1
        // Two ways to lose the book: the episode still names S1 but that row is gone, or the
        // episode names no book at all. In both the episode row itself remains.
        const QString noRow = QStringLiteral("DELETE FROM book WHERE book_id = 'S1'");
        const QString noId = QStringLiteral("UPDATE episode SET book_id = NULL WHERE episode_uuid = 'E1'");
        QTest::newRow("book row missing, deleteEpisodeFiles") << Operation::deleteEpisodeFiles << noRow;
        QTest::newRow("book row missing, deleteEpisode") << Operation::deleteEpisode << noRow;
        QTest::newRow("stored without a book id, deleteEpisodeFiles") << Operation::deleteEpisodeFiles << noId;
        QTest::newRow("stored without a book id, deleteEpisode") << Operation::deleteEpisode << noId;
    }
    void episodeWithoutItsBookLeftUntouched()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, unlink);
        DeletionFixture f;
        f.saveEpisode(kDeletionEpisodeUuid, f.saveBook(QStringLiteral("S1"), FileTypeCode::storyComic), 1);
        f.saveViewer(kDeletionEpisodeUuid);
        // The statement runs directly on the connection once the rows are saved, because the link
        // has to exist first in order to be broken.
        f.database().database().connection().exec(unlink);
        // This list is already in sorted order, so it can be compared with storedFiles as it
        // stands.
        const QStringList planted{"books/epub/E1/p.jpg", "books/image/E1/p.jpg", "cover_images/E1.jpeg"};
        for (const QString &file : planted)
            plantFile(f.path(file));

        awaitTask(f.run(operation, kDeletionEpisodeUuid));

        QCOMPARE(f.storedFiles(), planted);
        // Counted in the table itself, since the question is whether the row survives without a
        // book to go with it.
        QCOMPARE(f.episodeRows(kDeletionEpisodeUuid), 1);
        QVERIFY(f.hasViewer(kDeletionEpisodeUuid));
    }

    void deleteBookEpisodes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withBookRow");
        QTest::newRow("three story comic episodes") << "storyComic" << 3 << true;
        QTest::newRow("one epub episode") << "epub" << 1 << true;
        QTest::newRow("a book without episodes: its row") << "storyWebtoon" << 0 << true;
        QTest::newRow("no book row: nothing") << "storyComic" << 2 << false;
    }
    void deleteBookEpisodes()
    {
        QFETCH(QString, type);
        QFETCH(int, count);
        QFETCH(bool, withBookRow);
        DeletionFixture f;
        const BookModel serial = f.saveBook(QStringLiteral("S1"), typeNamed(type));
        const BookModel other = f.saveBook(QStringLiteral("S2"), FileTypeCode::storyComic);
        f.saveEpisode(QStringLiteral("X1"), other, 1);
        // S2 and its episode X1 must come through untouched. The cover of S1 is listed as kept
        // too: removing a book's episodes takes their covers, not the serial's own.
        QStringList kept{"cover_images/S1.png", "books/image/X1/p.jpg", "cover_images/X1.jpeg"};
        QStringList gone;
        // Of the types used in these rows, epub keeps its episodes below books/epub and the story
        // types below books/image.
        const QString folder = type == QLatin1String("epub") ? QStringLiteral("epub") : QStringLiteral("image");
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("E%1").arg(i);
            f.saveEpisode(id, serial, i);
            f.saveViewer(id);
            gone << QStringLiteral("books/%1/%2/p.jpg").arg(folder, id)
                 << QStringLiteral("cover_images/%1.jpeg").arg(id);
        }
        // The episodes were saved with their serial, so its row is removed afterwards. With
        // nothing to look the type up from, nothing may be deleted, and the files expected to go
        // are moved to those expected to stay.
        if (!withBookRow) {
            f.database().deleteBook(QStringLiteral("S1"));
            kept += gone;
            gone.clear();
        }
        for (const QString &file : kept + gone)
            plantFile(f.path(file));

        awaitTask(f.deletion->deleteBookEpisodes(QStringLiteral("S1")));

        kept.sort();
        QCOMPARE(f.storedFiles(), kept);
        // Holds for each row: the deletion removed the book row, or the setup had already done so.
        QVERIFY(!f.database().getBook(QStringLiteral("S1")).has_value());
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("E%1").arg(i);
            QCOMPARE(f.episodeRows(id), withBookRow ? 0 : 1);
            QCOMPARE(f.hasViewer(id), !withBookRow);
        }
        QVERIFY(f.database().getEpisode(QStringLiteral("X1")).has_value());
        QVERIFY(f.database().getBook(QStringLiteral("S2")).has_value());
    }

    // --- Everything ---

    void deleteAll_data()
    {
        // The tables are emptied in each setting; the second column says whether the books folder
        // goes as well. For a link, a home folder or a foreign owner it must be left standing.
        QTest::addColumn<QString>("setting"); // what stands in the way of an ordinary deletion
        QTest::addColumn<bool>("booksGone");
        QTest::newRow("books folder and tables") << "" << true;
        QTest::newRow("fresh installation: only the tables") << "no books folder" << true;
        QTest::newRow("books folder is a link to another folder") << "link" << false;
        QTest::newRow("application-support folder is the home folder") << "home" << false;
        QTest::newRow("books folder of another user") << "owner" << false;
    }
    void deleteAll()
    {
        QFETCH(QString, setting);
        QFETCH(bool, booksGone);
        // Changing a folder's owner needs root, so this row is skipped for other users before any
        // fixture is built.
        if (setting == QLatin1String("owner") && ::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        DeletionFixture f;
        const BookModel serial = f.saveBook(QStringLiteral("S1"), FileTypeCode::storyComic);
        f.saveEpisode(kDeletionEpisodeUuid, serial, 1);
        f.saveBook(kDeletionBookId, FileTypeCode::epub);
        f.saveViewer(kDeletionBookId);
        f.database().saveHistory(kDeletionBookId,
                                 History{.bookId = kDeletionBookId, .location = QStringLiteral("epubcfi(/6/2)")});
        // These lie beside the books folder and must survive a full reset, covers included,
        // although the row of the book that the cover belongs to is gone.
        const QStringList stays{"cover_images/B1.png", "epub_reader/index.html", "log/today.log"};
        for (const QString &file : stays)
            plantFile(f.path(file));

        QTemporaryDir outside;
        // The target sits in a second temporary folder outside the application-support folder, so
        // a deletion that followed the link would remove files the client does not hold there.
        const QString elsewhere = outside.filePath(QStringLiteral("library"));
        if (setting == QLatin1String("link")) {
            plantFile(elsewhere + QStringLiteral("/epub/B1/a.xhtml"));
            QVERIFY(QFile::link(elsewhere, f.path(QStringLiteral("books"))));
        } else if (setting != QLatin1String("no books folder")) {
            plantFile(f.path(QStringLiteral("books/epub/B1/a.xhtml")));
            plantFile(f.path(QStringLiteral("books/image/E1/p.jpg")));
            plantFile(f.path(QStringLiteral("books/pdf/B2.pdf")));
        }
        // Ownership changes for the books folder itself and not for the files inside it, so the
        // folder's own owner is what the deletion has to notice.
        if (setting == QLatin1String("owner"))
            QCOMPARE(::chown(QFile::encodeName(f.path(QStringLiteral("books"))).constData(), 65534, 65534), 0);
        // HOME is read before it is changed. The guard below puts it back on each way out,
        // including the early returns of failed checks, so that later rows do not run with the
        // fixture's folder as home.
        const QByteArray home = qgetenv("HOME");
        if (setting == QLatin1String("home"))
            qputenv("HOME", QFile::encodeName(f.appDir.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

        awaitTask(f.deletion->deleteAll());

        // The reset is done once the call returns.
        QVERIFY(f.database().getBooks().isEmpty());
        QVERIFY(f.database().getEpisodesWithBook().isEmpty());
        QCOMPARE(f.episodeRows(kDeletionEpisodeUuid), 0);
        QVERIFY(!f.hasViewer(kDeletionBookId));
        QVERIFY(!f.database().getHistory(kDeletionBookId).has_value());
        // Preferences are not part of the reset. This S1 is the session id, not the serial saved
        // above under the same text.
        QCOMPARE(f.prefs->getSessionId(), std::optional<QString>(QStringLiteral("S1")));
        for (const QString &file : stays)
            QVERIFY2(QFile::exists(f.path(file)), qPrintable(file));
        // For a link the files are looked up at the target, where they must still be. Otherwise
        // the file's presence has to be the opposite of booksGone, which also holds for the fresh
        // installation, where it was never planted.
        if (setting == QLatin1String("link"))
            QCOMPARE(filesBelow(elsewhere), QStringList{"epub/B1/a.xhtml"});
        else
            QCOMPARE(QFileInfo::exists(f.path(QStringLiteral("books/epub/B1/a.xhtml"))), !booksGone);
        if (booksGone)
            QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("books"))));
    }

    // --- Ids that are not plain names ---

    // Each operation refuses before it stops, reads or removes anything: rows and files carrying
    // such ids stay, and a download running meanwhile goes on ("" would otherwise stop them all).
    void unusableIdsDeleteNothing_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("id");
        // deleteAll and clearAll are left out because they take no id. Five operations with seven
        // ids make 35 rows.
        const QList<std::pair<const char *, Operation>> operations{
            {"deleteBook", Operation::deleteBookDeleted},          {"deleteBook kept", Operation::deleteBookKept},
            {"deleteEpisodeFiles", Operation::deleteEpisodeFiles}, {"deleteEpisode", Operation::deleteEpisode},
            {"deleteBookEpisodes", Operation::deleteBookEpisodes},
        };
        // Each of these would change meaning when joined to a folder: under books/epub, "" and
        // "B1/.." both lead back to books/epub itself, and ".." leads to books. The backslash
        // counts as a separator too.
        const QStringList ids{"", ".", "..", "../B1", "a/b", "B1/..", "x\\y"};
        for (const auto &[name, operation] : operations) {
            for (const QString &id : ids)
                QTest::addRow("%s \"%s\"", name, qPrintable(id)) << operation << id;
        }
    }
    void unusableIdsDeleteNothing()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, id);
        DeletionFixture f;
        const BookModel serial = f.saveBook(QStringLiteral("S1"), FileTypeCode::storyComic);
        // Rows are stored under the unusable id as a book, an episode and a viewer entry, so the
        // operation cannot pass by merely finding nothing to delete.
        f.saveBook(id, FileTypeCode::epub);
        f.saveBook(kDeletionBookId, FileTypeCode::epub);
        f.saveEpisode(id, serial, 1);
        f.saveEpisode(kDeletionEpisodeUuid, serial, 2);
        f.saveViewer(id);
        f.saveViewer(kDeletionBookId);
        // books/epub/a/b/c.xhtml lies exactly where the id "a/b" would point, and the other files
        // lie below the folders that the dotted ids would reach.
        const QStringList planted{"books/epub/B1/a.xhtml", "books/epub/a/b/c.xhtml", "books/image/E1/p.jpg",
                                  "books/pdf/B2.pdf", "cover_images/B1.png"};
        for (const QString &file : planted)
            plantFile(f.path(file));
        const QString runningId = QStringLiteral("B3");
        // Two mebibytes sent at the throttled rate keep the transfer going while the refusal is
        // checked. The bytes are not a real package, which does not matter because the test ends
        // before the transfer does.
        f.scriptSlowPackage(runningId, false, QByteArray(qsizetype{2} * 1024 * 1024, 'z'));
        auto running = std::make_shared<BookModel>(runningId);
        running->fileTypeCode = FileTypeCode::epub;
        const std::shared_ptr<Outcome> outcome = f.start(true, running);
        // Without this wait the refusal could be checked before the download had begun, and the
        // checks on the running transfer would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(isTransferring(*running), 10000);
        QVERIFY(!outcome->finished);

        QVERIFY(refusedAsUnusable(f.run(operation, id)));

        // The download must be untouched in three respects: it has not ended, the queue still
        // lists it, and no cancellation was requested. A token that was not set counts as not
        // cancelled.
        QVERIFY(!outcome->finished);
        QVERIFY(f.queue().isRunning(runningId));
        QVERIFY(!running->cancelToken || !running->cancelToken->isCancelled());
        QStringList expected = planted;
        expected.sort();
        QCOMPARE(f.storedFiles(), expected);
        for (const QString &book : {id, kDeletionBookId, QStringLiteral("S1")})
            QVERIFY2(f.database().getBook(book).has_value(), qPrintable(book));
        QCOMPARE(f.episodeRows(id), 1);
        QCOMPARE(f.episodeRows(kDeletionEpisodeUuid), 1);
        QVERIFY(f.hasViewer(id));
        QVERIFY(f.hasViewer(kDeletionBookId));
    }

    // --- Deleting what is being downloaded ---

    // The item was stored before, its files have gone missing, and a new transfer of it runs.
    // Each deletion stops the transfer and waits for its end before it touches a row, so that
    // nothing is left when it returns and nothing comes back afterwards.
    void deletionStopsTheRunningDownloadFirst_data()
    {
        // kind says whether a book or an episode is downloading, and storedBefore whether its row
        // exists beforehand. Without it the deletion has no stored row to find and must still stop
        // the transfer.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("storedBefore");

        using O = Operation;
        QTest::newRow("deleteBook, epub book") << O::deleteBookDeleted << "book"
                                               << "epub" << true;
        QTest::newRow("deleteBook kept, pdf book") << O::deleteBookKept << "book"
                                                   << "pdf" << true;
        // The deletion is given B1 while the item being transferred is E1, so the running episode
        // has to be found through the book it belongs to.
        QTest::newRow("deleteBook of a book whose episode runs") << O::deleteBookDeleted << "episode"
                                                                 << "epub" << false;
        QTest::newRow("deleteEpisodeFiles, story comic episode") << O::deleteEpisodeFiles << "episode"
                                                                 << "storyComic" << true;
        QTest::newRow("deleteEpisode, epub episode") << O::deleteEpisode << "episode"
                                                     << "epub" << true;
        QTest::newRow("deleteBookEpisodes, story comic episode") << O::deleteBookEpisodes << "episode"
                                                                 << "storyComic" << true;
        QTest::newRow("deleteAll, book") << O::deleteAll << "book"
                                         << "epub" << true;
        QTest::newRow("deleteAll, episode") << O::deleteAll << "episode"
                                            << "storyComic" << true;
        QTest::newRow("deleteAll, first download of a pdf") << O::deleteAll << "book"
                                                            << "pdf" << false;
        QTest::newRow("clearAll, first download") << O::clearAll << "book"
                                                  << "epub" << false;
    }
    void deletionStopsTheRunningDownloadFirst()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(bool, storedBefore);
        DeletionFixture f;
        const bool isEpisode = kind == QLatin1String("episode");
        auto book = std::make_shared<BookModel>(kDeletionBookId);
        book->fileTypeCode = typeNamed(type);
        book->contentThumbUrl = f.install() + QStringLiteral("/covers/B1.png");
        // The item is what the queue works on and what the test watches. For an episode it is
        // replaced below, and the embedded book is then a copy whose state does not follow the
        // download.
        DownloadItem item = book;
        if (isEpisode) {
            auto episode = std::make_shared<EpisodeModel>();
            episode->episodeUuid = kDeletionEpisodeUuid;
            episode->bookId = kDeletionBookId;
            episode->book = *book;
            episode->fileTypeCode = book->fileTypeCode;
            episode->sortNumber = 1;
            episode->imageUrl = f.install() + QStringLiteral("/images/E1.jpeg");
            item = episode;
        }
        // Saved before the watch on table changes is connected, so these writes do not count as
        // changes made during the transfer.
        if (storedBefore) {
            if (isEpisode)
                f.database().saveEpisode(*std::dynamic_pointer_cast<EpisodeModel>(item));
            else
                f.database().saveBook(*book);
        }
        // A whole package, so that a transfer left running would store it.
        const QByteArray body = type == QLatin1String("pdf")
            ? QByteArray(qsizetype{256} * 1024, 'p')
            : readStored(ZipFixtures(m_archives.path()).generatedBook(300, 1024));
        // The service is scripted and the queue asked under this id: the episode's uuid for an
        // episode, the book's id otherwise.
        const QString id = isEpisode ? kDeletionEpisodeUuid : kDeletionBookId;
        f.scriptSlowPackage(id, isEpisode, body);
        const std::shared_ptr<Outcome> outcome = f.start(true, item);
        QTRY_VERIFY_WITH_TIMEOUT(isTransferring(*item), 10000);
        QVERIFY(!outcome->finished);
        // Set as soon as a table changes while the download has not finished, and it stays set
        // after that. A deletion that removed rows first and stopped the transfer afterwards would
        // be caught here, although the final state might look the same.
        bool rowsChangedWhileRunning = false;
        const QMetaObject::Connection rowWatch
            = connect(&f.database(), &storage::DatabaseStateNotifier::tableChanged, this,
                      [&] { rowsChangedWhileRunning = rowsChangedWhileRunning || !outcome->finished; });

        // Operations on a whole book get B1 even when an episode is running, while deleteEpisode
        // and deleteEpisodeFiles get E1. deleteBookKept takes the item's id, which is B1 as its
        // single row downloads a book.
        const QString target = operation == Operation::deleteBookEpisodes || operation == Operation::deleteBookDeleted
            ? kDeletionBookId
            : id;
        awaitTask(f.run(operation, target));
        // The watch writes to local variables, and its context object outlives this function, so
        // it is disconnected before they go out of scope.
        disconnect(rowWatch);

        QVERIFY(outcome->finished);
        // The transfer must have ended by cancellation. Having simply finished would mean that the
        // deletion had waited for the whole package.
        QVERIFY(outcome->wasCancelled());
        QVERIFY(!rowsChangedWhileRunning);
        QVERIFY(!f.queue().isRunning(id));
        QCOMPARE(f.partFiles(), QStringList());
        // Unlike storedFiles this looks through the whole books folder, staging area included, so
        // leftovers of the stopped transfer count. A missing folder passes as well as an empty
        // one.
        QCOMPARE(filesBelow(f.path(QStringLiteral("books"))), QStringList());
        QVERIFY(!f.database().getBook(kDeletionBookId).has_value());
        QCOMPARE(f.episodeRows(kDeletionEpisodeUuid), 0);
        // The stopped download must not have led to anything being opened in the viewer.
        QVERIFY(f.viewer.opened.isEmpty());
    }
};

// Runs the tests with a core application and no display. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestContentDeletion)
#include "tst_content_deletion.moc"
