/*
 * Runs extractArchive on well-formed, damaged, hostile and oversized archives and judges it by
 * what is on disk afterwards. A test resets a sandbox folder, runs the extraction through
 * awaitTask, and compares a snapshot of the folder with the tree it should hold. A success
 * replaces the target folder whole, while a refusal or a cancel must leave the sandbox exactly as
 * it was. The archives come from one ZipFixtures object built in initTestCase and are kept outside
 * the sandbox, so they do not appear in a snapshot.
 */
#include "library/zip/archive_extractor.h"
#include "service/exceptions/book_download_exceptions.h"
#include "support/await_task.h"
#include "support/zip_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <tuple>

using namespace tindral;
using namespace tindral::library;
using namespace tindral::test;

namespace {

// The LL makes the product 64-bit, so sizes such as 50 * kMegabyte (52428800) are worked out as
// qint64.
constexpr qint64 kMegabyte = 1024LL * 1024;

// Every entry below root, hidden ones included: files with their bytes, folders with a trailing
// "/", links with "@" and where they point. Leftover temporary folders and anything written
// outside the target show up here.
ZipTree snapshot(const QString &root)
{
    ZipTree tree;
    const QDir base(root);
    // System lets the listing include links that point nowhere and special files on Unix. Without
    // FollowSymlinks the walk lists a linked folder but does not go into it, so a link out of the
    // sandbox cannot pull foreign files into the tree.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = base.relativeFilePath(path);
        // Has to come before isDir(), which follows links: a link to a folder would otherwise be
        // recorded as a plain folder.
        if (info.isSymLink()) {
            tree.insert(relative + QLatin1Char('@'), info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            tree.insert(relative + QLatin1Char('/'), {});
        } else {
            // A file that cannot be opened gets a key of its own, so it cannot pass for an empty
            // file in a comparison.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                tree.insert(relative + QStringLiteral("!unreadable"), {});
            else
                tree.insert(relative, file.readAll());
        }
    }
    return tree;
}

// One line per entry, short enough for a failure message.
QStringList describe(const ZipTree &tree)
{
    // Tests compare these lists instead of the trees because QCOMPARE names the first differing
    // line of two string lists.
    QStringList lines;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const QByteArray &bytes = it.value();
        // Up to 40 bytes are shown as text. 41 bytes or more become the size and the first 12 hex
        // digits of the hash, which still tells apart two contents of equal length.
        lines.append(bytes.size() <= 40 ? it.key() + QStringLiteral(" = ") + QString::fromUtf8(bytes)
                                        : it.key()
                             + QStringLiteral(" = %1 bytes, sha1 %2")
                                   .arg(bytes.size())
                                   .arg(QString::fromLatin1(
                                       QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12))));
    }
    return lines;
}

// The sandbox as it should be once `folder` (relative) holds exactly `content`.
ZipTree withFolder(ZipTree tree, const QString &folder, const ZipTree &content)
{
    // The trailing slash limits the match to the folder itself: "books/epub/123/" does not catch a
    // sibling such as "books/epub/1234".
    const QString prefix = folder + QLatin1Char('/');
    // Drops the folder's own key too, since snapshot writes folders with the same trailing slash;
    // the next line puts it back. The tree was passed by value, so the caller's snapshot is
    // untouched.
    tree.removeIf([&](auto it) { return it.key().startsWith(prefix); });
    tree.insert(prefix, {});
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        tree.insert(prefix + it.key(), it.value());
    return tree;
}

} // namespace

// Qt Test runs initTestCase once before the rest and calls a _data function ahead of its test. The
// rows are built from m_fixtures, so it has to exist by then and cannot be created inside a test.
class tst_ArchiveExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void extractsOrRefuses_data();
    void extractsOrRefuses();
    void filterKeepsOnlyItsEntries_data();
    void filterKeepsOnlyItsEntries();
    void cancelLeavesTargetAsItWas_data();
    void cancelLeavesTargetAsItWas();
    void progressReachesTotalOnCallerThread();

private:
    // Three levels deep on purpose of the checks: a name like "../x" resolved against the target
    // lands in books/epub, still inside the sandbox, where snapshot can see it.
    static constexpr auto kTarget = "books/epub/123";

    // A subfolder of the temporary folder, so resetSandbox can delete it whole while the folder
    // owned by QTemporaryDir stays.
    [[nodiscard]] QString sandbox() const { return m_sandboxRoot.path() + QStringLiteral("/run"); }
    [[nodiscard]] QString target() const { return sandbox() + QLatin1Char('/') + QLatin1String(kTarget); }
    // A fresh sandbox holding a previously unpacked book at the target and a neighbour beside it.
    void resetSandbox();

    // Declared before m_fixtures and therefore destroyed after it, so the folder is still there
    // for as long as the object that was given its path.
    QTemporaryDir m_fixturesDir;
    QTemporaryDir m_sandboxRoot;
    std::unique_ptr<ZipFixtures> m_fixtures;
};

void tst_ArchiveExtractor::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so they can rely on both
    // folders and on m_fixtures.
    QVERIFY(m_fixturesDir.isValid());
    QVERIFY(m_sandboxRoot.isValid());
    m_fixtures = std::make_unique<ZipFixtures>(m_fixturesDir.path());
}

void tst_ArchiveExtractor::resetSandbox()
{
    // Also succeeds before the first run, when the folder does not exist yet: Qt reports true for
    // a missing folder.
    QVERIFY(QDir(sandbox()).removeRecursively());
    // Creates books/epub on the way, which the neighbour file below needs.
    QVERIFY(QDir().mkpath(target() + QStringLiteral("/old")));
    // The two files check opposite things: old/keep.txt has to vanish when a new book replaces the
    // folder, while neighbour.txt has to survive every outcome.
    for (const auto &[path, content] : {std::pair{target() + QStringLiteral("/old/keep.txt"), "the old book"},
                                        std::pair{sandbox() + QStringLiteral("/books/epub/neighbour.txt"), "beside"}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(content) > 0);
    }
}

// Each row gives an archive, its two limits and the outcome. Refused rows leave the expected tree
// empty, because extractsOrRefuses compares them with the earlier snapshot instead.
void tst_ArchiveExtractor::extractsOrRefuses_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<QString>("refusal"); // part of the error; empty: the archive is extracted
    QTest::addColumn<ZipTree>("expected");

    const ZipFixtures &f = *m_fixtures;
    // The default limits serve the rows that test something else; only the size and count rows
    // further down set their own.
    const qint64 bytes = kDefaultMaxExtractedBytes;
    const int entries = kDefaultMaxArchiveEntries;
    const QString climbing = QStringLiteral("parent folder segment");

    QTest::newRow("book tree") << f.normalTree() << bytes << entries << QString() << ZipFixtures::normalTreeFiles();
    // 600 KiB entries span several read chunks.
    QTest::newRow("generated book") << f.generatedBook(12, 600LL * 1024) << bytes << entries << QString()
                                    << ZipFixtures::generatedBookFiles(12, 600LL * 1024);

    // Not even an end record the reader accepts: nothing worth a folder.
    QTest::newRow("empty archive") << f.emptyArchive() << bytes << entries << u"damaged archive"_qs << ZipTree();
    QTest::newRow("truncated archive") << f.truncated() << bytes << entries << u"damaged archive"_qs << ZipTree();
    QTest::newRow("entry spoilt after writing")
        << f.corruptEntry() << bytes << entries << u"damaged archive"_qs << ZipTree();

    QTest::newRow("climbing name") << f.withHostileName(u"zip-slip"_qs, u"../x"_qs) << bytes << entries << climbing
                                   << ZipTree();
    // Starts with a harmless segment, so looking at the beginning of the name is not enough: "a"
    // goes down one level, the first ".." returns to the target and the second leaves it.
    QTest::newRow("climbing out of a folder")
        << f.withHostileName(u"zip-slip-nested"_qs, u"a/../../x"_qs) << bytes << entries << climbing << ZipTree();
    // Pointing into the sandbox, so that a wrongly honoured name would show up in it.
    QTest::newRow("absolute name") << f.withHostileName(u"absolute"_qs, sandbox() + u"/books/epub/escaped.txt"_qs)
                                   << bytes << entries << u"absolute name"_qs << ZipTree();
    // Only Windows reads "C:/x" as a drive path; elsewhere it is a relative name. The row has no
    // platform condition, so the refusal is expected everywhere.
    QTest::newRow("drive letter") << f.withHostileName(u"drive-letter"_qs, u"C:/x"_qs) << bytes << entries
                                  << u"drive letter"_qs << ZipTree();
    // The name is ..\x, a climb on Windows but a single odd file name on Unix. It must be refused
    // on both, and for the backslash itself.
    QTest::newRow("backslash climbing") << f.withHostileName(u"backslash"_qs, u"..\\x"_qs) << bytes << entries
                                        << u"backslash"_qs << ZipTree();
    // A C-style string ends at the NUL, so such a name can read differently depending on which
    // interface receives it.
    QTest::newRow("NUL in a name") << f.nulInName() << bytes << entries << u"NUL"_qs << ZipTree();
    QTest::newRow("symbolic link") << f.specialEntry(u"symlink"_qs, kZipModeSymlink) << bytes << entries
                                   << u"symbolic link"_qs << ZipTree();
    QTest::newRow("fifo") << f.specialEntry(u"fifo"_qs, kZipModeFifo) << bytes << entries << u"special file"_qs
                          << ZipTree();
    QTest::newRow("character device") << f.specialEntry(u"device"_qs, kZipModeCharDevice) << bytes << entries
                                      << u"special file"_qs << ZipTree();

    // With a cap of 10 * kMegabyte the expected text becomes "more than 10485760 bytes".
    const QString overBytes = QStringLiteral("more than %1 bytes");
    QTest::newRow("size bomb") << f.sizeBomb(50 * kMegabyte) << 10 * kMegabyte << entries
                               << overBytes.arg(10 * kMegabyte) << ZipTree();
    // Headers claiming 1 KiB for 50 MB: what is written is what counts.
    QTest::newRow("size bomb with lying headers")
        << f.lyingSizeBomb(50 * kMegabyte, 1024) << 10 * kMegabyte << entries << u"damaged archive"_qs << ZipTree();
    // No single entry passes the cap; together they do.
    QTest::newRow("bytes over the cap across entries")
        << f.spreadBytes(3, 4 * kMegabyte) << 10 * kMegabyte << entries << overBytes.arg(10 * kMegabyte) << ZipTree();
    // 2 x 4096 = 8192 bytes is exactly the cap and must pass: the limit is the largest size
    // allowed, not the first one refused.
    QTest::newRow("bytes at the cap") << f.spreadBytes(2, 4096) << qint64(8192) << entries << QString()
                                      << ZipFixtures::spreadBytesFiles(2, 4096);
    // Eleven entries against a limit of 10 are refused, while the next row's ten are extracted,
    // which pins the count limit as inclusive too.
    QTest::newRow("entries over the cap")
        << f.manyEntries(11) << bytes << 10 << u"more than 10 entries"_qs << ZipTree();
    QTest::newRow("entries at the cap") << f.manyEntries(10) << bytes << 10 << QString()
                                        << ZipFixtures::manyEntriesFiles(10);
}

void tst_ArchiveExtractor::extractsOrRefuses()
{
    QFETCH(QString, archive);
    QFETCH(qint64, maxBytes);
    QFETCH(int, maxEntries);
    QFETCH(QString, refusal);
    QFETCH(ZipTree, expected);

    resetSandbox();
    const ZipTree before = snapshot(sandbox());
    ExtractOptions options;
    options.limits = {.maxTotalBytes = maxBytes, .maxEntries = maxEntries};

    if (refusal.isEmpty()) {
        awaitTask(extractArchive(archive, target(), options));
        // The old book is replaced whole; nothing else in the sandbox changes.
        QCOMPARE(describe(snapshot(sandbox())), describe(withFolder(before, QLatin1String(kTarget), expected)));
        // Ends the success rows here; below this point an extraction that completes counts as a
        // failure.
        return;
    }
    // Caught by hand rather than with QVERIFY_THROWS_EXCEPTION because the message is needed: a
    // refusal for the wrong reason has to fail the row.
    try {
        awaitTask(extractArchive(archive, target(), options));
        QFAIL("the archive was extracted");
    } catch (const ArchiveError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(refusal), error.what());
    }
    // The old book stays, nothing is written beside it, no temporary folder is left.
    QCOMPARE(describe(snapshot(sandbox())), describe(before));
}

void tst_ArchiveExtractor::filterKeepsOnlyItsEntries_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("refused");

    QTest::newRow("voices among other entries") << m_fixtures->voices() << false;
    // The filter would skip the climbing entry; the archive is refused all the same.
    QTest::newRow("hostile entry outside the kept folder") << m_fixtures->voices(true) << true;
}

void tst_ArchiveExtractor::filterKeepsOnlyItsEntries()
{
    QFETCH(QString, archive);
    QFETCH(bool, refused);

    resetSandbox();
    const ZipTree before = snapshot(sandbox());
    // Does not exist before the run, so the refused row also shows that no empty target folder is
    // left behind.
    const QString voicesTarget = sandbox() + QStringLiteral("/voices-unpacked");
    ExtractOptions options;
    // The slash keeps the match to entries inside the folder; a file named "voices.txt" would be
    // skipped.
    options.filter = [](const QString &name) { return name.startsWith(QStringLiteral("voices/")); };

    if (refused) {
        QVERIFY_THROWS_EXCEPTION(ArchiveError, awaitTask(extractArchive(archive, voicesTarget, options)));
        QCOMPARE(describe(snapshot(sandbox())), describe(before));
    } else {
        awaitTask(extractArchive(archive, voicesTarget, options));
        QCOMPARE(describe(snapshot(sandbox())),
                 describe(withFolder(before, QStringLiteral("voices-unpacked"), ZipFixtures::voicesFiles())));
    }
}

void tst_ArchiveExtractor::cancelLeavesTargetAsItWas_data()
{
    QTest::addColumn<bool>("cancelBeforeStart");

    QTest::newRow("cancelled before it starts") << true;
    QTest::newRow("cancelled inside a large entry") << false;
}

void tst_ArchiveExtractor::cancelLeavesTargetAsItWas()
{
    QFETCH(bool, cancelBeforeStart);

    // The large entry passes the byte cap: were the cancel honoured only between entries, the
    // extraction would run on into the cap and fail with ArchiveError instead.
    const QString archive = m_fixturesDir.filePath(QStringLiteral("cancel.zip"));
    // Written here and not taken from the fixtures, since the filter below depends on these entry
    // names and on the 20 MB entry being larger than the 10 MB cap.
    writeZip(archive,
             {{.name = u"first.txt"_qs, .content = "first"},
              {.name = u"large.bin"_qs, .zeroBytes = 20 * kMegabyte},
              {.name = u"last.txt"_qs, .content = "last"}});
    resetSandbox();
    const ZipTree before = snapshot(sandbox());

    // The two semaphores form a handshake: the worker releases atLargeEntry when it arrives, then
    // waits on goOn until the test lets it continue.
    QSemaphore atLargeEntry;
    QSemaphore goOn;
    const auto token = CancelToken::create();
    ExtractOptions options;
    options.limits.maxTotalBytes = 10 * kMegabyte;
    options.cancel = token;
    // Holds the worker just before the large entry until the test has cancelled.
    options.filter = [&](const QString &name) {
        if (name == u"large.bin"_qs) {
            atLargeEntry.release();
            // The ten second limit keeps the worker from waiting for ever if the test never gives
            // the signal.
            goOn.tryAcquire(1, 10000);
        }
        return true;
    };
    // A failing check returns from the function at once and would skip the release further down;
    // the guard lets the worker go on that path as well.
    auto releaseWorker = qScopeGuard([&] { goOn.release(); });

    if (cancelBeforeStart)
        token->cancel(u"stopped by the member"_qs);
    // A QCoro task starts running when it is called, not when it is awaited, so the worker can
    // reach the filter while the test waits below.
    QCoro::Task<void> extraction = extractArchive(archive, target(), options);
    if (!cancelBeforeStart) {
        // Processes events while waiting. After this the worker is known to stand in the filter
        // for large.bin.
        QTRY_VERIFY_WITH_TIMEOUT(atLargeEntry.available() == 1, 10000);
        token->cancel(u"stopped by the member"_qs);
        // Must follow the cancel: released first, the worker could run on into the cap before the
        // token is set.
        goOn.release();
    }
    try {
        awaitTask(std::move(extraction));
        QFAIL("the extraction was not cancelled");
    } catch (const BookDownloadCancelException &cancel) {
        // The reason is checked only in the row that cancels before the start; the other row asks
        // for the exception type alone.
        if (cancelBeforeStart)
            QCOMPARE(cancel.error, u"stopped by the member"_qs);
    } catch (const ArchiveError &error) {
        // Reached if the byte cap stops the run before the cancel does.
        QFAIL(error.what());
    }
    QCOMPARE(describe(snapshot(sandbox())), describe(before));
}

void tst_ArchiveExtractor::progressReachesTotalOnCallerThread()
{
    constexpr int kEntries = 40;
    const QString archive = m_fixtures->manyEntries(kEntries);
    resetSandbox();
    // Parents that do not exist yet are created.
    const QString newTarget = sandbox() + QStringLiteral("/a/b/c");

    // Calls are recorded with their thread and checked afterwards, because a failing QCOMPARE
    // inside the callback would return only from the callback.
    QList<std::tuple<qint64, qint64, QThread *>> calls;
    ExtractOptions options;
    options.progress = [&](qint64 done, qint64 total) { calls.append({done, total, QThread::currentThread()}); };
    awaitTask(extractArchive(archive, newTarget, options));

    // Without this an empty list would skip the loop below unnoticed, and constLast() needs at
    // least one element.
    QVERIFY(!calls.isEmpty());
    qint64 previous = 0;
    for (const auto &[done, total, thread] : std::as_const(calls)) {
        QCOMPARE(thread, QThread::currentThread());
        QCOMPARE(total, qint64(kEntries));
        // Reports may skip ahead, say from 8 to 20, but may not repeat, go back or pass the total.
        // As previous starts at 0, a first report of 0 fails.
        QVERIFY2(done > previous && done <= total, qPrintable(QStringLiteral("%1 after %2").arg(done).arg(previous)));
        previous = done;
    }
    QCOMPARE(std::get<0>(calls.constLast()), qint64(kEntries));
    // The snapshot is rooted at the new target, so its keys carry no "a/b/c/" and match the
    // fixture's list directly.
    QCOMPARE(describe(snapshot(newTarget)), describe(ZipFixtures::manyEntriesFiles(kEntries)));
}

// Provides the event loop that waiting for a task needs, without requiring a display.
QTEST_GUILESS_MAIN(tst_ArchiveExtractor)
#include "tst_archive_extractor.moc"
