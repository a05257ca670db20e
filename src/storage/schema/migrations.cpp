#include "storage/app_database.h"
#include "storage/schema/schema_ops.h"

#include "service/log/pagora_log.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <array>
#include <initializer_list>
#include <stdexcept>

namespace tindral::storage {
namespace {

constexpr auto kUpgradeContext = "Database onUpgrade";

struct Change
{
    enum class Kind { createTable, addColumn, statement };
    Kind kind = Kind::statement;
    const char *table = nullptr;
    const char *column = nullptr;
    const char *sql = nullptr;
};

// A step's changes held by value: a constant table cannot keep an initializer list's backing
// array alive, so the list is copied into room for the largest step.
class Changes
{
public:
    static constexpr std::size_t kCapacity = 3;

    constexpr Changes(std::initializer_list<Change> changes)
        : m_size(changes.size())
    {
        if (changes.size() > kCapacity)
            throw std::logic_error("a migration step holds more changes than Changes::kCapacity");
        std::size_t i = 0;
        for (const Change &change : changes)
            m_items[i++] = change;
    }
    [[nodiscard]] constexpr const Change *begin() const { return m_items.data(); }
    [[nodiscard]] constexpr const Change *end() const { return m_items.data() + m_size; }

private:
    std::array<Change, kCapacity> m_items{};
    std::size_t m_size;
};

// A step belongs to schema version `version` and runs when the file is older than that.
struct Step
{
    int version;
    Changes changes;
    const char *doneMessage = nullptr; // debug line after the step, when it has one
};

constexpr Change create(const char *table) { return {.kind = Change::Kind::createTable, .table = table}; }
constexpr Change add(const char *table, const char *column)
{
    return {.kind = Change::Kind::addColumn, .table = table, .column = column};
}
constexpr Change run(const char *sql) { return {.kind = Change::Kind::statement, .sql = sql}; }

// Append only. A create step makes the table with all its present columns, so the later add
// steps of that table meet columns that are already there.
constexpr std::array kSteps{
    Step{2, {create("book_badge")}},
    Step{3, {create("viewer_drift")}},
    Step{4, {add("viewer_setting", "is_comic")}},
    Step{5, {create("t_t_s_player")}},
    Step{6, {create("preferences_drift")}},
    Step{7, {add("book_badge", "book_seq")}},
    Step{8, {add("book", "book_seq")}},
    Step{9, {add("book", "read_percent")}},
    Step{10, {create("episode")}},
    Step{12,
         {create("episode_history_drift"), create("episode_bookmark_drift"), create("episode_highlight_model_drift")}},
    Step{13, {add("episode_history_drift", "location_percent")}},
    Step{14, {add("episode", "expire_at"), add("episode", "read_at"), add("episode", "expire_d_day")}},
    Step{15, {add("episode", "read_percent")}},
    Step{23, {add("episode", "episode_type_code")}},
    // Voices 1 (sujin) and 3 (maru) left the speech engine; their members get voice 0.
    Step{24,
         {run("UPDATE t_t_s_player SET speaker = 0 WHERE speaker IN (1, 3)")},
         "TTS player speaker migration completed: updated speaker values 1,3 to 0"},
    Step{25, {add("book", "page_direction")}, "Book pageDirection migration completed: added pageDirection column"},
    Step{26, {add("book", "tts_yn")}},
};

// The upgrade walks the steps in order and stops at the first failure, so versions only rise.
constexpr bool versionsRise()
{
    for (std::size_t i = 1; i < kSteps.size(); ++i) {
        if (kSteps[i].version <= kSteps[i - 1].version)
            return false;
    }
    return kSteps.front().version > 1;
}
static_assert(versionsRise(), "upgrade steps must be in rising version order, after version 1");
// A new file is created at the schema version and an older one upgraded to it: a step past it
// would never run, and a version without its step would stamp files that lack its changes.
static_assert(kSteps.back().version == AppDatabase::kSchemaVersion,
              "AppDatabase::kSchemaVersion must be the version of the last upgrade step");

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
        return message.startsWith(QStringLiteral("duplicate column name: ") + QLatin1String(change.column),
                                  Qt::CaseInsensitive);
    case Change::Kind::createTable: {
        static const QRegularExpression existing(QStringLiteral("^table \"?([^\"]+)\"? already exists"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = existing.match(message);
        return match.hasMatch() && match.captured(1).compare(QLatin1String(change.table), Qt::CaseInsensitive) == 0;
    }
    case Change::Kind::statement: return false;
    }
    return false;
}

void apply(sqlite::Connection &connection, const Change &change)
{
    switch (change.kind) {
    case Change::Kind::createTable: createTable(connection, schemaOf(QString::fromLatin1(change.table))); return;
    case Change::Kind::addColumn:
        connection.exec(schemaOf(QString::fromLatin1(change.table)).addColumnSql(QString::fromLatin1(change.column)));
        return;
    case Change::Kind::statement: connection.exec(QString::fromLatin1(change.sql)); return;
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
    for (const Step &step : kSteps) {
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
        if (step.doneMessage)
            PagoraLog::debug(QString::fromLatin1(step.doneMessage));
    }
    PagoraLog::debug(QStringLiteral("onUpgrade"));
    return reached;
}

} // namespace tindral::storage
