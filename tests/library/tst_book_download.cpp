/*
 * Runs whole book downloads against a scripted fake service and checks what each leaves behind:
 * files, database rows, queue entries, viewer calls, toasts and crash reports. A test scripts the
 * replies first, builds a book or episode item, and then either awaits it with run or lets it go
 * on in the background with start, which hands back an Outcome to poll. The stop tests need the
 * second form, because the stop has to arrive while a request, a transfer or the unzip is pending.
 * The item given to the flow is the object the queue holds, so its state can be watched from
 * outside. Failed and cancelled downloads share one closing check, expectNothingStored, whatever
 * step ended them. Queue rules and cover images are tested directly on the queue, without a full
 * download.
 */
#include "library/files/book_storage.h"
#include "service/exceptions/book_download_exceptions.h"
#include "service/http/network_state_notifier.h"
#include "service/http/network_util.h"
#include "service/http/retry_policy.h"
#include "storage/pref_helper.h"
#include "storage/state/database_state_notifier.h"
#include "support/download_fakes.h"
#include "support/fake_books.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using platform::ConnectionKind;

namespace {

// Sets up the service for one failing download.
using Script = std::function<void(Fixture &, ZipFixtures &)>;

// How a test stops a download: from the panel or the flows, while the service keeps a request
// waiting, during the unzip, or once the files are in place.
enum class CancelWay { cancelDownload, clearAll, libraryHangs, addressHangs, duringUnzip, oncePlaced };

} // namespace

// These stand outside the unnamed namespace because the macro specialises a template at global
// scope. Without them the data tables could not hold the types and QFETCH could not read them
// back.
Q_DECLARE_METATYPE(tindral::BookDownloadState)
Q_DECLARE_METATYPE(tindral::FileTypeCode)
Q_DECLARE_METATYPE(tindral::test::FakeReply)
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(CancelWay)

class TestBookDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_archives;
    // Archives are built in a temporary folder of the test object, apart from the storage of the
    // Fixture, so the checks for left-over files do not stumble over them. The folder is removed
    // with the test object.
    [[nodiscard]] ZipFixtures zips() const { return ZipFixtures(m_archives.path()); }

private Q_SLOTS:
    // --- The queue ---

    void downloadState_data()
    {
        QTest::addColumn<QList<BookDownloadState>>("states");
        QTest::addColumn<BookDownloadState>("expected");
        using S = BookDownloadState;
        // The rows fix a ranking for the queue as a whole: downloading comes before waiting,
        // waiting before done, and done before paused or failed. The answer is error only when
        // nothing but paused or failed items is held, so two paused books give error while one
        // paused and one finished book give done. An empty queue counts as done.
        QTest::newRow("empty") << QList<S>{} << S::done;
        QTest::newRow("waiting and done") << QList<S>{S::waiting, S::done} << S::waiting;
        QTest::newRow("downloading beats waiting") << QList<S>{S::waiting, S::downloading} << S::downloading;
        QTest::newRow("paused and done") << QList<S>{S::pause, S::done} << S::done;
        QTest::newRow("two paused") << QList<S>{S::pause, S::pause} << S::error;
        QTest::newRow("failed and paused") << QList<S>{S::error, S::pause} << S::error;
        QTest::newRow("failed and done") << QList<S>{S::error, S::done} << S::done;
    }
    void downloadState()
    {
        QFETCH(QList<BookDownloadState>, states);
        QFETCH(BookDownloadState, expected);
        Fixture f;
        for (const BookDownloadState state : states)
            f.queue().updateState(state, makeEpisode(f.install(), FileTypeCode::epub), 0.0);
        // Equal items replace each other in the queue, so the size shows that the episodes were
        // distinct and that each state of the row took part in the answer.
        QCOMPARE(f.queue().state().size(), std::size_t(states.size()));
        QCOMPARE(f.queue().downloadState(), expected);
    }

    void updateState_data()
    {
        QTest::addColumn<BookDownloadState>("state");
        QTest::addColumn<double>("progress"); // NaN stands for "no length known"
        QTest::addColumn<double>("expected"); // NaN: indeterminate
        // A column of doubles has no empty value, so NaN takes that place and the test turns it
        // into nullopt. NaN is unequal even to itself, which is why the test asks isnan instead of
        // comparing.
        const double none = std::numeric_limits<double>::quiet_NaN();
        using S = BookDownloadState;
        // Progress is held within 0 to 1: -0.25 becomes 0.0, while 1.75 and infinity both become
        // 1.0. A missing value stays missing and is not turned into 0.
        QTest::newRow("inside") << S::downloading << 0.4 << 0.4;
        QTest::newRow("below zero") << S::downloading << -0.25 << 0.0;
        QTest::newRow("above one") << S::downloading << 1.75 << 1.0;
        QTest::newRow("infinite") << S::downloading << std::numeric_limits<double>::infinity() << 1.0;
        QTest::newRow("no length") << S::downloading << none << none;
        QTest::newRow("done") << S::done << 1.0 << 1.0;
    }
    void updateState()
    {
        QFETCH(BookDownloadState, state);
        QFETCH(double, progress);
        QFETCH(double, expected);
        Fixture f;
        const auto book = makeBook(f.install(), FileTypeCode::pdfReadingBook);
        // Set beforehand, so that a missing token afterwards means it was dropped and not that it
        // was never there. Only the row that ends in done expects it gone; a running download
        // still needs it to be stopped.
        book->cancelToken = CancelToken::create();
        QSignalSpy changed(&f.queue(), &BookDownloadStateNotifier::changed);

        f.queue().updateState(state, book, std::isnan(progress) ? std::nullopt : std::optional<double>(progress));

        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.queue().state().size(), std::size_t(1));
        QCOMPARE(f.queue().state().begin()->get(), book.get());
        QCOMPARE(book->state, state);
        if (std::isnan(expected))
            QVERIFY(!book->loadPercentage.has_value());
        else
            QCOMPARE(book->loadPercentage, std::optional<double>(expected));
        QCOMPARE(book->cancelToken == nullptr, state == BookDownloadState::done);
        QCOMPARE(book->isAudio, std::optional<bool>(true));
        QVERIFY(book->downloadedAt.has_value());
    }

    // A book equal to a held one replaces it: the queue holds the object the flow works on.
    void updateStateHoldsTheObjectItWasGiven()
    {
        Fixture f;
        const auto first = makeBook(f.install(), FileTypeCode::epub);
        const auto second = makeBook(f.install(), FileTypeCode::epub);
        f.queue().updateState(BookDownloadState::pause, first, 0.0);
        f.queue().updateState(BookDownloadState::waiting, second, 0.0);
        QCOMPARE(f.queue().state().size(), std::size_t(1));
        // The two books compare equal, so only the pointers can tell them apart. A plain set
        // insert keeps the element already there, and the flow would then work on a book the queue
        // does not show.
        QCOMPARE(f.queue().state().begin()->get(), second.get());
        QCOMPARE(f.queue().downloadState(), BookDownloadState::waiting);
    }

    // A null string stands for an argument that is not given and reaches clear as nullopt. The
    // queue holds book B1, its episodes E1 and E2, and book B2. Book id and uuid together remove
    // just E1; the book id alone takes B1 with both episodes; with neither, nothing goes.
    void clear_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<QString>("episodeUuid");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("an episode of the book") << kBookId << "E1" << QStringList{"B1", "E2", "B2"};
        QTest::newRow("a book with its episodes") << kBookId << QString() << QStringList{"B2"};
        QTest::newRow("neither") << QString() << QString() << QStringList{"B1", "E1", "E2", "B2"};
    }
    void clear()
    {
        QFETCH(QString, bookId);
        QFETCH(QString, episodeUuid);
        QFETCH(QStringList, remaining);
        Fixture f;
        const QList<DownloadItem> items{makeBook(f.install(), FileTypeCode::epub),
                                        makeEpisode(f.install(), FileTypeCode::epub, true, QStringLiteral("E1")),
                                        makeEpisode(f.install(), FileTypeCode::epub, true, QStringLiteral("E2")),
                                        makeBook(f.install(), FileTypeCode::epub, QStringLiteral("B2"))};
        for (const DownloadItem &item : items)
            f.queue().updateState(BookDownloadState::done, item, 1.0);
        QSignalSpy changed(&f.queue(), &BookDownloadStateNotifier::changed);

        f.queue().clear(bookId.isNull() ? std::nullopt : std::optional(bookId),
                        episodeUuid.isNull() ? std::nullopt : std::optional(episodeUuid));

        QStringList held;
        // An episode is listed by its uuid and a book by its id, so B1 in the result means the
        // book itself and not one of its episodes. Both lists are sorted because the queue's order
        // is not under test.
        for (const DownloadItem &item : f.queue().state())
            held.append(item->episodeUuid.value_or(item->bookId.value_or(QString())));
        held.sort();
        remaining.sort();
        QCOMPARE(held, remaining);
        // Listeners hear of a clear once, even when three items go in one call, and not at all
        // when nothing was named.
        QCOMPARE(changed.size(), bookId.isNull() && episodeUuid.isNull() ? 0 : 1);
    }

    // The item stays as a paused copy, the others stay, and the stored book goes with its rows.
    void cancelDownloadPausesTheItemAndDeletesItsBook()
    {
        Fixture f;
        const auto book = makeBook(f.install(), FileTypeCode::epub);
        const auto token = CancelToken::create();
        f.queue().updateState(BookDownloadState::downloading, book, 0.5);
        // The test keeps the token in a local too, because the entry that replaces the book
        // carries none and the test still has to see that the token was cancelled.
        book->cancelToken = token;
        const auto episode = makeEpisode(f.install(), FileTypeCode::epub, true, kEpisodeUuid, QStringLiteral("B2"));
        f.queue().updateState(BookDownloadState::waiting, episode, 0.0);
        f.database().saveBook(*book);
        f.database().saveViewer(ViewerModel{.bookId = kBookId, .syncTime = 1});
        plant(f.path(QStringLiteral("books/epub/B1/a.xhtml")));
        QSignalSpy changed(&f.queue(), &BookDownloadStateNotifier::changed);

        // An id nobody holds changes nothing and sends no signal, so the one signal counted below
        // belongs to the real cancel.
        f.queue().cancelDownload(QStringLiteral("nobody"));
        QCOMPARE(changed.size(), 0);
        f.queue().cancelDownload(kBookId);

        QVERIFY(token->isCancelled());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.queue().state().size(), std::size_t(2));
        // The lookup goes by equality and finds the entry that took the book's place; the pointer
        // check then shows that it is another object. Whoever still holds the old book, such as a
        // download winding down, can no longer change the paused entry through it.
        const auto paused = f.queue().state().find(book);
        QVERIFY(paused != f.queue().state().end());
        QVERIFY(paused->get() != book.get());
        QCOMPARE((*paused)->state, std::optional(BookDownloadState::pause));
        QCOMPARE((*paused)->loadPercentage, std::optional(0.0));
        QVERIFY(!(*paused)->cancelToken);
        QVERIFY(f.queue().state().contains(episode));
        // The files go after cancelDownload has returned, hence the wait. The two row checks below
        // are not retried, so the rows have to be gone no later than the folder.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(f.path(QStringLiteral("books/epub/B1"))), 10000);
        QVERIFY(!f.database().getBook(kBookId).has_value());
        QVERIFY(!f.database().getViewer(kBookId).has_value());
    }

    // --- One download ---

    void downloadStoresAndOpens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<QList<FakeReply>>("package");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ZipTree>("expected");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<QStringList>("covers");

        const ZipFixtures f = zips();
        const QByteArray book = readFile(f.normalTree());
        const ZipTree tree = ZipFixtures::normalTreeFiles();
        // The archive holds a pdf and a folder that share the name abc. Both are stored under the
        // book's id: abc.pdf becomes B1.pdf and abc/page.txt becomes B1/page.txt.
        const QString readingPath = m_archives.filePath(QStringLiteral("reading.zip"));
        writeZip(readingPath,
                 {{.name = QStringLiteral("abc.pdf"), .content = "pdf of abc"},
                  {.name = QStringLiteral("abc/page.txt"), .content = "page"}});
        const QByteArray reading = readFile(readingPath);
        // Chunks of 128 bytes give a transfer several progress steps. The dropped variant breaks
        // off after 300 bytes, which is inside the third chunk (2 x 128 = 256), so part of the
        // package has already arrived when the connection goes.
        const StreamOptions small{.withLength = true, .chunkBytes = 128, .delayPerChunk = 0ms, .cutAfterBytes = {}};
        StreamOptions unknownLength = small;
        unknownLength.withLength = false;
        StreamOptions dropped = small;
        dropped.cutAfterBytes = 300;
        const QStringList bookCover{"B1.jpg"};

        QTest::newRow("epub book, known length")
            << "book" << FileTypeCode::epub << QList{FakeReply::stream(book, small)} << "books/epub/B1" << tree << false
            << bookCover;
        // Without a length no fraction can be worked out, so progress is reported as unknown, but
        // the stored result has to be the same tree.
        QTest::newRow("epub book, unknown length")
            << "book" << FileTypeCode::epub << QList{FakeReply::stream(book, unknownLength)} << "books/epub/B1" << tree
            << true << bookCover;
        // The first reply breaks off and the second is whole. The tree has to match exactly, so
        // bytes of the broken try may not spoil the archive, and the drop itself is not reported
        // as a failure.
        QTest::newRow("epub book, dropped once")
            << "book" << FileTypeCode::epub << QList{FakeReply::stream(book, dropped), FakeReply::stream(book, small)}
            << "books/epub/B1" << tree << false << bookCover;
        QTest::newRow("pdf book") << "book" << FileTypeCode::pdf << QList{FakeReply::stream(kPdfBody, small)}
                                  << "books/pdf/B1.pdf" << ZipTree{{"B1.pdf", kPdfBody}} << false << bookCover;
        QTest::newRow("pdf reading book")
            << "book" << FileTypeCode::pdfReadingBook << QList{FakeReply::stream(reading, small)} << "books/pdf/B1"
            << ZipTree{{"B1.pdf", "pdf of abc"}, {"B1/", {}}, {"B1/page.txt", "page"}} << false << bookCover;
        // An episode is stored under its own uuid, not under the id of its book. It brings two
        // pictures, the cover of the book and its own image, so two covers are expected where a
        // book has one.
        QTest::newRow("episode") << "episode" << FileTypeCode::epub << QList{FakeReply::stream(book, small)}
                                 << "books/epub/E1" << tree << false << QStringList{"B1.jpg", "E1.png"};
        // The same archive as above, but the file type sends it to books/image instead of
        // books/epub.
        QTest::newRow("story comic episode")
            << "episode" << FileTypeCode::storyComic << QList{FakeReply::stream(book, small)} << "books/image/E1"
            << tree << false << QStringList{"B1.jpg", "E1.png"};
    }
    void downloadStoresAndOpens()
    {
        QFETCH(QString, kind);
        QFETCH(FileTypeCode, type);
        QFETCH(QList<FakeReply>, package);
        QFETCH(QString, stored);
        QFETCH(ZipTree, expected);
        QFETCH(bool, indeterminate);
        QFETCH(QStringList, covers);
        Fixture f;
        const DownloadItem item = makeItem(kind, f.install(), type);
        // The uuid for an episode and the book id otherwise. The package address, the running
        // check and the viewer call all go by this one id.
        const QString id = item->episodeUuid.value_or(kBookId);
        f.scriptPackage(id, package, kind == QLatin1String("episode"));
        f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/B1.jpg"), image("cover of B1"));
        f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/E1.png"), image("image of E1"));
        // Has to be connected before the run starts, or the waiting step would already be over.
        QueueTrace trace(f.queue(), item);

        QVERIFY(f.run(false, item));

        // The finished item leaves the queue as the last step; an entry that stayed would keep
        // showing up in the panel's list after the book is stored.
        QCOMPARE(trace.steps, (QStringList{"waiting", "downloading", "done", "cleared"}));
        QCOMPARE(trace.indeterminate, indeterminate);
        for (const double fraction : trace.fractions)
            QVERIFY2(fraction >= 0.0 && fraction <= 1.0, qPrintable(QString::number(fraction)));
        // With a known length the last report has to be exactly 1.0; without one there is no final
        // fraction to hold it to.
        if (!indeterminate)
            QCOMPARE(trace.downloading.last(), 1.0);
        QVERIFY(f.queue().state().empty());
        QVERIFY(!f.queue().isRunning(id));

        QCOMPARE(storedTree(f.path(stored)), expected);
        // The downloaded archive is only a step on the way: once its content is in place, neither
        // the zip nor a part file may remain.
        QVERIFY(QDir(f.path(QStringLiteral("books/zip"))).isEmpty());
        QCOMPARE(f.partFiles(), QStringList());
        if (kind == QLatin1String("episode")) {
            // An episode's row has to come back with its book attached, not just exist.
            const std::optional<EpisodeModel> row = f.database().getEpisode(kEpisodeUuid);
            QVERIFY(row && row->book);
        } else {
            QVERIFY(f.database().getBook(kBookId).has_value());
        }

        QCOMPARE(f.viewer.opened.size(), 1);
        QCOMPARE(f.viewer.opened[0].kind, kind);
        QCOMPARE(f.viewer.opened[0].id, id);
        QCOMPARE(f.viewer.opened[0].location, kLocation);
        // The viewer call holds the host weakly, so it is locked for the comparison. Equal
        // pointers mean that the very host given to the flow was passed on.
        QCOMPARE(f.viewer.opened[0].host.lock(), std::shared_ptr<OpenBookHost>(f.host));

        const RecordedRequest library = f.service.lastRequest(FakeHost::apis, QStringLiteral("/v3/library/books/"));
        // The library is told the id of the book, B1, for an episode too; the uuid does not appear
        // in this request.
        QCOMPARE(QJsonDocument::fromJson(library.body).object(),
                 (QJsonObject{{QStringLiteral("books"), QJsonArray{kBookId}}}));
        // Compared as raw text, so a signature that was decoded and encoded again on its way would
        // be noticed.
        QCOMPARE(f.service.lastRequest(FakeHost::install, f.packagePath(id)).rawQuery, kSignature);
        // The download does not wait for its covers, so each file is polled for after the run has
        // returned.
        for (const QString &cover : covers) {
            const QByteArray bytes = cover.startsWith(u'B') ? "cover of B1" : "image of E1";
            QTRY_COMPARE_WITH_TIMEOUT(readFile(f.path(QStringLiteral("cover_images/") + cover)), bytes, 10000);
        }
        QVERIFY(f.prefs->getViewerWindowPosition().has_value());
        QVERIFY(f.overlays.toasts.isEmpty());
        QVERIFY(f.crashLog.reports.isEmpty());
    }

    // Each row breaks one step. It names the method that the failure's trace has to mention, the
    // service's code and message where there are any, and how many package requests may go out.
    // The count is a range because a dropped transfer is bound only from below; 0 to 0 means the
    // failure came before any transfer.
    void downloadFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("stateCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fewestPackageRequests");
        QTest::addColumn<int>("mostPackageRequests");

        // Expected wherever the service gave no message of its own: a dropped transfer, a bad
        // archive, a refused address, an empty error reply.
        const QString fallback = u"책 다운로드가 취소되었습니다."_s;
        const auto package = [](QList<FakeReply> replies) {
            return Script([replies](Fixture &f, ZipFixtures &) { f.scriptPackage(kBookId, replies); });
        };
        // The archive is built when the script runs and not while the table is filled, since only
        // then is there a ZipFixtures to build it with.
        const auto archive = [](std::function<QString(ZipFixtures &)> make) {
            return Script([make](Fixture &f, ZipFixtures &zips) {
                f.scriptPackage(kBookId, {FakeReply::stream(readFile(make(zips)))});
            });
        };
        // Scripts a complete, working package first and then answers the information request with
        // 403. Nothing later in the chain could fail, so the failure has to come from that step,
        // and the package is not asked for.
        const auto information = [](QByteArray body, bool isEpisode) {
            return Script([body, isEpisode](Fixture &f, ZipFixtures &) {
                f.scriptPackage(isEpisode ? kEpisodeUuid : kBookId, {FakeReply::stream(kPdfBody)}, isEpisode);
                f.service.on(FakeHost::apis, "GET",
                             isEpisode ? QStringLiteral("/v3/viewer/episode/down-pc/E1/")
                                       : QStringLiteral("/v3/viewer/download/B1/"),
                             FakeReply::rawJson(body, 403));
            });
        };
        StreamOptions cut;
        cut.cutAfterBytes = 100;
        cut.chunkBytes = 50;

        QTest::newRow("package refused with service codes")
            << "book" << package({FakeReply::rawJson(R"({"RESP_CD":"4055","RESP_MSG":"x"})", 403)}) << "_fileDownload"
            << "4055"
            << "x" << 1 << 1;
        // The code arrives as a JSON number here and as a string in the row above; either way the
        // failure carries it as text.
        QTest::newRow("package refused with a numeric code")
            << "book" << package({FakeReply::rawJson(R"({"RESP_CD":4056,"RESP_MSG":"y"})", 400)}) << "_fileDownload"
            << "4056"
            << "y" << 1 << 1;
        // Each try receives two chunks of 50 bytes and then loses the connection, 100 bytes into
        // 4096. The first request and every permitted retry must be seen, so the lower bound is 1
        // + kMaxRetries; the upper one is left open.
        QTest::newRow("every try drops") << "book" << package({FakeReply::stream(QByteArray(4096, 'z'), cut)})
                                         << "_fileDownload" << QString() << fallback << 1 + RetryPolicy::kMaxRetries
                                         << std::numeric_limits<int>::max();
        QTest::newRow("book information refused")
            << "book" << information(R"({"RESP_CD":"-50","RESP_MSG":"no right"})", false) << "_downloadNormalBook"
            << "-50"
            << "no right" << 0 << 0;
        // The episode address reports errors in another shape, code and message inside an errors
        // object. Both shapes have to end in the same two fields of the failure.
        QTest::newRow("episode information refused with errors")
            << "episode" << information(R"({"errors":{"code":5132,"message":"pay"}})", true) << "_downloadNormalBook"
            << "5132"
            << "pay" << 0 << 0;
        // From here on to the symlink row the transfer itself succeeds and the unpacking fails.
        // Exactly one package request is allowed: a bad archive is not downloaded again.
        QTest::newRow("damaged archive") << "book" << archive([](ZipFixtures &z) { return z.corruptEntry(); })
                                         << "unarchiveFiles" << QString() << fallback << 1 << 1;
        QTest::newRow("truncated archive") << "book" << archive([](ZipFixtures &z) { return z.truncated(); })
                                           << "unarchiveFiles" << QString() << fallback << 1 << 1;
        QTest::newRow("zip-slip") << "book" << archive([](ZipFixtures &z) {
            return z.withHostileName(QStringLiteral("slip"), QStringLiteral("../x"));
        }) << "unarchiveFiles" << QString()
                                  << fallback << 1 << 1;
        // The name goes down one level and then up three, so it ends two levels above the folder
        // it is unpacked into, even though it starts inside. Looking at the first part of the name
        // would not be enough to refuse it.
        QTest::newRow("zip-slip to the books folder") << "book" << archive([](ZipFixtures &z) {
            return z.withHostileName(QStringLiteral("slip2"), QStringLiteral("a/../../../x"));
        }) << "unarchiveFiles" << QString() << fallback
                                                      << 1 << 1;
        // On a Unix file system a backslash is an ordinary character and this would be a plain
        // file name, yet the archive is refused all the same.
        QTest::newRow("backslash name") << "book" << archive([](ZipFixtures &z) {
            return z.withHostileName(QStringLiteral("backslash"), QStringLiteral("..\\x"));
        }) << "unarchiveFiles" << QString()
                                        << fallback << 1 << 1;
        // The entry is not skipped: one link makes the whole archive fail and nothing of it is
        // kept.
        QTest::newRow("symlink entry") << "book" << archive([](ZipFixtures &z) {
            return z.specialEntry(QStringLiteral("link"), kZipModeSymlink);
        }) << "unarchiveFiles" << QString()
                                       << fallback << 1 << 1;
        // The address points at a sound archive that really exists on disk, so only its file
        // scheme can be the reason for the refusal. The install host is not asked at all.
        QTest::newRow("package address not http") << "book" << Script([](Fixture &f, ZipFixtures &zips) {
            f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
            f.service.on(FakeHost::apis, "GET", QStringLiteral("/v3/viewer/download/B1/"),
                         FakeReply::json(QJsonObject{
                             {QStringLiteral("download_url"), QUrl::fromLocalFile(zips.normalTree()).toString()},
                             {QStringLiteral("signature"), QString()}}));
        }) << "_fileDownload" << QString() << fallback
                                                  << 0 << 0;
        QTest::newRow("library refuses") << "book" << Script([](Fixture &f, ZipFixtures &) {
            f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"), FakeReply::empty(400));
        }) << "_addBookToLibrary" << QString()
                                         << fallback << 0 << 0;
        // A successful status is not enough: a reply that does not name the books counts as a
        // refusal, just like the 400 above.
        QTest::newRow("library reply without books") << "book" << Script([](Fixture &f, ZipFixtures &) {
            f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
            f.service.on(FakeHost::apis, "POST", QStringLiteral("/v3/library/books/"), FakeReply::json(QJsonObject{}));
        }) << "_addBookToLibrary" << QString() << fallback
                                                     << 0 << 0;
        // An episode without its book fails before its address is asked for; the test checks for
        // this kind that no information request was made.
        QTest::newRow("episode without its book")
            << "episode without book" << Script([](Fixture &f, ZipFixtures &zips) {
                   f.scriptPackage(kEpisodeUuid, {FakeReply::stream(readFile(zips.normalTree()))}, true);
               })
            << "_downloadNormalBook" << QString() << fallback << 0 << 0;
    }
    // Runs one row, catches the failure and then checks three things: what the exception says,
    // that nothing was stored, and that the queue is free again for the next download.
    void downloadFailures()
    {
        QFETCH(QString, kind);
        QFETCH(Script, script);
        QFETCH(QString, method);
        QFETCH(QString, stateCode);
        QFETCH(QString, message);
        QFETCH(int, fewestPackageRequests);
        QFETCH(int, mostPackageRequests);
        Fixture f;
        ZipFixtures archives = zips();
        script(f, archives);
        const DownloadItem item = makeItem(kind, f.install(), FileTypeCode::epub);
        const QString id = item->episodeUuid.value_or(kBookId);

        std::optional<BookDownloadFailException> failure;
        try {
            f.run(false, item);
        } catch (const BookDownloadFailException &e) {
            // Copied out of the handler so the checks can follow outside it. Had the run ended
            // without this exception, the empty optional fails the test on the next check.
            failure = e;
        }

        QVERIFY(failure.has_value());
        // A failure without a code and one with an empty code look the same here; rows where the
        // service gave none expect an empty string.
        QCOMPARE(failure->stateCode.value_or(QString()), stateCode);
        QCOMPARE(failure->message, message);
        // The trace has to hold the step in this exact form, for example "method :
        // _fileDownload()". A change to that text in the flow breaks every row.
        QVERIFY2(failure->stackTrace.contains(QStringLiteral("method : %1()").arg(method)),
                 qPrintable(failure->stackTrace));
        QCOMPARE(f.crashLog.reports.size(), 1);
        f.expectNothingStored();
        // The entries with a climbing path all end in x, so this looks for one that landed at the
        // top of the storage folder, next to books.
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("x"))));
        const qsizetype packageRequests = f.service.requests(FakeHost::install, f.packagePath(id)).size();
        QVERIFY2(packageRequests >= fewestPackageRequests && packageRequests <= mostPackageRequests,
                 qPrintable(QString::number(packageRequests)));
        if (kind == QLatin1String("episode without book"))
            QVERIFY(f.service.requests(FakeHost::apis, QStringLiteral("/v3/viewer/episode/down-pc/E1/")).isEmpty());
        QVERIFY(f.viewer.opened.isEmpty());
        QVERIFY(f.overlays.toasts.isEmpty());
        // A failed download never leaves the queue busy.
        QVERIFY(f.queue().downloadState() != BookDownloadState::waiting);
        QVERIFY(f.queue().downloadState() != BookDownloadState::downloading);
        QVERIFY(!f.queue().isRunning(id));
    }

    // The rows stop a download at successive points: while the library is asked, while the address
    // is asked for, during the transfer, during the unzip, and after the files are in place. The
    // later the stop, the more has to be taken away again.
    void cancelEndsWithNothingStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<CancelWay>("way");
        QTest::newRow("cancelDownload mid-transfer") << "book" << FileTypeCode::epub << CancelWay::cancelDownload;
        QTest::newRow("pdf, cancelDownload mid-transfer") << "book" << FileTypeCode::pdf << CancelWay::cancelDownload;
        QTest::newRow("clearAll mid-transfer") << "book" << FileTypeCode::epub << CancelWay::clearAll;
        QTest::newRow("episode, clearAll mid-transfer") << "episode" << FileTypeCode::epub << CancelWay::clearAll;
        QTest::newRow("clearAll while the library call hangs")
            << "book" << FileTypeCode::epub << CancelWay::libraryHangs;
        QTest::newRow("cancelDownload while the address is asked for")
            << "episode" << FileTypeCode::epub << CancelWay::addressHangs;
        QTest::newRow("during the unzip") << "book" << FileTypeCode::epub << CancelWay::duringUnzip;
        QTest::newRow("once unpacked") << "book" << FileTypeCode::epub << CancelWay::oncePlaced;
        QTest::newRow("pdf, once its file is in place") << "book" << FileTypeCode::pdf << CancelWay::oncePlaced;
    }
    void cancelEndsWithNothingStored()
    {
        QFETCH(QString, kind);
        QFETCH(FileTypeCode, type);
        QFETCH(CancelWay, way);
        Fixture f;
        const DownloadItem item = makeItem(kind, f.install(), type);
        const QString id = item->episodeUuid.value_or(kBookId);
        // Only these two ways stop in the middle of the transfer, so only they need a body slow
        // enough to be caught under way. The others send at full speed or hang on an earlier
        // request.
        const bool throttled = way == CancelWay::cancelDownload || way == CancelWay::clearAll;
        const QByteArray body = type == FileTypeCode::pdf ? QByteArray(qsizetype{64} * 1024, 'p')
                                                          : readFile(zips().generatedBook(300, 1024));
        f.scriptPackage(id, {FakeReply::stream(body, throttled ? kThrottled : StreamOptions{})},
                        kind == QLatin1String("episode"));
        const QString library = QStringLiteral("/v3/library/books/");
        const QString address = QStringLiteral("/v3/viewer/episode/down-pc/%1/").arg(id);
        if (way == CancelWay::libraryHangs)
            f.service.on(FakeHost::apis, "POST", library, FakeReply::stalled());
        if (way == CancelWay::addressHangs)
            f.service.on(FakeHost::apis, "GET", address, FakeReply::stalled());
        QueueTrace trace(f.queue(), item);
        bool acted = false;
        // Both signals can come many times, and cancelDownload itself emits changed. The flag is
        // set before the call, because the handler would otherwise enter cancelDownload again from
        // inside it: the item keeps its done state, since the paused entry is a copy.
        const auto cancelOnce = [&] {
            if (!acted) {
                acted = true;
                f.queue().cancelDownload(id);
            }
        };
        if (way == CancelWay::duringUnzip)
            connect(&f.queue(), &BookDownloadStateNotifier::unarchiveProgress, this, cancelOnce);
        if (way == CancelWay::oncePlaced) {
            // At done the files are in place but the run has not returned yet, so the stop has to
            // undo a download that looks complete. The item itself is watched, since its state is
            // set before the signal goes out.
            connect(&f.queue(), &BookDownloadStateNotifier::changed, this, [&] {
                if (item->state == BookDownloadState::done)
                    cancelOnce();
            });
        }

        const std::shared_ptr<Outcome> outcome = f.start(false, item);
        if (way == CancelWay::libraryHangs) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(FakeHost::apis, library).isEmpty(), 10000);
            // The call would hang for good on the stalled reply. clearAll has to end it and wait
            // for that end, so finished is checked right afterwards without polling.
            awaitTask(f.queue().clearAll());
            QVERIFY(outcome->finished);
            // The stop ended the call itself: it was not tried again.
            QCOMPARE(f.service.requests(FakeHost::apis, library).size(), 1);
        }
        if (way == CancelWay::addressHangs) {
            // The stop waits until the request has really reached the service; an earlier one
            // would test a download that had not got that far.
            QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests(FakeHost::apis, address).isEmpty(), 10000);
            f.queue().cancelDownload(id);
        }
        if (throttled) {
            // A fraction above zero shows that bytes have arrived. The check after it makes sure
            // the download is still going on, since a stop after its end would prove nothing.
            QTRY_VERIFY_WITH_TIMEOUT(!trace.downloading.isEmpty() && trace.downloading.last() > 0.0, 10000);
            QVERIFY(!outcome->finished);
            if (way == CancelWay::clearAll) {
                awaitTask(f.queue().clearAll());
                // Returned only once the download had ended: nothing of it is written later.
                QVERIFY(outcome->finished);
                QVERIFY(f.queue().state().empty());
            } else {
                f.queue().cancelDownload(id);
            }
        }
        // Well within the client's time-outs: a stop does not wait for them.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 10000);

        // Without a single progress signal the unzip row would not have stopped anything; this
        // makes sure that the handler ran.
        QVERIFY(acted || way != CancelWay::duringUnzip);
        QVERIFY(outcome->wasCancelled());
        // One toast saying that the user cancelled the download, and no crash report: a stop is
        // not treated as a failure.
        QCOMPARE(f.overlays.toasts, QStringList{u"사용자가 다운로드를 취소하였습니다."_s});
        f.expectNothingStored();
        QVERIFY(f.viewer.opened.isEmpty());
        QVERIFY(f.crashLog.reports.isEmpty());
        QVERIFY(!f.queue().isRunning(id));
        // cancelDownload leaves the item behind as paused, so that it can be resumed. The two ways
        // that go through clearAll leave no such entry and are left out here.
        if (way != CancelWay::clearAll && way != CancelWay::libraryHangs) {
            QCOMPARE(f.queue().state().size(), std::size_t(1));
            QCOMPARE((*f.queue().state().begin())->state, std::optional(BookDownloadState::pause));
        }
    }

    // A cancelled download whose end is announced after its queue and container are gone: the
    // deletion of the stored book, which waited for that end, touches neither.
    void cancelledDownloadEndingAfterTeardown()
    {
        // Declared outside the block because it is read after the fixture is gone.
        std::shared_ptr<Outcome> outcome;
        {
            Fixture f;
            StreamOptions stalling;
            stalling.cutAfterBytes = 2048;
            stalling.chunkBytes = 1024;
            // The service sends two chunks of 1024 bytes out of 64 KiB and then keeps the
            // connection open in silence. The transfer can neither finish nor fail by itself, so
            // the cancel is what ends it.
            stalling.stallAtCut = true;
            const auto book = makeBook(f.install(), FileTypeCode::pdf);
            f.scriptInformation(QStringLiteral("/v3/viewer/download/B1/"), kBookId);
            f.service.on(FakeHost::install, "GET", f.packagePath(kBookId),
                         FakeReply::stream(QByteArray(qsizetype{64} * 1024, 'p'), stalling));
            f.scriptLibrary();
            outcome = f.start(true, book);
            QTRY_VERIFY_WITH_TIMEOUT(book->state == BookDownloadState::downloading, 10000);
            f.queue().cancelDownload(kBookId);
            // Ended, but the end's announcement still queued: the teardown finds nothing to wait for.
            QVERIFY(QTest::qWaitFor([&outcome] { return outcome->finished; }, 10000));
        }
        // The run's end goes out through the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(outcome->wasCancelled());
    }

    // Stops exactly the downloads of the id, and returns once they have ended.
    void stopDownloads_data()
    {
        // Three downloads run: book B1, episode E1 of book B9, and book B2. No download is
        // registered under B9 itself, so that row shows that an episode is also found through its
        // book. A null id stands for all of them.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("stopped");
        QTest::newRow("a book id") << kBookId << QStringList{"B1"};
        QTest::newRow("the book id of an episode") << QStringLiteral("B9") << QStringList{"E1"};
        QTest::newRow("an episode uuid") << kEpisodeUuid << QStringList{"E1"};
        QTest::newRow("every download") << QString() << QStringList{"B1", "E1", "B2"};
    }
    void stopDownloads()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, stopped);
        Fixture f;
        // Each transfer stalls part way, so only a stop ends it.
        StreamOptions stalling;
        stalling.cutAfterBytes = 2048;
        stalling.chunkBytes = 1024;
        stalling.stallAtCut = true;
        // The keys are the ids the queue knows the downloads by, so one key serves for the package
        // address, the outcome and isRunning.
        const QMap<QString, DownloadItem> items{
            {"B1", makeBook(f.install(), FileTypeCode::pdf)},
            {"E1", makeEpisode(f.install(), FileTypeCode::epub, true, kEpisodeUuid, QStringLiteral("B9"))},
            {"B2", makeBook(f.install(), FileTypeCode::pdf, QStringLiteral("B2"))}};
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            f.scriptInformation(it.key() == kEpisodeUuid ? QStringLiteral("/v3/viewer/episode/down-pc/E1/")
                                                         : QStringLiteral("/v3/viewer/download/%1/").arg(it.key()),
                                it.key());
            f.service.on(FakeHost::install, "GET", f.packagePath(it.key()),
                         FakeReply::stream(QByteArray(qsizetype{64} * 1024, 'p'), stalling));
        }
        f.scriptLibrary();
        QMap<QString, std::shared_ptr<Outcome>> outcomes;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            outcomes.insert(it.key(), f.start(true, it.value()));
        // All three have to be in transfer before the stop, or a download that had not started yet
        // could pass for one that was left alone.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(items.cbegin(), items.cend(),
                        [](const DownloadItem &item) { return item->state == BookDownloadState::downloading; }),
            10000);

        awaitTask(f.queue().stopDownloads(id));

        // Read without polling, so each equality checks two things: a stopped download had already
        // ended when stopDownloads returned, and one that was not named is still running and not
        // cancelled.
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it) {
            const bool isStopped = stopped.contains(it.key());
            QVERIFY2(it.value()->finished == isStopped, qPrintable(it.key()));
            QVERIFY2(it.value()->wasCancelled() == isStopped, qPrintable(it.key()));
            QVERIFY2(f.queue().isRunning(it.key()) != isStopped, qPrintable(it.key()));
        }
        // The remaining transfers are stalled and would not end by themselves; they are stopped
        // here, while the fixture they work on still exists.
        awaitTask(f.queue().clearAll());
        for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
            QVERIFY2(it.value()->wasCancelled(), qPrintable(it.key()));
    }

    // A second download of a queued book is refused without a request; once paused it goes on.
    void secondDownloadRefusedWhileQueued()
    {
        Fixture f;
        f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
        // The entry is put in by hand and no download runs behind it, so it is the waiting state
        // alone that makes the next call answer false.
        f.queue().updateState(BookDownloadState::waiting, makeBook(f.install(), FileTypeCode::pdf), 0.0);

        QVERIFY(!f.run(false, makeBook(f.install(), FileTypeCode::pdf)));
        QVERIFY(f.service.requests().isEmpty());

        // Turns the waiting entry into a paused one, which no longer blocks. The package was
        // scripted from the start, so the earlier refusal did not come from a missing reply.
        f.queue().cancelDownload(kBookId);
        QVERIFY(f.run(true, makeBook(f.install(), FileTypeCode::pdf)));
        QCOMPARE(readFile(f.path(QStringLiteral("books/pdf/B1.pdf"))), kPdfBody);
    }

    // The panel resumes a book whose cancelled transfer is still winding down: the new download
    // waits for the old one to end, then stores the book.
    void resumeWaitsForTheCancelledDownload()
    {
        Fixture f;
        const QByteArray body = readFile(zips().generatedBook(60, 1024));
        // The first download gets the slow reply, so that it can be cancelled under way, and the
        // resumed one gets the same body at full speed.
        f.scriptPackage(kBookId, {FakeReply::stream(body, kThrottled), FakeReply::stream(body)});
        const auto book = makeBook(f.install(), FileTypeCode::epub);
        QueueTrace trace(f.queue(), book);
        const std::shared_ptr<Outcome> first = f.start(true, book);
        QTRY_VERIFY_WITH_TIMEOUT(!trace.downloading.isEmpty(), 10000);

        f.queue().cancelDownload(kBookId);
        // The queue's entry is now the paused copy and no longer the book of the first run;
        // resuming goes by that copy.
        const DownloadItem paused = *f.queue().state().begin();
        // cancelDownload returns before the old transfer has ended. Both downloads write to the
        // same book folder, so the second may not begin until the first has cleaned up.
        QVERIFY(f.queue().isRunning(kBookId));
        const bool resumed = f.run(true, paused);

        // Not polled: if the first were still going on when the second returned, the two had
        // overlapped. The full tree compared below would also show files that a late clean-up had
        // taken away.
        QVERIFY(first->finished);
        QVERIFY(first->wasCancelled());
        QVERIFY(resumed);
        QCOMPARE(storedTree(f.path(QStringLiteral("books/epub/B1"))), ZipFixtures::generatedBookFiles(60, 1024));
        QVERIFY(f.database().getBook(kBookId).has_value());
    }

    // In each row both the database row and the file are there, which together make a book count
    // as stored. The file is planted where its type belongs, a folder for epub and a single pdf
    // otherwise.
    void storedItemOpensWithoutTransfer_data()
    {
        QTest::addColumn<FileTypeCode>("type");
        QTest::addColumn<QString>("storedFile");
        QTest::addColumn<bool>("isDownloadOnly");
        QTest::newRow("epub, to read") << FileTypeCode::epub << "books/epub/B1/a.xhtml" << false;
        QTest::newRow("epub, download only") << FileTypeCode::epub << "books/epub/B1/a.xhtml" << true;
        QTest::newRow("pdf, to read") << FileTypeCode::pdf << "books/pdf/B1.pdf" << false;
    }
    void storedItemOpensWithoutTransfer()
    {
        QFETCH(FileTypeCode, type);
        QFETCH(QString, storedFile);
        QFETCH(bool, isDownloadOnly);
        Fixture f;
        // The package is ready to be served, so a needless transfer would succeed and show up in
        // the request count and in the changed file, not as an error.
        f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
        const auto book = makeBook(f.install(), type);
        f.database().saveBook(*book);
        plant(f.path(storedFile), "kept");

        QVERIFY(f.run(isDownloadOnly, book));

        // The library is told about the book even when it is stored already, and that is the
        // single request. The file still reads "kept", so it was not written again.
        const QList<RecordedRequest> requests = f.service.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, QStringLiteral("/v3/library/books/"));
        QCOMPARE(readFile(f.path(storedFile)), QByteArray("kept"));
        QCOMPARE(f.viewer.opened.size(), isDownloadOnly ? 0 : 1);
    }

    void offline_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("not stored") << false;
    }
    // Offline a stored book still opens; the item leaves the queue and the answer is false.
    void offline()
    {
        QFETCH(bool, stored);
        Fixture f;
        const auto book = makeBook(f.install(), FileTypeCode::epub);
        // The item starts out paused in the queue, so that its removal can be seen; with an empty
        // queue the check below would prove nothing.
        f.queue().updateState(BookDownloadState::pause, book, 0.0);
        if (stored) {
            f.database().saveBook(*book);
            plant(f.path(QStringLiteral("books/epub/B1/a.xhtml")));
        }
        // The change reaches the notifier through the event loop. A run started before that would
        // still take the network for connected and send requests.
        f.monitor.change({ConnectionKind::none});
        QTRY_COMPARE_WITH_TIMEOUT(f.container.read<NetworkStateNotifier>().state(), NetworkState::disconnected, 10000);

        QVERIFY(!f.run(false, book));

        QVERIFY(f.queue().state().empty());
        QCOMPARE(f.viewer.opened.size(), stored ? 1 : 0);
        QVERIFY(f.service.requests().isEmpty());
    }

    // A book folder that cannot be written: the message, no transfer, false.
    void permissionDeniedShowsTheMessage()
    {
        Fixture f;
        f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
        const auto book = makeBook(f.install(), FileTypeCode::epub);
        f.database().saveBook(*book);
        const QString folder = f.path(QStringLiteral("books/epub/B1"));
        QVERIFY(QDir().mkpath(folder));
        // Mode 0555 leaves reading and entering but takes writing away from everyone. The book
        // counts as stored, so the flow reaches the folder check; the mode is set back after the
        // run so that the folder can be removed.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

        bool result = true;
        {
            // Root may write whatever the mode says, so that privilege is given up for this block
            // only. Where this is not possible, the folder would stay writable and the test is
            // skipped.
            WithoutPermissionOverride asMember;
            if (!asMember.holds())
                QSKIP("cannot drop the permission override of root");
            result = f.run(false, book);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);

        QVERIFY(!result);
        QCOMPARE(f.host->messages,
                 QStringList{QStringLiteral("권한이 없습니다. 관리자 권한으로 실행하거나 폴더 권한을 확인해주세요.")});
        QCOMPARE(f.service.requests().size(), 1); // the library only
        QVERIFY(f.viewer.opened.isEmpty());
        QCOMPARE(f.queue().downloadState(), BookDownloadState::done);
    }

    void withoutViewerWindows_data()
    {
        QTest::addColumn<bool>("isDownloadOnly");
        QTest::newRow("to read") << false;
        QTest::newRow("download only") << true;
    }
    // The viewer's subsystem is not there: logged, and only a download-only call succeeds.
    void withoutViewerWindows()
    {
        QFETCH(bool, isDownloadOnly);
        // The false leaves out the viewer windows. The book is downloaded and stored in both rows;
        // they differ in the answer and in the log line, which appears only when a window was
        // wanted.
        Fixture f(false);
        ConsoleCapture console;
        f.scriptPackage(kBookId, {FakeReply::stream(kPdfBody)});
        const auto book = makeBook(f.install(), FileTypeCode::pdf);

        QCOMPARE(f.run(isDownloadOnly, book), isDownloadOnly);

        QCOMPARE(readFile(f.path(QStringLiteral("books/pdf/B1.pdf"))), kPdfBody);
        QVERIFY(f.database().getBook(kBookId).has_value());
        QCOMPARE(console.contains(QStringLiteral("no viewer windows are registered")), !isDownloadOnly);
    }

    void coverFallsBackToTheNoThumbnailImage_data()
    {
        QTest::addColumn<QString>("cover"); // "{install}" stands for the fake's install host
        // In none of these rows is there a usable http address: it is absent, leads to nothing, or
        // has the file or qrc scheme. All of them have to end with the same picture, and the last
        // two without reading what they point at.
        QTest::newRow("no address") << QString();
        QTest::newRow("address not found") << "{install}/covers/missing.jpg";
        QTest::newRow("local file") << "file:///etc/hostname";
        QTest::newRow("resource") << "qrc:/secret.png";
    }
    void coverFallsBackToTheNoThumbnailImage()
    {
        QFETCH(QString, cover);
        Fixture f;
        BookModel book(kBookId);
        book.fileTypeCode = FileTypeCode::epub;
        // A null cover leaves the book without any address. The placeholder is filled in only now,
        // because the fake's host is known once the fixture runs.
        if (!cover.isNull())
            book.contentThumbUrl = QString(cover).replace(QStringLiteral("{install}"), f.install());

        f.queue().downloadCoverImage(book);

        // The fallback picture is stored under the name the real cover would have had, extension
        // included, so a reader that works the name out from the address still finds it.
        const QString file
            = f.path(QStringLiteral("cover_images/B1.") + BookStorage::getImageExtension(book.contentThumbUrl));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(file), kNoThumbnail, 10000);
        QCOMPARE(f.partFiles(), QStringList());
    }

    // Every episode of one book fetches the book's cover into one file, without waiting for the
    // others. Here the two transfers overlap and the first ends last: each keeps to its own part
    // file, so the file ends as the last whole body to arrive, never a mixture, and no fetch
    // fails into the no-thumbnail fallback.
    void coverFetchesOfOneBookKeepApart()
    {
        Fixture f;
        const QByteArray slowBody(qsizetype{8} * 1024, 's');
        const QByteArray quickBody(qsizetype{32} * 1024, 'q');
        // The slow body takes 16 chunks of 512 bytes at 20 ms each, about 320 ms; the quick one
        // takes 32 chunks of 1024 bytes at 5 ms, about 160 ms. The second fetch therefore ends
        // first and the slow body is the last to be put in place.
        f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/B1.jpg"),
                     QList<FakeReply>{FakeReply::stream(slowBody, {true, 512, 20ms}),
                                      FakeReply::stream(quickBody, {true, 1024, 5ms})});
        for (const QString &uuid : {QStringLiteral("E1"), QStringLiteral("E2")})
            f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/%1.png").arg(uuid), image(uuid.toUtf8()));

        f.queue().downloadCoverImage(*makeEpisode(f.install(), FileTypeCode::epub, true, QStringLiteral("E1")));
        f.queue().downloadCoverImage(*makeEpisode(f.install(), FileTypeCode::epub, true, QStringLiteral("E2")));

        const QString cover = f.path(QStringLiteral("cover_images/B1.jpg"));
        // The quick body may be seen in the file for a while, so the test waits for the slow one
        // and for the part files to go. A shared part file would give a mixture that equals
        // neither body.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(cover) == slowBody && f.partFiles().isEmpty(), 10000);
        QCOMPARE(f.service.requests(FakeHost::install, QStringLiteral("/covers/B1.jpg")).size(), 2);
        QCOMPARE(readFile(f.path(QStringLiteral("cover_images/E2.png"))), QByteArray("E2"));
        QCOMPARE(f.service.requests(FakeHost::install, kNoThumbnailPath).size(), 0);
    }

    // The start-up's own configuration from the hosts file: the no-thumbnail picture is the fake
    // image host's, not the public address.
    void coverFallbackFollowsTheHostsFile()
    {
        Fixture f;
        // Has to be in place before flavorInitialize below, which takes its hosts from this file,
        // and stays until the test ends.
        const HostsFileOverride hosts(f.service);
        const QString picturePath = QStringLiteral("/images/common/no_thumbnail.png");
        f.service.on(FakeHost::install, "GET", picturePath, image("the image host's picture"));
        MemorySessionPreferences prefs;
        flavorInitialize(f.container.read<FlavorConfig>(), f.container.read<InternalNetwork>(), &prefs);

        // This book has no cover address at all, so the fetch goes straight to the fallback
        // picture and its address is the only one asked for.
        f.queue().downloadCoverImage(BookModel(kBookId));

        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.path(QStringLiteral("cover_images/B1.jpg"))),
                                  QByteArray("the image host's picture"), 10000);
        QCOMPARE(f.service.requests(FakeHost::install, picturePath).size(), 1);
    }

    // A cover host that never answers does not keep its fetch past the client: the fetch is
    // cancelled with its holder and asks for no fallback image then.
    void coverFetchEndsWithItsHolder()
    {
        // Created before the fixture and so destroyed after it: the line waited for below may be
        // written only while the fixture goes or later.
        ConsoleCapture console;
        {
            Fixture f;
            f.service.on(FakeHost::install, "GET", QStringLiteral("/covers/slow.jpg"), FakeReply::stalled());
            BookModel book(kBookId);
            book.contentThumbUrl = f.install() + QStringLiteral("/covers/slow.jpg");
            f.queue().downloadCoverImage(book);
            // The request has to be under way before the fixture goes, or there would be no fetch
            // to cancel.
            QTRY_VERIFY_WITH_TIMEOUT(!f.service.requests().isEmpty(), 10000);
        }
        // The one fetch ends with this line or with a failure instead: nothing is left to come.
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("downloadCoverImage cancelled")), 10000);
        QVERIFY2(!console.contains(QStringLiteral("downloadCoverImage failed")),
                 qPrintable(console.lines().join(u'\n')));
    }

    // The local run's books, as a page hands them over, land where their kind is stored.
    void localRunBooksDownloadIntoTheirFolders_data()
    {
        // The first bytes tell whether the right kind of file landed there: an XML declaration, a
        // PDF header or a PNG signature. The picture row asks for book 20003, but its folder
        // carries the episode's uuid, E20003-1.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("storedFile");
        QTest::addColumn<QByteArray>("leadingBytes");
        QTest::newRow("epub") << u"20001"_s << u"books/epub/20001/OEBPS/chapter1.xhtml"_s << QByteArray("<?xml");
        QTest::newRow("pdf") << u"20002"_s << u"books/pdf/20002.pdf"_s << QByteArray("%PDF-");
        QTest::newRow("picture episode") << u"20003"_s << u"books/image/E20003-1/001.png"_s << QByteArray("\x89PNG");
    }
    void localRunBooksDownloadIntoTheirFolders()
    {
        QFETCH(QString, id);
        QFETCH(QString, storedFile);
        QFETCH(QByteArray, leadingBytes);
        Fixture f;
        QTemporaryDir packages;
        const FakeBooks books(packages.path());
        answerBookDownloads(f.service, books);
        // The result is used without a check against the end, so each id in the table has to be
        // one of the fake books.
        const auto book = std::find_if(FakeBooks::all().cbegin(), FakeBooks::all().cend(),
                                       [&](const FakeBook &candidate) { return candidate.id == id; });
        const QJsonObject page = book->toJson();
        // The item is built from JSON, the way a page hands a book over. A book with an episode
        // uuid becomes an episode and any other a plain book, which decides both the address asked
        // and the folder used.
        const DownloadItem item = book->episodeUuid.isEmpty()
            ? DownloadItem(std::make_shared<BookModel>(BookModel::fromJson(page)))
            : DownloadItem(std::make_shared<EpisodeModel>(EpisodeModel::fromJson(page)));

        QVERIFY(f.run(true, item));

        QVERIFY2(readFile(f.path(storedFile)).startsWith(leadingBytes), qPrintable(storedFile));
        QCOMPARE(f.partFiles(), QStringList());
    }
};

QTEST_MAIN(TestBookDownload)
#include "tst_book_download.moc"
