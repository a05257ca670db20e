// The database's write-ahead log: the mode every open sets, the rights of the files beside
// db.sqlite, what a killed process keeps and what a clean close leaves.

#include "holder_fixture.h"

#include "platform/app_paths.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace tindral;
using namespace tindral::storage;
using namespace tindral::test;

namespace {

// Runs this executable as a child that saves one highlight and waits to be killed.
constexpr auto kSaveAndWait = "--save-highlight-and-wait";
// The child prints this once saveHighlight has returned. The parent compares it with a trimmed
// line, so the text must have no blanks at its ends.
constexpr auto kCommitted = "committed";
// Applies twice over: once to the wait for the child's line, then afresh to the wait for its end
// after the kill.
constexpr int kChildTimeoutMs = 10000;

const QString kBook = QStringLiteral("300");

// Builds an equal value on each call. The child saves one and the parent compares with its own, so
// the two processes need to pass no data but the folder.
Highlight highlight()
{
    return {.cfi = QStringLiteral("epubcfi(/6/8,/1:0,/1:12)"),
            .location = QStringLiteral("epubcfi(/6/8)"),
            .preview = QStringLiteral("등대지기의 마지막 편지"),
            .color = QStringLiteral("yellow"),
            .deleteYn = false,
            .updatedAt = 1000,
            .isPushed = false,
            .bookId = kBook};
}

// SQLite forms both names by appending to the whole file name: db.sqlite gives db.sqlite-wal and
// db.sqlite-shm.
QString wal(const QString &path) { return path + QStringLiteral("-wal"); }
QString shm(const QString &path) { return path + QStringLiteral("-shm"); }

// Masks out the owner's bits: owner read and write plus group read leaves ReadGroup and fails. A
// missing file reports no permissions at all and would pass, so check that it exists first.
bool ownerOnly(const QString &file)
{
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    return (QFile::permissions(file) & others) == QFile::Permissions();
}

// Reads the first column of the first row; -1 means the query gave no row.
qint64 integer(sqlite::Connection &db, const QString &sql)
{
    const auto statement = db.prepare(sql);
    return statement->step() ? statement->int64(0) : -1;
}

// The child: the database of the support folder `dir`, through the same objects the client uses.
int saveHighlightAndWait(const QString &dir)
{
    // Must precede the AppDatabase, so that it opens the file in the parent's folder.
    platform::setAppSupportDirOverride(dir);
    AppDatabase database;
    DatabaseStateNotifier holder(database);
    holder.saveHighlight(highlight());
    // Printed only after the save has returned, so a parent that reads it may kill at once.
    std::printf("%s\n", kCommitted);
    // Output to a pipe is held in a buffer. Without the flush the child would block on its input
    // with the line unsent, and the parent would run into its timeout.
    std::fflush(stdout);
    // Killed here. Should the parent be gone instead, its end of the pipe closes: leave as killed.
    while (std::getchar() != EOF) {
    }
    // Returning would run the destructors of `holder` and `database`; _Exit skips them.
    std::_Exit(1);
}

} // namespace

class TestDatabaseJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openUsesWriteAheadLog_data()
    {
        QTest::addColumn<int>("storedVersion"); // 0: no file yet
        QTest::addColumn<bool>("readableByOthers");
        QTest::addColumn<int>("expectedVersion");
        QTest::newRow("new file") << 0 << false << AppDatabase::kSchemaVersion;
        QTest::newRow("version-1 file readable by others") << 1 << true << AppDatabase::kSchemaVersion;
        QTest::newRow("current file readable by others")
            << AppDatabase::kSchemaVersion << true << AppDatabase::kSchemaVersion;
        // Opening must not lower a version number above its own, so the expected value is the
        // stored one.
        QTest::newRow("newer file") << AppDatabase::kSchemaVersion + 1 << false << AppDatabase::kSchemaVersion + 1;
    }

    void openUsesWriteAheadLog()
    {
        QFETCH(int, storedVersion);
        QFETCH(bool, readableByOthers);
        QFETCH(int, expectedVersion);
        TempAppDir dir;
        ConsoleCapture console;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        if (storedVersion > 0) {
            // For the newer file this writes the current schema, as the cap stops at
            // kSchemaVersion; only the number set next is one higher.
            writeOldSchema(path, std::min(storedVersion, int(AppDatabase::kSchemaVersion)));
            // The temporary connection ends with this statement, so it is gone before AppDatabase
            // opens the file.
            sqlite::Connection(path).setUserVersion(storedVersion);
        }
        // Needs an existing file, so a data row may set this only with a storedVersion above 0.
        if (readableByOthers)
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

        AppDatabase database;
        sqlite::Connection &db = database.connection();
        // A write on the open connection, so that the log and its index exist when the loop below
        // looks for them.
        db.exec(QStringLiteral("INSERT INTO member_info (member_seq) VALUES (7);"));

        QCOMPARE(db.journalMode(), QStringLiteral("wal"));
        // SQLite keeps this setting per connection, not in the file, so it has to be asked of the
        // database's own connection.
        QCOMPARE(integer(db, QStringLiteral("PRAGMA synchronous;")), qint64(AppDatabase::kSyncLevel));
        QCOMPARE(db.userVersion(), expectedVersion);
        for (const QString &file : {path, wal(path), shm(path)}) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            QVERIFY2(ownerOnly(file), qPrintable(file));
        }
    }

    void committedRowOutlivesAKilledProcess()
    {
        TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        QProcess child;
        // Only the error channel goes through to the test's own; standard output stays readable
        // here for the committed line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSaveAndWait), dir.path()});
        QVERIFY(child.waitForStarted());

        QDeadlineTimer deadline(kChildTimeoutMs);
        QByteArray line;
        // Lines already received are read before waiting again, and other output is skipped.
        // waitForReadyRead also fails when the child ends early, which leaves the loop without
        // using up the timeout.
        while (line != kCommitted && !deadline.hasExpired()) {
            if (child.canReadLine())
                line = child.readLine().trimmed();
            else if (!child.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        QCOMPARE(line, QByteArray(kCommitted));
        child.kill();
        QVERIFY(child.waitForFinished(kChildTimeoutMs));
        // Had the child left through its own _Exit, this would be NormalExit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Never closed, so never checkpointed: the row is in the log alone.
        QVERIFY(QFile::exists(wal(path)));

        // Opening the file again makes SQLite recover the committed row from the log.
        AppDatabase database;
        DatabaseStateNotifier holder(database);
        const QList<Highlight> stored = holder.getHighlights(kBook);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().cfi, highlight().cfi);
        QCOMPARE(stored.first().preview, highlight().preview);
    }

    void cleanCloseLeavesTheRowsInTheFile_data()
    {
        QTest::addColumn<bool>("statementOutlivesClose");
        QTest::newRow("holder closes") << false;
        QTest::newRow("a statement is still prepared at the close") << true;
    }

    void cleanCloseLeavesTheRowsInTheFile()
    {
        QFETCH(bool, statementOutlivesClose);
        HolderFixture fixture;
        const QString path = fixture.dir.filePath(QStringLiteral("db.sqlite"));
        fixture.holder->saveHighlight(highlight());
        // Shows that there is a log to remove, so its absence later is the work of the close.
        QVERIFY(QFile::exists(wal(path)));
        std::unique_ptr<sqlite::Statement> statement;
        if (statementOutlivesClose)
            statement = fixture.db().prepare(QStringLiteral("SELECT COUNT(*) FROM highlight_drift;"));

        // SQLite cannot finish closing a connection while one of its statements is not finalized.
        // The files are therefore checked only after the reset below, which does nothing in the
        // first data row.
        fixture.holder->close();
        statement.reset(); // finalized only now

        QVERIFY(!QFile::exists(wal(path)));
        QVERIFY(!QFile::exists(shm(path)));
        // Opened after the two checks, since a new connection may create both files again. With no
        // log left, the count can only come from db.sqlite itself.
        sqlite::Connection db(path);
        QCOMPARE(integer(db, QStringLiteral("SELECT COUNT(*) FROM highlight_drift;")), 1);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before qExec, which would take the option for one of its own arguments. The count of
    // 3 is the program, the option and the folder.
    if (argc == 3 && qstrcmp(argv[1], kSaveAndWait) == 0)
        return saveHighlightAndWait(QString::fromLocal8Bit(argv[2]));
    TestDatabaseJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_journal.moc"
