#pragma once

// A small RAII layer over the SQLite C API: one Connection, prepared Statements (cached beside
// their SQL text), and Transactions that roll back unless committed.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace tindral::sqlite {

class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, const QString &message);
    [[nodiscard]] int code() const { return m_code; }

private:
    int m_code;
};

// One bound or read value: NULL, integer, real or text.
using Value = std::variant<std::monostate, qint64, double, QString>;

class Statement final
{
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Positions start at 1, as in SQLite.
    Statement &bind(int index, const Value &value);
    Statement &bind(int index, std::nullptr_t);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    template<class T>
    Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // True while a row is available; false when done. Throws on failure.
    bool step();
    // Runs to completion (for statements without rows).
    void run();
    void reset();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] int columnIndex(const QString &name) const; // -1 when absent
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 int64(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] Value value(int column) const;
    [[nodiscard]] std::optional<qint64> optInt64(int column) const;
    [[nodiscard]] std::optional<double> optReal(int column) const;
    [[nodiscard]] std::optional<QString> optText(int column) const;
    [[nodiscard]] std::optional<bool> optBool(int column) const; // 0 false, any other number true

    [[nodiscard]] const QString &sql() const { return m_sql; }

private:
    void check(int rc) const;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// How far a commit is on disk when it returns (SQLite's `synchronous` levels, by their values).
enum class SyncLevel { normal = 1, full = 2 };

class Connection final
{
public:
    // Opens (creating when missing) read-write. The file is kept owner-only: a new one is created
    // so, an existing one (and any journal or log beside it) is narrowed to the owner. SQLite
    // gives the files it creates beside a database the database's own rights.
    explicit Connection(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(const QString &sql);
    // Switches the file to write-ahead logging (recorded in the file, so every later opener uses it)
    // and sets this connection's sync level. Answers false, changing nothing, when the file stays
    // in its old mode (a file system without shared memory). Call outside a transaction.
    bool useWriteAheadLog(SyncLevel level);
    [[nodiscard]] QString journalMode();
    [[nodiscard]] std::unique_ptr<Statement> prepare(const QString &sql);
    // A statement kept for reuse; reset and cleared of bindings before it is handed out.
    Statement &cached(const QString &sql);

    [[nodiscard]] int userVersion();
    void setUserVersion(int version);
    [[nodiscard]] qint64 lastInsertRowId() const;
    [[nodiscard]] int changes() const;
    [[nodiscard]] bool inTransaction() const;
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] sqlite3 *handle() const { return m_db; }

private:
    QString pragmaText(const QString &pragma);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
};

// Rolls back on destruction unless commit() ran. Nested use becomes a savepoint.
class Transaction final
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    QString m_savepoint; // empty for an outer transaction
    bool m_done = false;
};

template<class F>
auto inTransaction(Connection &connection, F &&body) -> decltype(body())
{
    Transaction transaction(connection);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        transaction.commit();
    } else {
        auto result = body();
        transaction.commit();
        return result;
    }
}

// The files SQLite keeps beside a database: its rollback journal, write-ahead log and the log's
// shared-memory index.
[[nodiscard]] QStringList sideFiles(const QString &path);

// Deletes a database that no connection holds, with its side files: a file later copied in its
// place would otherwise meet the old one's log. Answers false when a file stays.
bool removeDatabaseFiles(const QString &path);

// Sets the process-wide folder of SQLite's temporary files. SQLite reads it unlocked from every
// connection, so it is set once, while no connection is open, and never changed or freed after:
// a later call with another folder, or a first call while a connection is open, is refused,
// logged and answers false. The folder already set answers true.
bool setTempDirectory(const QString &path);

} // namespace tindral::sqlite
