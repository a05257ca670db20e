#include "storage/app_database.h"

#include "platform/app_paths.h"
#include "service/log/pagora_log.h"
#include "storage/schema/schema_ops.h"

#include <QDir>

namespace tindral::storage {

AppDatabase::AppDatabase(QString path)
    : m_path(std::move(path))
{
}

AppDatabase::~AppDatabase() = default;

sqlite::Connection &AppDatabase::connection()
{
    switch (m_state) {
    case State::open: return *m_connection;
    case State::failed: throw std::runtime_error(m_failure.toStdString());
    case State::closed: throw std::runtime_error("the database is closed");
    case State::notOpened: break;
    }
    try {
        open();
    } catch (const std::exception &e) {
        m_connection.reset();
        m_state = State::failed;
        m_failure = QString::fromUtf8(e.what());
        throw;
    }
    m_state = State::open;
    return *m_connection;
}

void AppDatabase::close()
{
    m_connection.reset();
    m_state = State::closed;
}

void AppDatabase::open()
{
    QString path = m_path;
    if (path.isEmpty()) {
        const QString support = platform::appSupportDir();
        if (support.isEmpty())
            throw std::runtime_error("Unable to get application support directory");
        path = QDir(support).filePath(QLatin1String(kFileName));
    }
    PagoraLog::debug(QStringLiteral("database path: ") + path);
    const QString temp = platform::tempDir();
    if (temp.isEmpty())
        throw std::runtime_error("Unable to get temporary directory");
    // Set by the first database of the process; a later one finds it set (or the refusal logged)
    // and opens all the same.
    sqlite::setTempDirectory(temp);

    m_connection = std::make_unique<sqlite::Connection>(path);
    sqlite::Connection &connection = *m_connection;
    // Every open, before the schema is touched: a commit is in the log before the call returns,
    // so a killed process keeps it; only a power cut can take the last few. One sync per
    // checkpoint instead of several per commit.
    if (!connection.useWriteAheadLog(kSyncLevel))
        PagoraLog::info(
            QStringLiteral("Database journal stays %1: no write-ahead log here").arg(connection.journalMode()));
    const int stored = connection.userVersion();
    if (stored == 0) {
        onCreate(connection);
    } else if (stored <= kSchemaVersion) {
        const int reached = stored < kSchemaVersion ? onUpgrade(connection, stored, kSchemaVersion) : stored;
        if (reached < kSchemaVersion)
            PagoraLog::info(
                QStringLiteral("Database upgrade stopped at version %1; it is retried at the next start").arg(reached));
        else
            addMissingUniqueKeys(connection, tables()); // files written before the keys existed
    } else {
        // A newer client wrote this file: use it as it is and keep its version.
        PagoraLog::info(QStringLiteral("Database version %1 is newer than %2; opened without upgrade")
                            .arg(stored)
                            .arg(kSchemaVersion));
    }
}

void AppDatabase::onCreate(sqlite::Connection &connection)
{
    try {
        sqlite::inTransaction(connection, [&] {
            for (const TableSchema &table : tables())
                createTable(connection, table);
            connection.setUserVersion(kSchemaVersion);
        });
        PagoraLog::debug(QStringLiteral("onCreate"));
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        PagoraLog::debug(QStringLiteral("onCreate error: ") + error);
        PagoraLog::error(QStringLiteral("Database onCreate error"),
                         {.error = error, .stackTrace = QStringLiteral("AppDatabase::onCreate")});
        throw;
    }
}

} // namespace tindral::storage
