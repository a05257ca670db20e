/*
 * Creates SQLite files at a chosen schema version, fills them with predictable rows, and turns
 * schema and content into text that tests can compare. The SQL history is replayed up to the
 * wanted version, and after that the helpers learn tables and columns from the file itself, so
 * they work on an old or an upgraded file alike. Values pass through one text form, which makes a
 * mismatch readable in test output. The functions keep no state of their own beyond the constant
 * history; they share only the connection passed in. Tables must exist before rows can be filled
 * in.
 */
#pragma once

// Database files as older versions of the client left them, written out as the SQL those versions
// ran, and helpers that read a file's schema and rows back for comparison.

#include "storage/sqlite/sqlite_db.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

namespace tindral::test {

// The SQL by which each schema version changed the file, in version order. A file at version V
// holds every change up to V.
inline const QList<std::pair<int, QString>> &schemaHistory()
{
    // Built once on first use and then shared by reference. Numbers 11, 16 to 22 and 24 are absent
    // because no SQL is listed for them: a file at version 11 has the same tables as one at 10.
    // The order must be kept, since later steps alter tables made by earlier ones; step 13, for
    // instance, adds a column to episode_history_drift from step 12. Some steps hold several
    // statements in one string. Editing an entry changes what counts as an old file, so a new
    // schema change belongs in a new entry.
    static const QList<std::pair<int, QString>> history{
        {1,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"member_info\" (\"member_seq\" INTEGER NULL, \"library_seq\" INTEGER NULL);"
             "CREATE TABLE IF NOT EXISTS \"book\" (\"book_id\" TEXT NOT NULL, \"content_seq\" TEXT NULL, "
             "\"content_code\" INTEGER NULL, \"content_name\" TEXT NULL, \"content_thumb_url\" TEXT NULL, "
             "\"author\" TEXT NULL, \"publisher\" TEXT NULL, \"published_at\" TEXT NULL, \"category_seq\" INTEGER "
             "NULL, "
             "\"category_seq2\" INTEGER NULL, \"file_size\" INTEGER NULL, \"file_type_code\" INTEGER NULL, "
             "\"reader_name\" TEXT NULL, \"reader_thumb_url\" TEXT NULL, \"reader_job\" TEXT NULL, "
             "\"user_audiobook_owner\" INTEGER NULL, "
             "\"is_user_audiobook\" INTEGER NULL CHECK (\"is_user_audiobook\" IN (0, 1)), "
             "\"is_user_audiobook_published\" INTEGER NULL CHECK (\"is_user_audiobook_published\" IN (0, 1)), "
             "\"audiobook_style\" TEXT NULL, \"service_open_date\" TEXT NULL, \"service_open_d_day\" INTEGER NULL, "
             "\"service_close_date\" TEXT NULL, \"series_master_seq\" INTEGER NULL, \"series_type\" INTEGER NULL, "
             "\"series_count\" INTEGER NULL, \"is_series\" INTEGER NULL CHECK (\"is_series\" IN (0, 1)), "
             "\"series_name\" TEXT NULL, \"created_at\" TEXT NULL, \"read_at\" TEXT NULL, \"reg_mem_seq\" TEXT NULL, "
             "\"expire_at\" TEXT NULL, \"expire_d_day\" INTEGER NULL, "
             "\"is_pdf\" INTEGER NULL CHECK (\"is_pdf\" IN (0, 1)), "
             "\"is_adult\" INTEGER NULL CHECK (\"is_adult\" IN (0, 1)), "
             "\"can_rent\" INTEGER NULL CHECK (\"can_rent\" IN (0, 1)), "
             "\"load_percentage\" REAL NULL DEFAULT 0.0, \"last_opened\" INTEGER NULL, \"downloaded_at\" INTEGER NULL, "
             "\"is_audio\" INTEGER NULL DEFAULT 0 CHECK (\"is_audio\" IN (0, 1)), \"cover_image_url\" TEXT NULL, "
             "\"audio_code\" TEXT NULL, \"is_favorite\" INTEGER NULL CHECK (\"is_favorite\" IN (0, 1)), "
             "PRIMARY KEY (\"book_id\"));"
             "CREATE TABLE IF NOT EXISTS \"shelf_book_filters\" (\"shelf_book_filter\" INTEGER NOT NULL, "
             "\"shelf_book_sort\" INTEGER NOT NULL, \"search_keyword\" TEXT NOT NULL, \"search_target\" TEXT NOT NULL);"
             "CREATE TABLE IF NOT EXISTS \"history_drift\" (\"location\" TEXT NULL, \"updated_at\" INTEGER NULL, "
             "\"book_id\" TEXT NULL REFERENCES book (book_id), \"sync_time\" INTEGER NULL, \"mem_seq\" INTEGER NULL, "
             "\"location_percent\" REAL NULL, \"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), "
             "\"last_date_ms\" INTEGER NULL, \"last_date\" TEXT NULL, PRIMARY KEY (\"book_id\"));"
             "CREATE TABLE IF NOT EXISTS \"highlight_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"cfi\" TEXT NULL, \"location\" TEXT NULL, \"preview\" TEXT NULL, \"memo\" TEXT NULL, \"color\" TEXT "
             "NULL, "
             "\"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), \"updated_at\" INTEGER NULL, "
             "\"is_pushed\" INTEGER NULL CHECK (\"is_pushed\" IN (0, 1)), "
             "\"book_id\" TEXT NULL REFERENCES book (book_id), \"sync_time\" INTEGER NULL, \"mem_seq\" INTEGER NULL);"
             "CREATE TABLE IF NOT EXISTS \"bookmark_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"location\" TEXT NULL, \"chapter\" TEXT NULL, \"preview\" TEXT NULL, "
             "\"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), \"updated_at\" INTEGER NULL, "
             "\"book_id\" TEXT NULL REFERENCES book (book_id), \"mem_seq\" INTEGER NULL, \"sync_time\" INTEGER NULL, "
             "\"is_pushed\" INTEGER NULL CHECK (\"is_pushed\" IN (0, 1)));"
             "CREATE TABLE IF NOT EXISTS \"viewer_setting\" (\"book_id\" TEXT NULL, \"episode_uuid\" TEXT NULL, "
             "\"view_setting\" TEXT NULL, \"is_audio\" INTEGER NULL CHECK (\"is_audio\" IN (0, 1)), "
             "\"hide_taskbar\" INTEGER NULL CHECK (\"hide_taskbar\" IN (0, 1)), \"book_name\" TEXT NULL, "
             "\"author\" TEXT NULL, \"view_percent\" TEXT NULL, \"book_type\" INTEGER NULL, \"audio_code\" TEXT NULL, "
             "\"next_series\" TEXT NULL, \"debug\" INTEGER NULL CHECK (\"debug\" IN (0, 1)), "
             "\"local_port\" INTEGER NULL, PRIMARY KEY (\"book_id\", \"episode_uuid\"));"
             "CREATE TABLE IF NOT EXISTS \"pdf_bookmark_drift\" (\"bookmark_seq\" INTEGER NULL, \"book_seq\" TEXT "
             "NULL, "
             "\"mem_seq\" INTEGER NULL, \"library_seq\" INTEGER NULL, \"chapterindex\" INTEGER NULL, "
             "\"positionbook\" TEXT NULL, \"positionchapter\" TEXT NULL, \"description\" TEXT NULL, "
             "\"chaptertitle\" TEXT NULL, \"createddate\" TEXT NULL, \"device_date\" INTEGER NULL, "
             "\"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), \"updated\" INTEGER NULL, "
             "\"is_pushed\" INTEGER NULL CHECK (\"is_pushed\" IN (0, 1)), PRIMARY KEY (\"bookmark_seq\"));")},
        {2,
         QStringLiteral("CREATE TABLE IF NOT EXISTS \"book_badge\" (\"book_id\" TEXT NULL, "
                        "\"is_adult\" INTEGER NULL CHECK (\"is_adult\" IN (0, 1)), "
                        "\"is_audiobook\" INTEGER NULL CHECK (\"is_audiobook\" IN (0, 1)), "
                        "\"is_private_audiobook\" INTEGER NULL CHECK (\"is_private_audiobook\" IN (0, 1)), "
                        "\"is_reader_display\" INTEGER NULL CHECK (\"is_reader_display\" IN (0, 1)), "
                        "\"is_chatbook\" INTEGER NULL CHECK (\"is_chatbook\" IN (0, 1)), "
                        "\"is_docent\" INTEGER NULL CHECK (\"is_docent\" IN (0, 1)), "
                        "\"is_series\" INTEGER NULL CHECK (\"is_series\" IN (0, 1)), \"series_count\" INTEGER NULL, "
                        "\"series_name\" TEXT NULL, \"is_free\" INTEGER NULL CHECK (\"is_free\" IN (0, 1)), "
                        "\"is_comic\" INTEGER NULL CHECK (\"is_comic\" IN (0, 1)), "
                        "\"is_pdf\" INTEGER NULL CHECK (\"is_pdf\" IN (0, 1)), "
                        "\"is_preparing\" INTEGER NULL CHECK (\"is_preparing\" IN (0, 1)), "
                        "\"audio_category_icon_value\" INTEGER NULL, \"audio_leader_icon_value\" INTEGER NULL, "
                        "\"user_reading_book_volume\" TEXT NULL, \"is_exclusive\" INTEGER NULL CHECK (\"is_exclusive\" "
                        "IN (0, 1)), "
                        "PRIMARY KEY (\"book_id\"));")},
        {3,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"viewer_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"book_id\" TEXT NULL REFERENCES book (book_id), \"sync_time\" INTEGER NULL);")},
        {4,
         QStringLiteral(
             "ALTER TABLE \"viewer_setting\" ADD COLUMN \"is_comic\" INTEGER NULL CHECK (\"is_comic\" IN (0, 1));")},
        {5,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"t_t_s_player\" (\"member_seq\" TEXT NULL, \"speaker\" INTEGER NULL, "
             "\"is_read_bracket\" INTEGER NULL CHECK (\"is_read_bracket\" IN (0, 1)), \"speed\" REAL NULL, "
             "\"is_loop\" INTEGER NULL CHECK (\"is_loop\" IN (0, 1)), PRIMARY KEY (\"member_seq\"));")},
        {6,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"preferences_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"preference_json\" TEXT NULL);")},
        {7, QStringLiteral("ALTER TABLE \"book_badge\" ADD COLUMN \"book_seq\" TEXT NULL;")},
        {8, QStringLiteral("ALTER TABLE \"book\" ADD COLUMN \"book_seq\" TEXT NULL;")},
        {9, QStringLiteral("ALTER TABLE \"book\" ADD COLUMN \"read_percent\" INTEGER NULL;")},
        {10,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"episode\" (\"book_id\" TEXT NULL, \"episode_uuid\" TEXT NOT NULL, "
             "\"sort_number\" INTEGER NULL, \"episode_label\" TEXT NULL, \"title\" TEXT NULL, \"isbn\" TEXT NULL, "
             "\"free_yn\" TEXT NULL, \"image_url\" TEXT NULL, \"file_url\" TEXT NULL, \"file_size\" INTEGER NULL, "
             "PRIMARY KEY (\"episode_uuid\"));")},
        {12,
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS \"episode_history_drift\" ("
             "\"episode_uuid\" TEXT NULL REFERENCES episode (episode_uuid), \"location\" TEXT NULL, "
             "\"sync_time\" INTEGER NULL, \"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), "
             "\"updated_at\" INTEGER NULL, PRIMARY KEY (\"episode_uuid\"));"
             "CREATE TABLE IF NOT EXISTS \"episode_bookmark_drift\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
             "AUTOINCREMENT, "
             "\"episode_uuid\" TEXT NULL REFERENCES episode (episode_uuid), \"location\" TEXT NULL, "
             "\"preview\" TEXT NULL, \"chapter\" TEXT NULL, \"sync_time\" INTEGER NULL, "
             "\"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), \"updated_at\" INTEGER NULL, "
             "\"is_pushed\" INTEGER NULL CHECK (\"is_pushed\" IN (0, 1)));"
             "CREATE TABLE IF NOT EXISTS \"episode_highlight_model_drift\" ("
             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
             "\"episode_uuid\" TEXT NULL REFERENCES episode (episode_uuid), \"preview\" TEXT NULL, "
             "\"delete_yn\" INTEGER NULL CHECK (\"delete_yn\" IN (0, 1)), \"memo\" TEXT NULL, "
             "\"sync_time\" INTEGER NULL, \"color\" TEXT NULL, \"location\" TEXT NULL, \"updated_at\" INTEGER NULL, "
             "\"is_pushed\" INTEGER NULL CHECK (\"is_pushed\" IN (0, 1)));")},
        {13, QStringLiteral("ALTER TABLE \"episode_history_drift\" ADD COLUMN \"location_percent\" REAL NULL;")},
        {14,
         QStringLiteral("ALTER TABLE \"episode\" ADD COLUMN \"expire_at\" TEXT NULL;"
                        "ALTER TABLE \"episode\" ADD COLUMN \"read_at\" TEXT NULL;"
                        "ALTER TABLE \"episode\" ADD COLUMN \"expire_d_day\" INTEGER NULL;")},
        {15, QStringLiteral("ALTER TABLE \"episode\" ADD COLUMN \"read_percent\" INTEGER NULL;")},
        {23, QStringLiteral("ALTER TABLE \"episode\" ADD COLUMN \"episode_type_code\" TEXT NULL;")},
        {25, QStringLiteral("ALTER TABLE \"book\" ADD COLUMN \"page_direction\" TEXT NULL;")},
        {26, QStringLiteral("ALTER TABLE \"book\" ADD COLUMN \"tts_yn\" TEXT NULL;")},
    };
    return history;
}

// Writes a file at `version` as that version of the client left it (without any rows).
inline void writeOldSchema(const QString &path, int version)
{
    // Opening the path creates the file if there is none. The path should be fresh: on a file that
    // already has these tables, CREATE TABLE IF NOT EXISTS would pass silently, but a repeated ADD
    // COLUMN would fail.
    sqlite::Connection db(path);
    for (const auto &[changedAt, sql] : schemaHistory()) {
        // Version 12 runs steps 1 to 10 and 12 and leaves out 13 and later. A version between two
        // steps, such as 20, gets everything up to 15.
        if (changedAt <= version)
            db.exec(sql);
    }
    // The replayed SQL does not touch the version number, and SQLite starts a new file at 0.
    // Without this line the file would have the old tables but not report the version they belong
    // to.
    db.setUserVersion(version);
}

inline QStringList tableNames(sqlite::Connection &db)
{
    QStringList names;
    // The AUTOINCREMENT columns make SQLite keep its own sqlite_sequence table, which must stay
    // out of the list or fillEveryTable() would insert into it. Sorting by name fixes each table's
    // position, and the filled-in numbers are derived from that position.
    auto select = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    while (select->step())
        names << select->text(0);
    return names;
}

inline bool hasColumn(sqlite::Connection &db, const QString &table, const QString &column)
{
    auto info = db.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2;"));
    info->bind(1, table).bind(2, column);
    // One row is enough to prove that the column exists, so the selected 1 is never read.
    return info->step();
}

// A value as text, so that comparisons print readably: NULL, 7, 1.5, 'text'.
inline QString render(const sqlite::Value &value)
{
    // The alternatives are tried in turn, and what remains is taken as a string. std::get throws
    // for any other type, so a new kind of value would need its own branch here.
    if (std::holds_alternative<std::monostate>(value))
        return QStringLiteral("NULL");
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    // 17 significant digits tell any two different doubles apart, so a changed value cannot hide
    // behind rounding. The cost is that 0.1 prints as 0.10000000000000001, while 1.5 stays 1.5.
    if (const auto *real = std::get_if<double>(&value))
        return QString::number(*real, 'g', 17);
    // The quotes keep the text '7' apart from the number 7, and the text 'NULL' from a real NULL.
    // Quotes inside the text are not doubled, so the result is meant for comparison and not for
    // use in SQL.
    return QLatin1Char('\'') + std::get<QString>(value) + QLatin1Char('\'');
}

inline QString scalar(sqlite::Connection &db, const QString &sql)
{
    auto select = db.prepare(sql);
    // Only the first column of the first row counts. An empty result and a stored NULL stay
    // distinguishable: the first gives "(no row)", the second "NULL".
    return select->step() ? render(select->value(0)) : QStringLiteral("(no row)");
}

// Every row of a table by row id, each as column name → value text.
using TableRows = QMap<qint64, QMap<QString, QString>>;

inline TableRows readRows(sqlite::Connection &db, const QString &table)
{
    TableRows rows;
    // The row id is selected explicitly because * leaves it out unless the table has an INTEGER
    // PRIMARY KEY column standing for it. The table name is placed straight into the quotes, so it
    // must not contain a double quote itself.
    auto select = db.prepare(QStringLiteral("SELECT rowid AS \"__rowid\", * FROM \"%1\";").arg(table));
    while (select->step()) {
        QMap<QString, QString> row;
        // Column 0 is the added row id, which becomes the key of the outer map, so the table's own
        // columns start at 1. Storing them by name makes the result independent of column order; a
        // column added by an upgrade simply appears as one more key.
        for (int i = 1; i < select->columnCount(); ++i)
            row.insert(select->columnName(i), render(select->value(i)));
        rows.insert(select->int64(0), row);
    }
    return rows;
}

// Inserts `count` rows into every table, each value distinct per row; booleans alternate 0 and 1.
inline void fillEveryTable(sqlite::Connection &db, int count)
{
    // REFERENCES columns get values that match no parent row: history_drift.book_id receives
    // "history_drift.book_id#1" while book holds "book.book_id#1". The inserts therefore rely on
    // foreign key enforcement being off on this connection.
    const QStringList tables = tableNames(db);
    for (int t = 0; t < tables.size(); ++t) {
        const QString &table = tables[t];
        const QString createSql
            = scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1';").arg(table));
        // Names and types are parallel lists: index c means the same column in both, and also
        // parameter c + 1 of the insert.
        QStringList names;
        QStringList types;
        auto info = db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info('%1');").arg(table));
        while (info->step()) {
            names << info->text(0);
            types << info->text(1);
        }
        QStringList quotedNames;
        QStringList placeholders;
        for (int c = 0; c < names.size(); ++c) {
            // Column names are quoted so that one that is also an SQL keyword still works.
            // Placeholders are numbered from 1, as SQLite counts its parameters.
            quotedNames << QLatin1Char('"') + names[c] + QLatin1Char('"');
            placeholders << QStringLiteral("?%1").arg(c + 1);
        }
        // Prepared once per table and run again for each row. The three strings go into one arg()
        // call, which fills all places in a single pass, so a percent sign in an inserted name
        // could not be taken for another place marker.
        auto insert = db.prepare(
            QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3);")
                .arg(table, quotedNames.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
        for (int n = 1; n <= count; ++n) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset must come before the bind calls. For the first row it has no effect.
            insert->reset();
            for (int c = 0; c < names.size(); ++c) {
                // Looks for the column's own check, for example "is_adult" IN (0, 1). Such a
                // column accepts nothing but 0, 1 or NULL, so the large numbers used for other
                // integers would be rejected. Row 1 gets 1, row 2 gets 0.
                const bool isBoolean = createSql.contains(QStringLiteral("\"%1\" IN (0, 1)").arg(names[c]));
                // Values show where they belong, so a mixed-up copy is noticed. Text for row 2 of
                // book's author is "book.author#2". For table index 0 and row 1 a REAL is 1.25,
                // and quarters are exact in binary. For table 0, column 2 and row 3 an integer is
                // 1000 + 20 + 3 = 1023. From row 11 on, integers can coincide with those of the
                // next column, as column 0 then also reaches 1011, but they stay distinct within a
                // column, which keeps primary keys unique.
                if (types[c] == QLatin1String("TEXT"))
                    insert->bind(c + 1, QStringLiteral("%1.%2#%3").arg(table, names[c]).arg(n));
                else if (types[c] == QLatin1String("REAL"))
                    insert->bind(c + 1, n + 0.25 * (t + 1));
                else
                    insert->bind(c + 1, qint64(isBoolean ? n % 2 : 1000 * (t + 1) + 10 * c + n));
            }
            insert->run();
        }
    }
}

// The body of a CREATE statement split into its definitions, sorted: an upgraded table holds its
// added columns at the end, and the client addresses columns by name only.
inline QString normalisedDefinition(const QString &sql)
{
    // The body runs from the first opening bracket to the last closing one, so nested brackets of
    // checks and keys stay inside it.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    const qsizetype close = sql.lastIndexOf(QLatin1Char(')'));
    // A statement without a bracketed body has nothing to sort and is only tidied in its
    // whitespace.
    if (open < 0 || close < open)
        return sql.simplified();
    // Whitespace is collapsed first so that the phrase is found with single spaces. Removing it
    // lets a statement with IF NOT EXISTS compare equal to one without it.
    const QString head = sql.left(open).simplified().remove(QStringLiteral(" IF NOT EXISTS"));
    QStringList parts;
    // Counts open brackets so that only commas between definitions split. In "is_pdf" INTEGER NULL
    // CHECK ("is_pdf" IN (0, 1)) the comma is seen at depth 2 and stays, as does the one inside
    // PRIMARY KEY ("book_id", "episode_uuid") at depth 1. Quoted text gets no special treatment,
    // so a bracket or comma within a string literal would count like any other.
    int depth = 0;
    QString current;
    for (const QChar ch : sql.mid(open + 1, close - open - 1)) {
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            parts << current.simplified();
            current.clear();
        } else {
            current += ch;
        }
    }
    // No comma follows the last definition, so it is still in current when the loop ends and has
    // to be added here.
    parts << current.simplified();
    // In an upgraded book table, page_direction stands behind the PRIMARY KEY clause, whereas a
    // table created in one go may list it among the other columns. Sorted, both give the same
    // text.
    parts.sort();
    return head + QStringLiteral(" (\n  ") + parts.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");
}

// Tables and indexes with their normalised definitions, plus each table's column facts by name.
inline QMap<QString, QString> normalisedSchema(sqlite::Connection &db)
{
    QMap<QString, QString> schema;
    // The name filter drops SQLite's own objects: the sequence table and the automatic indexes
    // behind primary keys, which have no SQL text to normalise.
    auto select
        = db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%';"));
    while (select->step()) {
        const QString type = select->text(0);
        const QString name = select->text(1);
        QString entry = normalisedDefinition(select->text(2));
        if (type == QLatin1String("table")) {
            // These facts come from SQLite's own reading of the table, as a second check beside
            // the definition text. The column position is not selected, because it differs after
            // an upgrade, and the rows are ordered by name for the same reason. notnull is quoted
            // because it is also an SQL operator.
            auto info = db.prepare(
                QStringLiteral(
                    "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1') ORDER BY name;")
                    .arg(name));
            while (info->step()) {
                // The default is reported as SQL text, so load_percentage shows default='0.0' and
                // a column without one shows default=NULL. pk is the place within the primary key,
                // starting at 1, or 0 outside it: in viewer_setting, book_id has 1 and
                // episode_uuid 2, so a reordered key shows up as a difference.
                entry += QStringLiteral("\n%1 %2 notnull=%3 default=%4 pk=%5")
                             .arg(info->text(0), info->text(1), render(info->value(2)), render(info->value(3)),
                                  render(info->value(4)));
            }
        }
        // The type is part of the key, giving for example "table book", so a mismatch names the
        // kind of object as well. The map sorts its keys, so the order in which objects were
        // created has no influence on a comparison.
        schema.insert(type + QLatin1Char(' ') + name, entry);
    }
    return schema;
}

} // namespace tindral::test
