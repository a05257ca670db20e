#include "storage/app_database.h"
#include "storage/schema/schema_ops.h"

#include "service/log/pagora_log.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace tindral::storage {
namespace {

constexpr auto kUpgradeContext = "Database onUpgrade";

struct Change
{
    enum class Kind { createTable, addColumn, statement };
    Kind kind;
    QString table;
    QString column;
    QString sql;
};

// A step belongs to schema version `version` and runs when the file is older than that.
struct Step
{
    int version;
    QList<Change> changes;
    QString doneMessage; // debug line after the step, when it has one
};

Change create(const char *table) { return {.kind = Change::Kind::createTable, .table = QString::fromLatin1(table)}; }

Change add(const char *table, const char *column)
{
    return {
        .kind = Change::Kind::addColumn, .table = QString::fromLatin1(table), .column = QString::fromLatin1(column)};
}

Change run(const char *sql) { return {.kind = Change::Kind::statement, .sql = QString::fromLatin1(sql)}; }

// Append only. A create step makes the table with all its present columns, so the later add
// steps of that table meet columns that are already there.
const QList<Step> &steps()
{
    static const QList<Step> list{
        {2, {create("book_badge")}, {}},
        {3, {create("viewer_drift")}, {}},
        {4, {add("viewer_setting", "is_comic")}, {}},
        {5, {create("t_t_s_player")}, {}},
        {6, {create("preferences_drift")}, {}},
        {7, {add("book_badge", "book_seq")}, {}},
        {8, {add("book", "book_seq")}, {}},
        {9, {add("book", "read_percent")}, {}},
        {10, {create("episode")}, {}},
        {12,
         {create("episode_history_drift"), create("episode_bookmark_drift"), create("episode_highlight_model_drift")},
         {}},
        {13, {add("episode_history_drift", "location_percent")}, {}},
        {14, {add("episode", "expire_at"), add("episode", "read_at"), add("episode", "expire_d_day")}, {}},
        {15, {add("episode", "read_percent")}, {}},
        {23, {add("episode", "episode_type_code")}, {}},
        // Voices 1 (sujin) and 3 (maru) left the speech engine; their members get voice 0.
        {24,
         {run("UPDATE t_t_s_player SET speaker = 0 WHERE speaker IN (1, 3)")},
         QStringLiteral("TTS player speaker migration completed: updated speaker values 1,3 to 0")},
        {25,
         {add("book", "page_direction")},
         QStringLiteral("Book pageDirection migration completed: added pageDirection column")},
        {26, {add("book", "tts_yn")}, {}},
    };
    return list;
}

const TableSchema &schemaOf(const QString &table)
{
    const TableSchema *schema = AppDatabase::table(table);
    if (!schema)
        throw std::logic_error(QStringLiteral("no table %1 in the registry").arg(table).toStdString());
    return *schema;
}

// What an older file may already hold: the column or table a step is about to add.
bool isAlreadyThere(const Change &change, const sqlite::SqliteError &error)
{
    if ((error.code() & 0xff) != SQLITE_ERROR)
        return false;
    const QString message = QString::fromUtf8(error.what());
    switch (change.kind) {
    case Change::Kind::addColumn:
        return message.startsWith(QStringLiteral("duplicate column name: ") + change.column, Qt::CaseInsensitive);
    case Change::Kind::createTable: {
        static const QRegularExpression existing(QStringLiteral("^table \"?([^\"]+)\"? already exists"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = existing.match(message);
        return match.hasMatch() && match.captured(1).compare(change.table, Qt::CaseInsensitive) == 0;
    }
    case Change::Kind::statement: return false;
    }
    return false;
}

void apply(sqlite::Connection &connection, const Change &change)
{
    switch (change.kind) {
    case Change::Kind::createTable: createTable(connection, schemaOf(change.table)); return;
    case Change::Kind::addColumn: connection.exec(schemaOf(change.table).addColumnSql(change.column)); return;
    case Change::Kind::statement: connection.exec(change.sql); return;
    }
}

// All of the step or nothing of it: its changes and its version stamp commit together.
void runStep(sqlite::Connection &connection, const Step &step)
{
    sqlite::Transaction transaction(connection);
    for (const Change &change : step.changes) {
        try {
            sqlite::inTransaction(connection, [&] { apply(connection, change); });
        } catch (const sqlite::SqliteError &e) {
            if (!isAlreadyThere(change, e))
                throw;
            PagoraLog::debug(QStringLiteral("onUpgrade (v%1): already present: %2")
                                 .arg(step.version)
                                 .arg(QString::fromUtf8(e.what())));
        }
    }
    connection.setUserVersion(step.version);
    transaction.commit();
}

void reportFailedStep(int from, int to, int version, const QString &error)
{
    PagoraLog::debug(QStringLiteral("onUpgrade error (v%1): %2").arg(version).arg(error));
    PagoraLog::error(QStringLiteral("Database onUpgrade error (v%1 to v%2)").arg(from).arg(to),
                     {.error = error,
                      .stackTrace = QStringLiteral("onUpgrade step v%1").arg(version),
                      .withScope = [from, to, version](platform::CrashScope &scope) {
                          scope.setTag(QStringLiteral("database.migration.context"), QLatin1String(kUpgradeContext));
                          scope.setTag(QStringLiteral("database.migration.from_version"), QString::number(from));
                          scope.setTag(QStringLiteral("database.migration.to_version"), QString::number(to));
                          scope.setTag(QStringLiteral("database.migration.version"), QString::number(version));
                      }});
}

} // namespace

int onUpgrade(sqlite::Connection &connection, int from, int to)
{
    PagoraLog::debug(QStringLiteral("from : %1, to : %2").arg(from).arg(to));
    int reached = from;
    for (const Step &step : steps()) {
        if (step.version <= from || step.version > to)
            continue;
        try {
            runStep(connection, step);
        } catch (const std::exception &e) {
            // Left at the last completed step, so the next start tries this one again.
            reportFailedStep(from, to, step.version, QString::fromUtf8(e.what()));
            return reached;
        }
        reached = step.version;
        if (!step.doneMessage.isEmpty())
            PagoraLog::debug(step.doneMessage);
    }
    PagoraLog::debug(QStringLiteral("onUpgrade"));
    return reached;
}

} // namespace tindral::storage
