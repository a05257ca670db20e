/*
 * Checks when and how the app's SQLite file comes into being, and what opening does with a file
 * that is already there. Constructing AppDatabase touches nothing; the first connection() call
 * opens db.sqlite in the temporary folder, creates tables and sets the version, or moves the state
 * to failed. Tests prepare a file through a plain sqlite::Connection, then let AppDatabase open it
 * and compare the tables, version and rows. The TempAppDir is declared before the database, so the
 * folder outlives the connection using it.
 */
#include "storage/app_database.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

using namespace tindral;
using namespace tindral::storage;

namespace {
// Sorting by rowid lists the tables in the order they were created, which lets the result be
// compared with AppDatabase::tables() element by element. The name filter drops SQLite's own
// tables, such as sqlite_sequence, which an AUTOINCREMENT column brings in.
QStringList tableNames(sqlite::Connection &db)
{
    QStringList names;
    auto select = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid;"));
    while (select->step())
        names << select->text(0);
    return names;
}

// Reads the version through a connection of its own, so the answer comes from the file and not
// from the AppDatabase under test.
int fileVersion(const QString &path)
{
    sqlite::Connection db(path);
    return db.userVersion();
}
} // namespace

class TestAppDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsANewFileInTheSupportFolder()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        AppDatabase database;
        QCOMPARE(database.state(), AppDatabase::State::notOpened);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("db.sqlite")))); // construction does no I/O

        sqlite::Connection &db = database.connection();
        QCOMPARE(database.state(), AppDatabase::State::open);
        QCOMPARE(db.userVersion(), AppDatabase::kSchemaVersion);
        QStringList expected;
        for (const TableSchema &table : AppDatabase::tables())
            expected << table.name;
        QCOMPARE(tableNames(db), expected);
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        // Masking leaves just the bits in question: the comparison fails if group or others may
        // read the file, whatever the owner's bits are.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(QFile::permissions(dir.path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void existingFileAtCurrentVersionIsUsedAsItIs()
    {
        test::TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        {
            // The inner block closes the first database before the second one opens, so the row
            // read below must have come from disk.
            AppDatabase database;
            database.connection().exec(
                QStringLiteral("INSERT INTO preferences_drift (id, preference_json) VALUES (1, '{\"a\":\"b\"}');"));
        }
        AppDatabase reopened;
        auto select = reopened.connection().prepare(QStringLiteral("SELECT preference_json FROM preferences_drift;"));
        QVERIFY(select->step());
        QCOMPARE(select->text(0), QStringLiteral("{\"a\":\"b\"}"));
        QCOMPARE(fileVersion(path), AppDatabase::kSchemaVersion);
    }

    void halfCreatedFileIsCompleted()
    {
        test::TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        {
            // Only one table is created and the version is left at SQLite's default of 0, which is
            // how a creation that stopped halfway looks.
            sqlite::Connection db(path);
            db.exec(AppDatabase::preferencesDrift().createSql());
            db.exec(QStringLiteral("INSERT INTO preferences_drift (preference_json) VALUES ('{}');"));
        }
        AppDatabase database;
        QCOMPARE(database.connection().userVersion(), AppDatabase::kSchemaVersion);
        QCOMPARE(tableNames(database.connection()).size(), AppDatabase::tables().size());
        auto count = database.connection().prepare(QStringLiteral("SELECT COUNT(*) FROM preferences_drift;"));
        count->step();
        QCOMPARE(count->int64(0), 1); // the existing table was left untouched
    }

    void newerFileKeepsItsVersion()
    {
        test::TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        {
            sqlite::Connection db(path);
            db.exec(AppDatabase::tables().first().createSql());
            // The case holds only while 27 is above kSchemaVersion; raise it if the schema ever
            // gets there.
            db.setUserVersion(27);
        }
        AppDatabase database;
        QCOMPARE(database.connection().userVersion(), 27);
    }

    void failedCreationFailsEveryLaterStatement()
    {
        test::TempAppDir dir;
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        {
            // An index under a table's name makes its CREATE TABLE fail.
            sqlite::Connection db(path);
            db.exec(QStringLiteral("CREATE TABLE other (x INTEGER);"));
            // Tables and indexes share one namespace in SQLite, and IF NOT EXISTS skips only an
            // existing table, so the clash with the index is still an error.
            db.exec(QStringLiteral("CREATE INDEX preferences_drift ON other (x);"));
        }
        AppDatabase database;
        QVERIFY_THROWS_EXCEPTION(std::exception, database.connection());
        QCOMPARE(database.state(), AppDatabase::State::failed);
        QVERIFY_THROWS_EXCEPTION(std::exception, database.connection());
        // Two failed calls but one event: the second connection() throws again without reporting
        // again.
        QCOMPARE(reporter.events.size(), 1);
        QCOMPARE(reporter.events[0].extras.value(QStringLiteral("log_message")).toString(),
                 QStringLiteral("Database onCreate error"));
        QCOMPARE(fileVersion(path), 0);
    }

    void createStatementForm()
    {
        // The columns cover NOT NULL, a default and the boolean CHECK; leaving out nullable gives
        // NULL. Two key columns need a PRIMARY KEY clause at the end, while the single key further
        // down sits inside its column.
        TableSchema table{.name = QStringLiteral("viewer_setting"),
                          .columns
                          = {{.name = QStringLiteral("book_id"), .type = ColumnType::text, .nullable = false},
                             {.name = QStringLiteral("episode_uuid"), .type = ColumnType::text, .nullable = false},
                             {.name = QStringLiteral("is_audio"),
                              .type = ColumnType::integer,
                              .defaultValue = QStringLiteral("0"),
                              .isBoolean = true}},
                          .primaryKey = {QStringLiteral("book_id"), QStringLiteral("episode_uuid")}};
        QCOMPARE(table.createSql(),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS \"viewer_setting\" (\"book_id\" TEXT NOT NULL, "
                                "\"episode_uuid\" TEXT NOT NULL, \"is_audio\" INTEGER NULL DEFAULT 0 CHECK "
                                "(\"is_audio\" IN (0, 1)), PRIMARY KEY (\"book_id\", \"episode_uuid\"));"));
        QCOMPARE(AppDatabase::table(QStringLiteral("preferences_drift"))->createSql(),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS \"preferences_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
                                "AUTOINCREMENT, \"preference_json\" TEXT NULL);"));
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
