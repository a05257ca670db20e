/*
 * Takes SQLite files written with an older schema through an upgrade by AppDatabase and checks
 * what comes out: the rows, the schema version, the crash reports and the final schema. A test
 * first prepares db.sqlite in its own TempAppDir through a plain sqlite::Connection, closes that
 * connection, and then builds an AppDatabase without a path, which has to resolve to the same
 * file. Calling connection() makes the upgrade run. The reference for the final schema is a second
 * file that AppDatabase creates from nothing, so no expected definitions are written out here.
 */
#include "schema_fixtures.h"

#include "storage/app_database.h"
#include "support/test_env.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;
using test::render;
using test::scalar;

namespace {
constexpr int kRowsPerTable = 3;

// connection() is called for its effect of creating the file. The AppDatabase is destroyed on
// return, so the caller gets the path of a closed file. The name differs from db.sqlite, which
// keeps the reference apart from the upgraded file in the same folder.
QString newDatabaseFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/new.sqlite");
    AppDatabase created(path);
    created.connection();
    return path;
}

// Reads through a plain connection, so looking at the file does not go through AppDatabase and its
// upgrade.
QMap<QString, QString> schemaOfFile(const QString &path)
{
    sqlite::Connection db(path);
    return test::normalisedSchema(db);
}

// A failing QCOMPARE or QVERIFY2 returns from this helper alone, not from the test that called it.
// The callers therefore have it as their last statement; code placed after it would still run on a
// mismatch.
void compareSchemas(const QMap<QString, QString> &actual, const QMap<QString, QString> &expected)
{
    // Comparing the names first means that the lookup by key below cannot fall back to an empty
    // definition for a missing table.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Compared line by line so that a failure names the definition that differs.
        const QStringList want = it.value().split(QLatin1Char('\n'));
        const QStringList got = actual.value(it.key()).split(QLatin1Char('\n'));
        // Runs to the longer of the two lists, and value(i) gives an empty string past the end.
        // With 3 wanted lines and 4 found, i = 3 compares the extra line with empty text and names
        // it in the failure.
        for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
            const QString wantLine = want.value(i);
            const QString gotLine = got.value(i);
            QVERIFY2(gotLine == wantLine,
                     qPrintable(QStringLiteral("%1: %2, expected %3").arg(it.key(), gotLine, wantLine)));
        }
    }
}

// The pointer refers to an element of reporter.events, so it is valid until that list changes.
// Null means that no event carries the upgrade message.
const test::CrashEvent *upgradeReport(const test::RecordingCrashReporter &reporter)
{
    for (const test::CrashEvent &event : reporter.events) {
        if (event.extras.value(QStringLiteral("log_message"))
                .toString()
                .startsWith(QStringLiteral("Database onUpgrade error")))
            return &event;
    }
    return nullptr;
}
} // namespace

class TestMigrations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyOlderVersionReachesTheCurrentSchema_data()
    {
        QTest::addColumn<int>("version");
        // A version listed here has to be one that writeOldSchema can produce. The number also
        // becomes the row name, such as "from v7".
        for (int version : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 22, 23, 24, 25})
            QTest::addRow("from v%d", version) << version;
    }

    // Rows survive with their values, columns a step added read NULL in them, and the file ends
    // with the schema of a new one. Columns and tables an older file already has are expected,
    // not failures.
    void everyOlderVersionReachesTheCurrentSchema()
    {
        QFETCH(int, version);
        test::TempAppDir dir;
        test::RecordingCrashReporter reporter;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        test::writeOldSchema(path, version);
        // Table name to rows, then row key to columns, with the values as text. It is taken before
        // the upgrade and is the reference for the loops below.
        QMap<QString, test::TableRows> before;
        {
            // The inner block closes this connection before AppDatabase opens the same file.
            sqlite::Connection db(path);
            test::fillEveryTable(db, kRowsPerTable);
            for (const QString &table : test::tableNames(db))
                before.insert(table, test::readRows(db, table));
        }

        AppDatabase database;
        sqlite::Connection &db = database.connection();
        QCOMPARE(db.userVersion(), AppDatabase::kSchemaVersion);
        // value(0) gives a default event on an empty list, so the message can be built even when
        // there is nothing to report.
        QVERIFY2(reporter.events.isEmpty(), qPrintable(reporter.events.value(0).text));

        for (auto table = before.begin(); table != before.end(); ++table) {
            const test::TableRows after = test::readRows(db, table.key());
            // Equal keys mean that no row was lost, added or renumbered, so the lookup by row key
            // below finds its row.
            QCOMPARE(after.keys(), table.value().keys());
            for (auto row = table.value().begin(); row != table.value().end(); ++row) {
                const QMap<QString, QString> &old = row.value();
                const QMap<QString, QString> &now = after.value(row.key());
                // Walks the columns present after the upgrade, not those from before. A column
                // that a step added has no entry in the old row, so the expected text becomes
                // "NULL"; a default value filled in by the step would fail here.
                for (auto column = now.begin(); column != now.end(); ++column) {
                    const QString expected = old.value(column.key(), QStringLiteral("NULL"));
                    QVERIFY2(column.value() == expected,
                             qPrintable(QStringLiteral("%1.%2 of row %3: %4, expected %5")
                                            .arg(table.key(), column.key())
                                            .arg(row.key())
                                            .arg(column.value(), expected)));
                }
            }
        }
        compareSchemas(test::normalisedSchema(db), schemaOfFile(newDatabaseFile(dir.path())));
    }

    void speakerVoicesThatLeftTheEngine_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("speakers"); // stored after the upgrade, by member 1..6

        // Members 1 to 6 start with speakers 1, 0, 2, 3, 5 and NULL. Coming from 23, speakers 1
        // and 3 turn into 0 and the others stay. A file already at 24 is past that step and keeps
        // 1 and 3.
        QTest::newRow("before the voice change") << 23 << QStringLiteral("0,0,2,0,5,NULL");
        QTest::newRow("after the voice change") << 24 << QStringLiteral("1,0,2,3,5,NULL");
    }

    void speakerVoicesThatLeftTheEngine()
    {
        QFETCH(int, version);
        QFETCH(QString, speakers);
        test::TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        test::writeOldSchema(path, version);
        {
            sqlite::Connection db(path);
            // The member numbers have one digit, so ORDER BY member_seq returns them as 1 to 6
            // whether they sort as text or as numbers. A '10' could come before '2' and shift the
            // joined list.
            db.exec(QStringLiteral(
                "INSERT INTO t_t_s_player (member_seq, speaker, speed) VALUES "
                "('1', 1, 1.5), ('2', 0, 1.0), ('3', 2, 1.0), ('4', 3, 0.5), ('5', 5, 1.0), ('6', NULL, 1.0);"));
        }
        AppDatabase database;
        QStringList stored;
        auto select
            = database.connection().prepare(QStringLiteral("SELECT speaker FROM t_t_s_player ORDER BY member_seq;"));
        while (select->step())
            stored << render(select->value(0));
        QCOMPARE(stored.join(QLatin1Char(',')), speakers);
        // Member 1 has its speaker rewritten when coming from 23, so this row shows that the step
        // leaves the neighbouring column alone.
        QCOMPARE(
            scalar(database.connection(), QStringLiteral("SELECT speed FROM t_t_s_player WHERE member_seq = '1';")),
            QStringLiteral("1.5"));
    }

    // In these rows stoppedAt is one below failingStep: the steps before the failing one are kept,
    // and the failing one leaves nothing behind.
    void failedStepIsRetriedAtTheNextStart_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("breakage"); // SQL run on the old file
        QTest::addColumn<int>("failingStep");
        QTest::addColumn<int>("stoppedAt");
        QTest::addColumn<QStringList>("notThere"); // "table" or "table.column" absent after the stop
        QTest::addColumn<QString>("repair"); // SQL that removes the cause before the next start

        // section() counts from 0, so this is the second statement of the first history entry, and
        // the semicolon it drops is put back. It serves as the repair for a dropped book table, so
        // it has to stay the statement that creates book.
        const QString oldBook = test::schemaHistory().first().second.section(QLatin1Char(';'), 1, 1) + QLatin1Char(';');
        // Starting at 6, step 7 goes through and stays. Step 8 then needs the missing table, so
        // the file rests at 7.
        QTest::newRow("table missing at step 8")
            << 6 << QStringLiteral("DROP TABLE book;") << 8 << 7
            << QStringList{QStringLiteral("book"), QStringLiteral("episode")} << oldBook;
        // SQLite keeps tables and indexes in one namespace, so an index with the name of the third
        // table makes its creation fail. The two tables created before it in the same step must
        // disappear again.
        QTest::newRow("third table of step 12 blocked: the first two are undone too")
            << 11 << QStringLiteral("CREATE INDEX episode_highlight_model_drift ON episode (sort_number);") << 12 << 11
            << QStringList{QStringLiteral("episode_history_drift"), QStringLiteral("episode_bookmark_drift"),
                           QStringLiteral("episode.read_percent")}
            << QStringLiteral("DROP INDEX episode_highlight_model_drift;");
        // The trigger fires per updated row, so the inserted row is needed: speaker 3 is a value
        // that step 24 rewrites, and without such a row the UPDATE would touch nothing and
        // succeed. The insert itself passes, as the trigger watches updates.
        QTest::newRow("data step refused at 24")
            << 22
            << QStringLiteral(
                   "CREATE TRIGGER refuse BEFORE UPDATE ON t_t_s_player BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                   "INSERT INTO t_t_s_player (member_seq, speaker) VALUES ('7', 3);")
            << 24 << 23 << QStringList{QStringLiteral("book.page_direction"), QStringLiteral("book.tts_yn")}
            << QStringLiteral("DROP TRIGGER refuse;");
    }

    // Starts the same file three times: the step fails, fails again with the cause still there,
    // and succeeds once the cause is removed. The later starts continue from stoppedAt, not from
    // the original version.
    void failedStepIsRetriedAtTheNextStart()
    {
        QFETCH(int, version);
        QFETCH(QString, breakage);
        QFETCH(int, failingStep);
        QFETCH(int, stoppedAt);
        QFETCH(QStringList, notThere);
        QFETCH(QString, repair);
        test::TempAppDir dir;
        // The console capture and the reporter exist before the first AppDatabase, so they are in
        // place when the upgrade runs.
        test::ConsoleCapture console;
        test::RecordingCrashReporter reporter;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        test::writeOldSchema(path, version);
        {
            sqlite::Connection db(path);
            db.exec(breakage);
        }

        {
            // The block ends the first start. The AppDatabase below is a new object that has to
            // read the version from the file.
            AppDatabase database;
            sqlite::Connection &db = database.connection(); // a failed step does not fail the opening
            QCOMPARE(database.state(), AppDatabase::State::open);
            QCOMPARE(db.userVersion(), stoppedAt);
            for (const QString &absent : notThere) {
                // "book.tts_yn" splits into table "book" and column "tts_yn". "episode" has no
                // dot, so the column is empty and the table itself must be absent.
                const QString table = absent.section(QLatin1Char('.'), 0, 0);
                const QString column = absent.section(QLatin1Char('.'), 1, 1);
                const bool present
                    = column.isEmpty() ? test::tableNames(db).contains(table) : test::hasColumn(db, table, column);
                QVERIFY2(!present, qPrintable(absent));
            }
        }
        const test::CrashEvent *report = upgradeReport(reporter);
        QVERIFY(report);
        // The message names the whole range, while the failing step has its own tag: the first
        // data row gives v6 to v26 with step 8. The 26 is written out here and in the to_version
        // tag, so both have to follow a change of kSchemaVersion.
        QCOMPARE(report->extras.value(QStringLiteral("log_message")).toString(),
                 QStringLiteral("Database onUpgrade error (v%1 to v26)").arg(version));
        QCOMPARE(report->tags.value(QStringLiteral("database.migration.context")),
                 QStringLiteral("Database onUpgrade"));
        QCOMPARE(report->tags.value(QStringLiteral("database.migration.from_version")), QString::number(version));
        QCOMPARE(report->tags.value(QStringLiteral("database.migration.to_version")), QStringLiteral("26"));
        QCOMPARE(report->tags.value(QStringLiteral("database.migration.version")), QString::number(failingStep));
        QVERIFY(console.contains(QStringLiteral("retried at the next start")));

        // Still broken: the next start stops at the same place again.
        {
            AppDatabase database;
            QCOMPARE(database.connection().userVersion(), stoppedAt);
        }
        {
            sqlite::Connection db(path);
            db.exec(repair);
        }
        // Drops the reports of the two failed starts, so that the check below concerns the last
        // start alone. The report pointer from above must not be used after this.
        reporter.events.clear();
        AppDatabase database;
        QCOMPARE(database.connection().userVersion(), AppDatabase::kSchemaVersion);
        QVERIFY(reporter.events.isEmpty());
        compareSchemas(test::normalisedSchema(database.connection()), schemaOfFile(newDatabaseFile(dir.path())));
    }

    void duplicateAnnotationsCollapseToTheNewest_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("idColumn");
        QTest::addColumn<QString>("ownerColumn");
        QTest::addColumn<QString>("placeColumn");
        QTest::addColumn<QString>("timeColumn");

        struct Table
        {
            const char *name, *id, *owner, *place, *time;
        };
        const Table tables[] = {
            {"bookmark_drift", "id", "book_id", "location", "updated_at"},
            {"highlight_drift", "id", "book_id", "location", "updated_at"},
            {"pdf_bookmark_drift", "bookmark_seq", "book_seq", "positionbook", "updated"},
            {"episode_bookmark_drift", "id", "episode_uuid", "location", "updated_at"},
            {"episode_highlight_model_drift", "id", "episode_uuid", "location", "updated_at"},
        };
        // 25: through the upgrade; 26: a current file written before the keys existed.
        for (int version : {25, 26}) {
            for (const Table &t : tables) {
                QTest::addRow("%s from v%d", t.name, version)
                    << version << QString::fromLatin1(t.name) << QString::fromLatin1(t.id)
                    << QString::fromLatin1(t.owner) << QString::fromLatin1(t.place) << QString::fromLatin1(t.time);
            }
        }
    }

    // Rows with the same owner and place form a group, of which one survives: the latest time
    // wins, a time beats NULL, and the higher id wins a tie. Rows with NULL as owner or place
    // belong to no group.
    void duplicateAnnotationsCollapseToTheNewest()
    {
        QFETCH(int, version);
        QFETCH(QString, table);
        QFETCH(QString, idColumn);
        QFETCH(QString, ownerColumn);
        QFETCH(QString, placeColumn);
        QFETCH(QString, timeColumn);
        test::TempAppDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        test::writeOldSchema(path, version);
        {
            sqlite::Connection db(path);
            // id, owner, place, time: a three-row group with the newest in the middle, NULL time
            // against a time, a tie on time, a single row, and rows missing a part of the key.
            auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?1, ?2, ?3, ?4);")
                                         .arg(table, idColumn, ownerColumn, placeColumn, timeColumn));
            // std::monostate stands for NULL here.
            const QList<std::tuple<int, sqlite::Value, sqlite::Value, sqlite::Value>> rows{
                {1, QStringLiteral("b1"), QStringLiteral("p1"), qint64(100)},
                {2, QStringLiteral("b1"), QStringLiteral("p1"), qint64(300)},
                {3, QStringLiteral("b1"), QStringLiteral("p1"), qint64(200)},
                {4, QStringLiteral("b1"), QStringLiteral("p2"), std::monostate{}},
                {5, QStringLiteral("b1"), QStringLiteral("p2"), qint64(50)},
                {6, QStringLiteral("b1"), QStringLiteral("p3"), qint64(10)},
                {7, QStringLiteral("b1"), QStringLiteral("p3"), qint64(10)},
                {8, QStringLiteral("b2"), QStringLiteral("p1"), qint64(10)},
                {9, QStringLiteral("b1"), std::monostate{}, qint64(10)},
                {10, QStringLiteral("b1"), std::monostate{}, qint64(10)},
                {11, std::monostate{}, QStringLiteral("p1"), qint64(10)},
                {12, std::monostate{}, QStringLiteral("p1"), qint64(10)},
            };
            for (const auto &[id, owner, place, time] : rows) {
                // SQLite refuses new bindings on a statement that was stepped and not reset, so
                // the reset comes before the binds.
                insert->reset();
                insert->bind(1, id).bind(2, owner).bind(3, place).bind(4, time);
                insert->run();
            }
        }

        AppDatabase database;
        sqlite::Connection &db = database.connection();
        QStringList kept;
        auto select = db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1;").arg(idColumn, table));
        while (select->step())
            kept << select->text(0);
        // Of ids 1 to 3 the time 300 keeps 2; 5 beats the NULL time of 4; 7 wins the tie with 6; 8
        // has another owner. 9 to 12 stay because SQLite treats NULLs in a unique key as distinct.
        // The order, with 10 after 9, relies on ids sorting as numbers.
        QCOMPARE(kept, (QStringList{"2", "5", "7", "8", "9", "10", "11", "12"}));

        // From now on the key holds by itself.
        const QString again
            = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('b1', 'p1');").arg(table, ownerColumn, placeColumn);
        // Row 2 still holds ('b1', 'p1'), so a second such row has to be refused.
        QVERIFY_THROWS_EXCEPTION(sqlite::SqliteError, db.exec(again));
        compareSchemas(test::normalisedSchema(db), schemaOfFile(newDatabaseFile(dir.path())));
    }
};

QTEST_GUILESS_MAIN(TestMigrations)
#include "tst_migrations.moc"
