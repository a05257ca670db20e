// SQLite's process-wide temporary folder. A process of its own: the folder can be set only once.

#include "storage/app_database.h"
#include "storage/sqlite/sqlite_db.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tindral;
using namespace tindral::sqlite;

class TestSqliteTempDirectory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setOnceAndNeverFreedWhileInUse()
    {
        test::TempAppDir dir; // the log's folder and the database's
        QTemporaryDir first;
        QTemporaryDir second;
        test::ConsoleCapture console;
        QVERIFY(!sqlite3_temp_directory);

        {
            // Not while a connection is open, even the first time.
            Connection open(QStringLiteral(":memory:"));
            QVERIFY(!setTempDirectory(first.path()));
            QVERIFY(!sqlite3_temp_directory);
        }
        QVERIFY(!setTempDirectory(QString()));
        QVERIFY(!sqlite3_temp_directory);

        QVERIFY(setTempDirectory(first.path()));
        const char *inUse = sqlite3_temp_directory;
        QCOMPARE(QString::fromUtf8(inUse), first.path());
        QVERIFY(setTempDirectory(first.path())); // the same folder again changes nothing
        QVERIFY(sqlite3_temp_directory == inUse);

        Connection db(QStringLiteral(":memory:"));
        QVERIFY(!setTempDirectory(second.path()));
        QVERIFY(sqlite3_temp_directory == inUse); // neither replaced nor freed under the connection
        QCOMPARE(QString::fromUtf8(sqlite3_temp_directory), first.path());
        QVERIFY(console.contains(QStringLiteral("[ERROR] SQLite temporary folder not set to ") + second.path()));

        // A database opened later finds the folder set and opens all the same.
        storage::AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")));
        QVERIFY(database.connection().userVersion() > 0);
        QVERIFY(sqlite3_temp_directory == inUse);
    }
};

QTEST_GUILESS_MAIN(TestSqliteTempDirectory)
#include "tst_sqlite_temp_directory.moc"
