/*
 * Tests the thin C++ layer over SQLite: connections, statements, transactions and errors. Except
 * for the file permission test, each case opens its own in-memory database, which vanishes with
 * its Connection, so no cleanup is needed. Transactions are judged by counting the rows left in a
 * table t after a scope or callback has ended.
 */
#include "storage/sqlite/sqlite_db.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tindral::sqlite;

namespace {
// The table t must already exist, or prepare throws. COUNT(*) yields one row even for an empty
// table, so a single step is enough.
qint64 countRows(Connection &db)
{
    auto count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM t;"));
    count->step();
    return count->int64(0);
}
} // namespace

class TestSqliteLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transactionRollsBackUnlessCommitted()
    {
        Connection db(QStringLiteral(":memory:"));
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"));
        {
            // Nothing commits this transaction, so its destructor rolls the insert back at the end
            // of the scope.
            Transaction transaction(db);
            db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('a');"));
        }
        QCOMPARE(countRows(db), 0);

        // A failing multi-row write leaves nothing half-written.
        QVERIFY_THROWS_EXCEPTION(SqliteError, inTransaction(db, [&] {
                                     // This insert succeeds by itself. The next one breaks the NOT
                                     // NULL rule and throws, and the rollback must remove both.
                                     db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('a');"));
                                     db.exec(QStringLiteral("INSERT INTO t (v) VALUES (NULL);"));
                                 }));
        QCOMPARE(countRows(db), 0);
        // The failed call must not leave a transaction open, or the next one would be nested in it
        // and not commit by itself.
        QVERIFY(!db.inTransaction());

        inTransaction(db, [&] { db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('b');")); });
        QCOMPARE(countRows(db), 1);
    }

    void nestedTransactionIsASavepoint()
    {
        Connection db(QStringLiteral(":memory:"));
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"));
        inTransaction(db, [&] {
            db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('outer');"));
            // The exception is caught inside the outer callback, so only the inner savepoint is
            // undone. The outer insert is then committed and one row remains.
            try {
                inTransaction(db, [&] {
                    db.exec(QStringLiteral("INSERT INTO t (v) VALUES ('inner');"));
                    throw std::runtime_error("inner fails");
                });
            } catch (const std::runtime_error &) {
            }
        });
        QCOMPARE(countRows(db), 1);
    }

    void bindingAndReadingValues()
    {
        Connection db(QStringLiteral(":memory:"));
        db.exec(QStringLiteral("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b INTEGER);"));
        auto &insert = db.cached(QStringLiteral("INSERT INTO t VALUES (?1, ?2, ?3, ?4);"));
        // 2 to the power of 40 does not fit in 32 bits, so it shows that the full width is kept.
        // The quotes in the text need no escaping because the value is bound.
        insert.bind(1, qint64(1) << 40).bind(2, 2.5).bind(3, QStringLiteral("한글 'quoted'")).bind(4, true);
        insert.run();
        auto &again = db.cached(QStringLiteral("INSERT INTO t VALUES (?1, ?2, ?3, ?4);"));
        // The same SQL text returns the same statement object, so the bindings made through again
        // replace those made through insert.
        QCOMPARE(&again, &insert);
        // An empty optional is bound as NULL. Column 4 gets 0 instead, which must read back as
        // false and not as missing.
        again.bind(1, std::optional<qint64>()).bind(2, std::optional<double>()).bind(3, std::optional<QString>());
        again.bind(4, 0);
        again.run();

        auto select = db.prepare(QStringLiteral("SELECT i, r, s, b FROM t ORDER BY rowid;"));
        QVERIFY(select->step());
        QCOMPARE(select->int64(0), qint64(1) << 40);
        QCOMPARE(select->real(1), 2.5);
        QCOMPARE(select->text(2), QStringLiteral("한글 'quoted'"));
        QCOMPARE(select->optBool(3), std::optional<bool>(true));
        QVERIFY(select->step());
        QCOMPARE(select->optInt64(0), std::nullopt);
        QCOMPARE(select->optText(2), std::nullopt);
        QCOMPARE(select->optBool(3), std::optional<bool>(false));
        QVERIFY(!select->step());
        // Column positions count from 0, unlike the parameters above, which count from 1.
        QCOMPARE(select->columnIndex(QStringLiteral("s")), 2);
    }

    void newFileIsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.sqlite"));
        Connection db(path);
        db.setUserVersion(3);
        // The version read back must be the 3 just written.
        QCOMPARE(db.userVersion(), 3);
        // Keeps only the read and write bits of group and others, and none of them may be set.
        QCOMPARE(QFile::permissions(path)
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    void badSqlThrows()
    {
        Connection db(QStringLiteral(":memory:"));
        QVERIFY_THROWS_EXCEPTION(SqliteError, db.exec(QStringLiteral("SELEC 1;")));
        // An unknown table is reported by prepare itself, before any step is taken.
        QVERIFY_THROWS_EXCEPTION(SqliteError, (void)db.prepare(QStringLiteral("SELECT * FROM missing;")));
    }
};

QTEST_GUILESS_MAIN(TestSqliteLayer)
#include "tst_sqlite_layer.moc"
