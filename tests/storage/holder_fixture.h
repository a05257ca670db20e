#pragma once

// A database state holder over a fresh db.sqlite in a temporary support folder, with a fixed
// clock, and raw SQL helpers to arrange rows and read them back past the holder.

#include "storage/app_database.h"
#include "storage/state/database_state_notifier.h"
#include "support/test_env.h"

#include "schema_fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tindral::test {

// The holder's clock in every holder test: 2024-05-01 09:00:00 KST.
constexpr qint64 kNow = 1714521600;

class HolderFixture
{
public:
    HolderFixture()
    {
        database = std::make_unique<storage::AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")));
        holder = std::make_unique<storage::DatabaseStateNotifier>(*database);
        holder->setClock([] { return kNow; });
    }

    // The holder closes the database first; the database object goes after it.
    ~HolderFixture() { holder.reset(); }

    [[nodiscard]] sqlite::Connection &db() { return database->connection(); }

    void exec(const QString &sql) { db().exec(sql); }

    // One value as text (NULL, 7, 'text'), or "(no row)".
    [[nodiscard]] QString value(const QString &sql) { return scalar(db(), sql); }

    [[nodiscard]] qint64 rowCount(const QString &table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM \"%1\";").arg(table)).toLongLong();
    }

    // Every row of the table, row id → column → value text.
    [[nodiscard]] TableRows rows(const QString &table) { return readRows(db(), table); }

    // Makes every insert into `table` whose `column` holds `value` fail, as a full disk or a
    // broken file would.
    void refuseInsert(const QString &table, const QString &column, const QString &value)
    {
        exec(QStringLiteral("CREATE TRIGGER \"refuse_%1\" BEFORE INSERT ON \"%1\" WHEN NEW.\"%2\" = '%3' "
                            "BEGIN SELECT RAISE(ABORT, 'write refused'); END;")
                 .arg(table, column, value));
    }

    void refuseUpdate(const QString &table)
    {
        exec(QStringLiteral("CREATE TRIGGER \"refuse_update_%1\" BEFORE UPDATE ON \"%1\" "
                            "BEGIN SELECT RAISE(ABORT, 'write refused'); END;")
                 .arg(table));
    }

    void refuseDelete(const QString &table)
    {
        exec(QStringLiteral("CREATE TRIGGER \"refuse_delete_%1\" BEFORE DELETE ON \"%1\" "
                            "BEGIN SELECT RAISE(ABORT, 'write refused'); END;")
                 .arg(table));
    }

    TempAppDir dir;
    std::unique_ptr<storage::AppDatabase> database;
    std::unique_ptr<storage::DatabaseStateNotifier> holder;
};

inline QJsonObject jsonObject(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

} // namespace tindral::test
