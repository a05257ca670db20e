#include "storage/state/database_state_notifier.h"

#include "service/log/pagora_log.h"
#include "storage/pref_helper.h"

#include <QDateTime>

#include <stdexcept>

namespace tindral::storage {

DatabaseStateNotifier::DatabaseStateNotifier(AppDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000; })
{
}

DatabaseStateNotifier::~DatabaseStateNotifier()
{
    // The holder goes with its container, at the end of the process: the database goes with it.
    Q_EMIT closed();
    m_database.close();
}

void DatabaseStateNotifier::setClock(Clock clock) { m_clock = std::move(clock); }

void DatabaseStateNotifier::noteChange(const QString &table)
{
    if (m_transactionDepth > 0)
        m_pendingChanges.insert(table);
    else
        announceChange(table);
}

void DatabaseStateNotifier::announceChange(const QString &table)
{
    try {
        Q_EMIT tableChanged(table);
    } catch (const std::exception &e) {
        PagoraLog::error(QStringLiteral("Database change listener error"),
                         {.error = QString::fromUtf8(e.what()),
                          .stackTrace = QStringLiteral("DatabaseStateNotifier::tableChanged(%1)").arg(table)});
    } catch (...) {
        PagoraLog::error(QStringLiteral("Database change listener error"),
                         {.error = QStringLiteral("unknown exception"),
                          .stackTrace = QStringLiteral("DatabaseStateNotifier::tableChanged(%1)").arg(table)});
    }
}

void DatabaseStateNotifier::finishTransaction(bool committed)
{
    --m_transactionDepth;
    if (m_transactionDepth > 0)
        return;
    const QSet<QString> changed = std::exchange(m_pendingChanges, {});
    if (!committed)
        return;
    for (const QString &table : changed)
        announceChange(table);
}

void DatabaseStateNotifier::insertRow(const TableSchema &table, const Companion &row, const QString &conflictClause)
{
    sql::insert(db(), table, row, conflictClause);
    noteChange(table.name);
}

void DatabaseStateNotifier::replaceRow(const TableSchema &table, const Companion &row)
{
    sql::replaceByKey(db(), table, row);
    noteChange(table.name);
}

void DatabaseStateNotifier::writeRows(const TableSchema &table, const Companion &row, const sql::Conditions &where)
{
    sql::write(db(), table, row, where);
    noteChange(table.name);
}

void DatabaseStateNotifier::deleteRows(const TableSchema &table, const sql::Conditions &where)
{
    sql::remove(db(), table, where);
    noteChange(table.name);
}

void DatabaseStateNotifier::close()
{
    Q_EMIT closed();
    m_pendingChanges.clear();
    m_database.close();
}

} // namespace tindral::storage

namespace tindral {

std::unique_ptr<storage::DatabaseStateNotifier> Provider<storage::DatabaseStateNotifier>::create(Container &container)
{
    auto *preferences = container.find<storage::PrefHelper>();
    if (!preferences)
        throw std::logic_error(
            "the database holder needs the preference store, which start-up places in the container");
    return std::make_unique<storage::DatabaseStateNotifier>(preferences->database());
}

} // namespace tindral
