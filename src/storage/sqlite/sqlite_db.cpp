/*
 * Wraps SQLite connections, prepared statements and transactions in objects that release their
 * handles on destruction and report failures as SqliteError. A Connection prepares statements,
 * fresh or from its cache; callers bind from index 1, step, read columns from index 0, and reset
 * before binding again. A Transaction undoes its work on destruction unless commit succeeded, and
 * nests by means of savepoints. The process-wide count of open connections links Connection to
 * setTempDirectory, which must do its work before the first one opens.
 */
#include "storage/sqlite/sqlite_db.h"

#include "service/log/pagora_log.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tindral::sqlite {

namespace {
// Connections of the process that are open now: any of them may read the temporary folder.
std::atomic<int> g_openConnections{0};
// Keeps two callers of setTempDirectory from both finding the folder unset.
std::mutex g_tempDirectoryMutex;

// Drops group and other rights and keeps the owner's: 0644 becomes 0600. A missing path or
// anything but a regular file is left alone, so callers may pass side files that do not exist.
void narrowToOwner(const QByteArray &native)
{
    struct stat info
    { };
    if (::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(native.constData(), info.st_mode & 0700);
}
} // namespace

SqliteError::SqliteError(int code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

Statement::Statement(sqlite3 *db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    // When preparing fails SQLite leaves m_stmt null, so nothing needs finalizing although the
    // destructor will not run.
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in: ") + sql);
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// Fits the bind calls, where only SQLITE_OK means success; step() has two good results and sorts
// them itself.
void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// Picks the overload for the type the variant holds; monostate stands for SQL NULL.
Statement &Statement::bind(int index, const Value &value)
{
    return std::visit(
        [&](const auto &v) -> Statement & {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return bind(index, nullptr);
            else
                return bind(index, v);
        },
        value);
}

Statement &Statement::bind(int index, std::nullptr_t)
{
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this function
    // returns.
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Copied before the reset, which may replace the connection's error text.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw SqliteError(rc, message);
}

// Runs to the end and discards any rows. It does not reset, so a statement used again needs
// reset() before new values are bound.
void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old values, and a parameter left unbound next time would silently
    // reuse them.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }
QString Statement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

int Statement::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i) == name)
            return i;
    }
    return -1;
}

// Ask this before reading the column as another type: after a conversion SQLite no longer defines
// the reported type. The opt readers below keep that order.
bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
qint64 Statement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // Asked after sqlite3_column_text, so the size is that of the UTF-8 form; passing it on keeps
    // text with embedded NULs whole.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

Value Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return int64(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_NULL: return std::monostate{};
    // Takes blobs as well as text, and decodes both as UTF-8.
    default: return text(column);
    }
}

std::optional<qint64> Statement::optInt64(int column) const
{
    return isNull(column) ? std::nullopt : std::optional<qint64>(int64(column));
}

std::optional<double> Statement::optReal(int column) const
{
    return isNull(column) ? std::nullopt : std::optional<double>(real(column));
}

std::optional<QString> Statement::optText(int column) const
{
    return isNull(column) ? std::nullopt : std::optional<QString>(text(column));
}

std::optional<bool> Statement::optBool(int column) const
{
    return isNull(column) ? std::nullopt : std::optional<bool>(int64(column) != 0);
}

Connection::Connection(const QString &path)
    : m_path(path)
{
    // Counted before the file is opened. A constructor that throws gets no destructor call, so the
    // failure path below lowers the count itself.
    ++g_openConnections;
    const QByteArray native = QFile::encodeName(path);
    if (path != QLatin1String(":memory:")) {
        if (!QFile::exists(path)) {
            // Create it owner-only before SQLite does, so the file never exists with wider rights.
            const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        } else {
            // A file from before the owner-only rule: SQLite gives each side file it creates the
            // file's own rights, and reuses those a killed process left as they are.
            narrowToOwner(native);
            for (const QString &side : sideFiles(path))
                narrowToOwner(QFile::encodeName(side));
        }
    }
    const int rc = sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        --g_openConnections;
        throw SqliteError(rc, QStringLiteral("cannot open %1: %2").arg(path, message));
    }
    // Error codes now carry detail in their higher bits; compare code() & 0xff to test for a
    // primary code.
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

Connection::~Connection()
{
    // Cached statements must be finalized first, or the close below would be put off until they
    // are.
    m_cache.clear();
    // A statement still prepared elsewhere keeps the handle until it is finalized; the last close
    // checkpoints the log into the file and deletes it.
    sqlite3_close_v2(m_db);
    --g_openConnections;
}

// Accepts several statements in one string and ignores any rows. The error text belongs to SQLite,
// so it is copied and then freed.
void Connection::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(rc, message);
    }
}

bool Connection::useWriteAheadLog(SyncLevel level)
{
    if (pragmaText(QStringLiteral("PRAGMA journal_mode = WAL;")) != QLatin1String("wal"))
        return false;
    exec(QStringLiteral("PRAGMA synchronous = %1;").arg(int(level)));
    return true;
}

QString Connection::journalMode() { return pragmaText(QStringLiteral("PRAGMA journal_mode;")); }

QString Connection::pragmaText(const QString &pragma)
{
    const std::unique_ptr<Statement> statement = prepare(pragma);
    return statement->step() ? statement->text(0).toLower() : QString();
}

std::unique_ptr<Statement> Connection::prepare(const QString &sql) { return std::make_unique<Statement>(m_db, sql); }

// The key is the exact SQL text. Callers with the same text share one statement, and a second
// request resets it, so do not ask for it again while still reading its rows.
Statement &Connection::cached(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<Statement>(m_db, sql));
    Statement &statement = **it;
    statement.reset();
    return statement;
}

int Connection::userVersion()
{
    Statement &statement = cached(QStringLiteral("PRAGMA user_version;"));
    statement.step();
    const int version = int(statement.int64(0));
    statement.reset();
    return version;
}

void Connection::setUserVersion(int version) { exec(QStringLiteral("PRAGMA user_version = %1;").arg(version)); }

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }
bool Connection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

namespace {
std::atomic<int> g_savepointCounter{0};
}

// Inside an open transaction this becomes a savepoint, whose changes last only if the outer one
// commits. Otherwise BEGIN IMMEDIATE takes the write lock at once, so any wait for another writer
// happens here and not halfway through the work.
Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    if (connection.inTransaction()) {
        m_savepoint = QStringLiteral("sp_%1").arg(++g_savepointCounter);
        connection.exec(QStringLiteral("SAVEPOINT %1;").arg(m_savepoint));
    } else {
        connection.exec(QStringLiteral("BEGIN IMMEDIATE;"));
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        if (m_savepoint.isEmpty()) {
            m_connection.exec(QStringLiteral("ROLLBACK;"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes
            // it.
            m_connection.exec(QStringLiteral("ROLLBACK TO %1;").arg(m_savepoint));
            m_connection.exec(QStringLiteral("RELEASE %1;").arg(m_savepoint));
        }
    } catch (const SqliteError &) {
        // SQLite may already have rolled back on its own (a full disk); nothing is left to undo.
    }
}

void Transaction::commit()
{
    m_connection.exec(m_savepoint.isEmpty() ? QStringLiteral("COMMIT;")
                                            : QStringLiteral("RELEASE %1;").arg(m_savepoint));
    // Set only once the statement has succeeded, so a commit that throws is still rolled back by
    // the destructor.
    m_done = true;
}

QStringList sideFiles(const QString &path)
{
    return {path + QLatin1String("-journal"), path + QLatin1String("-wal"), path + QLatin1String("-shm")};
}

bool removeDatabaseFiles(const QString &path)
{
    bool removed = true;
    for (const QString &file : QStringList{path} + sideFiles(path)) {
        // exists() follows links and is false for a dangling one, hence the second test. Files
        // that are absent count as removed.
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
            removed = QFile::remove(file) && removed;
    }
    return removed;
}

// The folder can be set once per process. Asking again for the same path succeeds even with
// connections open, while a different path is refused and logged.
bool setTempDirectory(const QString &path)
{
    const QByteArray wanted = path.toUtf8();
    const std::lock_guard lock(g_tempDirectoryMutex);
    const char *current = sqlite3_temp_directory;
    if (current && wanted == current)
        return true;
    QString refusal;
    if (path.isEmpty())
        refusal = QStringLiteral("no folder given");
    else if (current)
        refusal = QStringLiteral("it is already %1").arg(QString::fromUtf8(current));
    else if (g_openConnections > 0)
        refusal = QStringLiteral("a database connection is open");
    if (!refusal.isEmpty()) {
        PagoraLog::error(QStringLiteral("SQLite temporary folder not set to %1: %2").arg(path, refusal),
                         {.stackTrace = QStringLiteral("sqlite::setTempDirectory")});
        return false;
    }
    // A sqlite3_malloc'ed UTF-8 string, kept for the life of the process: SQLite never frees it,
    // and nothing else may while a connection can read it.
    sqlite3_temp_directory = sqlite3_mprintf("%s", wanted.constData());
    return sqlite3_temp_directory != nullptr;
}

} // namespace tindral::sqlite
