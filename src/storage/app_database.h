#pragma once

#include "storage/schema/table_schema.h"
#include "storage/sqlite/sqlite_db.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tindral::storage {

// The one database of the process, "db.sqlite" in the application-support folder. Opening is
// lazy: the file is located, opened, created or upgraded when the first statement needs it.
class AppDatabase final
{
public:
    // The version of the last upgrade step; the build checks the two against each other.
    static constexpr int kSchemaVersion = 26;
    static constexpr auto kFileName = "db.sqlite";
    // With the write-ahead log, a commit survives a killed process; a power cut can take the last few.
    static constexpr sqlite::SyncLevel kSyncLevel = sqlite::SyncLevel::normal;

    // An empty path means db.sqlite in the application-support folder.
    explicit AppDatabase(QString path = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Opens on first use. Throws the opening's error, now and on every later call, when opening
    // failed; throws once closed.
    sqlite::Connection &connection();
    // As the file's last connection, checkpoints the write-ahead log into it and deletes the log.
    void close();

    enum class State { notOpened, open, failed, closed };
    [[nodiscard]] State state() const { return m_state; }

    // Tables in creation order; table() answers nullptr for an unknown name.
    [[nodiscard]] static const QList<TableSchema> &tables();
    [[nodiscard]] static const TableSchema *table(const QString &name);

    [[nodiscard]] static const TableSchema &memberInfo();
    [[nodiscard]] static const TableSchema &book();
    [[nodiscard]] static const TableSchema &shelfBookFilters();
    [[nodiscard]] static const TableSchema &viewerDrift();
    [[nodiscard]] static const TableSchema &historyDrift();
    [[nodiscard]] static const TableSchema &highlightDrift();
    [[nodiscard]] static const TableSchema &bookmarkDrift();
    [[nodiscard]] static const TableSchema &viewerSetting();
    [[nodiscard]] static const TableSchema &pdfBookmarkDrift();
    [[nodiscard]] static const TableSchema &bookBadge();
    [[nodiscard]] static const TableSchema &tTSPlayer();
    [[nodiscard]] static const TableSchema &preferencesDrift();
    [[nodiscard]] static const TableSchema &episode();
    [[nodiscard]] static const TableSchema &episodeHistoryDrift();
    [[nodiscard]] static const TableSchema &episodeBookmarkDrift();
    [[nodiscard]] static const TableSchema &episodeHighlightModelDrift();

private:
    void open();
    void onCreate(sqlite::Connection &connection);

    QString m_path;
    std::unique_ptr<sqlite::Connection> m_connection;
    State m_state = State::notOpened;
    QString m_failure;
};

// Brings a file from `from` to `to` step by step; each step in its own transaction ending with
// its version stamp. A column or table that is already there counts as added; any other failure
// rolls its step back, is reported and stops the upgrade. Returns the version it reached.
int onUpgrade(sqlite::Connection &connection, int from, int to);

} // namespace tindral::storage
