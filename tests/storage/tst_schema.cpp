/*
 * Pins down the tables that AppDatabase creates, in three ways: which statements they accept,
 * which values they store or fill in, and the exact text of their CREATE and ALTER statements. For
 * each test row, init() deletes the database files and opens a new database, so a row sees only
 * what its own setup inserted. The data slots hold SQL text, and the matching test slots run it or
 * compare it. A new case is therefore normally just another row.
 */
#include "schema_fixtures.h"

#include "storage/app_database.h"
#include "support/test_env.h"

#include <QTest>

using namespace tindral;
using namespace tindral::storage;

class TestSchema : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole class. It is declared before the database so that it is created
    // first and destroyed last, while the database still needs it.
    test::TempAppDir m_dir;
    std::unique_ptr<AppDatabase> m_database;

    // Usable only between init() and cleanup(); outside them the pointer is null.
    sqlite::Connection &db() { return m_database->connection(); }

private Q_SLOTS:
    // Qt Test calls this before each test and again for each of its data rows. The files have to
    // go before the database is opened, or rows from the previous case would still be there.
    void init()
    {
        sqlite::removeDatabaseFiles(m_dir.filePath(QStringLiteral("db.sqlite")));
        m_database = std::make_unique<AppDatabase>();
    }

    // Destroys the database after each case, so that its files are no longer held when the next
    // init() deletes them.
    void cleanup() { m_database.reset(); }

    // The setup must succeed and only the statement is judged. A uniqueness case puts the first
    // row in the setup and the clashing row in the statement.
    void constraints_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");

        // An empty setup, which constraints() skips.
        const QString none;
        QTest::newRow("boolean refuses 2") << none << "INSERT INTO bookmark_drift (delete_yn) VALUES (2);" << false;
        // SQL refuses a row only when its CHECK is false. NULL IN (0, 1) is NULL, so a missing
        // flag passes where 2 does not.
        QTest::newRow("boolean takes NULL")
            << none << "INSERT INTO bookmark_drift (delete_yn, is_pushed) VALUES (NULL, NULL);" << true;
        QTest::newRow("episode highlight push flag refuses 2")
            << none << "INSERT INTO episode_highlight_model_drift (is_pushed) VALUES (2);" << false;
        QTest::newRow("viewer setting comic flag refuses 2")
            << none << "INSERT INTO viewer_setting (book_id, episode_uuid, is_comic) VALUES ('b', '', 2);" << false;
        QTest::newRow("book needs its id") << none << "INSERT INTO book (content_name) VALUES ('t');" << false;
        QTest::newRow("episode needs its uuid") << none << "INSERT INTO episode (book_id) VALUES ('b');" << false;
        QTest::newRow("book id is its key") << "INSERT INTO book (book_id) VALUES ('b');"
                                            << "INSERT INTO book (book_id) VALUES ('b');" << false;
        // SQLite treats NULLs as different from one another in a unique key, so rows without a
        // book id do not clash.
        QTest::newRow("badges without a book id stand side by side")
            << "INSERT INTO book_badge (book_id) VALUES (NULL);"
            << "INSERT INTO book_badge (book_id) VALUES (NULL);" << true;
        // The book-level setting uses an empty episode_uuid and not NULL. An empty string equals
        // itself, so the second row clashes; with NULL in the key both rows would be accepted.
        QTest::newRow("one book-level viewer setting per book")
            << "INSERT INTO viewer_setting (book_id, episode_uuid) VALUES ('b', '');"
            << "INSERT INTO viewer_setting (book_id, episode_uuid) VALUES ('b', '');" << false;
        QTest::newRow("book and episode viewer settings coexist")
            << "INSERT INTO viewer_setting (book_id, episode_uuid) VALUES ('b', '');"
            << "INSERT INTO viewer_setting (book_id, episode_uuid) VALUES ('b', 'e');" << true;
        QTest::newRow("one speech setting per member")
            << "INSERT INTO t_t_s_player (member_seq) VALUES ('7');"
            << "INSERT INTO t_t_s_player (member_seq) VALUES ('7');" << false;
        // Gives three values and leaves the rest out. The refusal shows that the table does not
        // fill in what is missing.
        QTest::newRow("shelf filter needs every value")
            << none
            << "INSERT INTO shelf_book_filters (shelf_book_filter, shelf_book_sort, search_keyword) VALUES (0, 0, '');"
            << false;
        QTest::newRow("one reading position per book") << "INSERT INTO history_drift (book_id) VALUES ('b');"
                                                       << "INSERT INTO history_drift (book_id) VALUES ('b');" << false;
        QTest::newRow("reading positions without a book stand side by side")
            << "INSERT INTO history_drift (book_id) VALUES (NULL);"
            << "INSERT INTO history_drift (book_id) VALUES (NULL);" << true;
        // SQLite accepts ON CONFLICT (episode_uuid) only if a unique key covers exactly that
        // column, so this row also guards the key which the upsert relies on.
        QTest::newRow("reading position upsert changes the row")
            << "INSERT INTO episode_history_drift (episode_uuid, location) VALUES ('e', 'a');"
            << "INSERT INTO episode_history_drift (episode_uuid, location) VALUES ('e', 'b') "
               "ON CONFLICT (episode_uuid) DO UPDATE SET location = excluded.location;"
            << true;
        // The book table is empty here, so an annotation can be stored before its book, or without
        // it.
        QTest::newRow("annotations may name a book that is not stored")
            << none << "INSERT INTO highlight_drift (book_id, location) VALUES ('nowhere', 'x');" << true;
        QTest::newRow("episode annotations may name an episode that is not stored")
            << none << "INSERT INTO episode_bookmark_drift (episode_uuid, location) VALUES ('nowhere', 'x');" << true;
        QTest::newRow("a bookmark is stored once per book and location")
            << "INSERT INTO bookmark_drift (book_id, location) VALUES ('b', 'x');"
            << "INSERT INTO bookmark_drift (book_id, location) VALUES ('b', 'x');" << false;
        QTest::newRow("a highlight is stored once per book and location")
            << "INSERT INTO highlight_drift (book_id, location) VALUES ('b', 'x');"
            << "INSERT INTO highlight_drift (book_id, location) VALUES ('b', 'x');" << false;
        // Uniqueness covers the pair: ('b', 'x') and ('c', 'x') differ in the book and may both
        // exist.
        QTest::newRow("the same location in another book")
            << "INSERT INTO highlight_drift (book_id, location) VALUES ('b', 'x');"
            << "INSERT INTO highlight_drift (book_id, location) VALUES ('c', 'x');" << true;
        QTest::newRow("a PDF bookmark is stored once per book and position")
            << "INSERT INTO pdf_bookmark_drift (book_seq, positionbook) VALUES ('b', '3');"
            << "INSERT INTO pdf_bookmark_drift (book_seq, positionbook) VALUES ('b', '3');" << false;
        QTest::newRow("an episode bookmark is stored once per episode and location")
            << "INSERT INTO episode_bookmark_drift (episode_uuid, location) VALUES ('e', 'x');"
            << "INSERT INTO episode_bookmark_drift (episode_uuid, location) VALUES ('e', 'x');" << false;
        QTest::newRow("an episode highlight is stored once per episode and location")
            << "INSERT INTO episode_highlight_model_drift (episode_uuid, location) VALUES ('e', 'x');"
            << "INSERT INTO episode_highlight_model_drift (episode_uuid, location) VALUES ('e', 'x');" << false;
        // The pair ('b', NULL) may repeat, because one NULL in a unique key is enough to make the
        // rows differ.
        QTest::newRow("annotations without a location never clash")
            << "INSERT INTO bookmark_drift (book_id, location) VALUES ('b', NULL);"
            << "INSERT INTO bookmark_drift (book_id, location) VALUES ('b', NULL);" << true;
        // The key of this table is its own id, so the same book may appear again with another
        // sync_time.
        QTest::newRow("sync markers are not unique by themselves")
            << "INSERT INTO viewer_drift (book_id, sync_time) VALUES ('b', 1);"
            << "INSERT INTO viewer_drift (book_id, sync_time) VALUES ('b', 2);" << true;
    }

    void constraints()
    {
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        // Runs outside the try block, so a broken setup fails the test and is not mistaken for a
        // refusal.
        if (!setup.isEmpty())
            db().exec(setup);
        bool ran = true;
        try {
            db().exec(statement);
        } catch (const sqlite::SqliteError &) {
            ran = false;
        }
        QCOMPARE(ran, accepted);
    }

    // The query must yield a single value. The expected text is written like an SQL literal: text
    // stands in single quotes, as '0.0/0', and an integer stands bare, as 6.
    void storedValues_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");

        QTest::newRow("book defaults when left out") << "INSERT INTO book (book_id) VALUES ('b');"
                                                     << "SELECT load_percentage || '/' || is_audio FROM book;"
                                                     << "'0.0/0'";
        // A default applies only to a column that is left out, so an explicit NULL stays NULL. The
        // coalesce is needed because joining NULL with || would make the whole result NULL.
        QTest::newRow("book keeps an explicit NULL")
            << "INSERT INTO book (book_id, load_percentage, is_audio) VALUES ('b', NULL, NULL);"
            << "SELECT coalesce(load_percentage, 'NULL') || '/' || coalesce(is_audio, 'NULL') FROM book;"
            << "'NULL/NULL'";
        // The first row sets number 5 by hand; the second gives none and receives 6, one above the
        // highest.
        QTest::newRow("PDF bookmark without a number takes the next one")
            << "INSERT INTO pdf_bookmark_drift (bookmark_seq) VALUES (5); INSERT INTO pdf_bookmark_drift (book_seq) "
               "VALUES ('x');"
            << "SELECT bookmark_seq FROM pdf_bookmark_drift WHERE book_seq = 'x';"
            << "6";
        // Rows a and b get 1 and 2, then 2 is deleted. Row c gets 3 because the key remembers the
        // highest number ever used; a plain integer key would hand out 2 again.
        QTest::newRow("a deleted bookmark number is not given again")
            << "INSERT INTO bookmark_drift (location) VALUES ('a'); INSERT INTO bookmark_drift (location) VALUES ('b');"
               "DELETE FROM bookmark_drift WHERE id = 2; INSERT INTO bookmark_drift (location) VALUES ('c');"
            << "SELECT id FROM bookmark_drift WHERE location = 'c';"
            << "3";
        // typeof shows how the value is stored, not just how it prints: a text column would give
        // 'text 1.25'.
        QTest::newRow("speech speed is a real number")
            << "INSERT INTO t_t_s_player (member_seq, speed) VALUES ('7', 1.25);"
            << "SELECT typeof(speed) || ' ' || speed FROM t_t_s_player;"
            << "'real 1.25'";
        QTest::newRow("cfi is kept") << "INSERT INTO highlight_drift (cfi, location) VALUES ('epubcfi(/6/4)', 'x');"
                                     << "SELECT cfi FROM highlight_drift;"
                                     << "'epubcfi(/6/4)'";
    }

    void storedValues()
    {
        QFETCH(QString, setup);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // The setup may hold several statements separated by semicolons, and all of them have to
        // run.
        db().exec(setup);
        QCOMPARE(test::scalar(db(), query), expected);
    }

    // Compares the whole text, so column order, quoting, the written-out NULL and the place of the
    // key all matter. The three tables cover the three ways a key is written.
    void createStatementForm_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");

        // A key of two columns can only stand as a clause of its own after the columns. Both parts
        // allow NULL.
        QTest::newRow("composite key")
            << "viewer_setting"
            << "CREATE TABLE IF NOT EXISTS \"viewer_setting\" (\"book_id\" TEXT NULL, "
               "\"episode_uuid\" TEXT NULL, \"view_setting\" TEXT NULL, \"is_audio\" INTEGER NULL "
               "CHECK (\"is_audio\" IN (0, 1)), \"hide_taskbar\" INTEGER NULL CHECK "
               "(\"hide_taskbar\" IN (0, 1)), \"book_name\" TEXT NULL, \"author\" TEXT NULL, "
               "\"view_percent\" TEXT NULL, \"book_type\" INTEGER NULL, \"audio_code\" TEXT NULL, "
               "\"next_series\" TEXT NULL, \"debug\" INTEGER NULL CHECK (\"debug\" IN (0, 1)), "
               "\"local_port\" INTEGER NULL, \"is_comic\" INTEGER NULL CHECK (\"is_comic\" IN "
               "(0, 1)), PRIMARY KEY (\"book_id\", \"episode_uuid\"));";
        // The reference belongs to the column, while the key stands at the end even though it has
        // a single column.
        QTest::newRow("reference and table key")
            << "episode_history_drift"
            << "CREATE TABLE IF NOT EXISTS \"episode_history_drift\" (\"episode_uuid\" "
               "TEXT NULL REFERENCES episode (episode_uuid), \"location\" TEXT NULL, "
               "\"sync_time\" INTEGER NULL, \"delete_yn\" INTEGER NULL CHECK "
               "(\"delete_yn\" IN (0, 1)), \"updated_at\" INTEGER NULL, "
               "\"location_percent\" REAL NULL, PRIMARY KEY (\"episode_uuid\"));";
        // SQLite allows AUTOINCREMENT only directly after PRIMARY KEY in the column definition, so
        // this key cannot move to the end like the other two.
        QTest::newRow("auto-increment key")
            << "viewer_drift"
            << "CREATE TABLE IF NOT EXISTS \"viewer_drift\" (\"id\" INTEGER NOT NULL "
               "PRIMARY KEY AUTOINCREMENT, \"book_id\" TEXT NULL REFERENCES book (book_id), "
               "\"sync_time\" INTEGER NULL);";
    }

    void createStatementForm()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QCOMPARE(AppDatabase::table(table)->createSql(), sql);
    }

    // A column added to an existing table must get the same definition as in a new one. The CHECK
    // of is_comic therefore has to appear in the ALTER statement, while tts_yn shows a column that
    // has none.
    void addedColumnsKeepTheirDefinition()
    {
        QCOMPARE(
            AppDatabase::viewerSetting().addColumnSql(QStringLiteral("is_comic")),
            QStringLiteral(
                "ALTER TABLE \"viewer_setting\" ADD COLUMN \"is_comic\" INTEGER NULL CHECK (\"is_comic\" IN (0, 1));"));
        QCOMPARE(AppDatabase::book().addColumnSql(QStringLiteral("tts_yn")),
                 QStringLiteral("ALTER TABLE \"book\" ADD COLUMN \"tts_yn\" TEXT NULL;"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
