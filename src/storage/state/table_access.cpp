/*
 * Turns a table schema, conditions and row forms into SQL text and runs it on the connection's
 * cached statements. Most operations first build an SqlText key and take the kept text for it.
 * They then fetch the statement, bind it and step it under a ResetOnExit guard. Text and binding
 * are made apart and meet only in the ?n numbers: row values come first in the order of entries(),
 * then conditions in list order, so a change to one side needs the same change on the other.
 * Selects pass through selectStatement, which leaves the reset to the reader, either readAll or
 * forEachRow.
 */
#include "storage/state/table_access.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace tindral::storage::sql {
namespace {

// Resets a statement however its use ends.
class ResetOnExit final
{
public:
    explicit ResetOnExit(sqlite::Statement &statement)
        : m_statement(statement)
    {
    }
    ~ResetOnExit() { m_statement.reset(); }
    // A copy would reset the statement a second time, perhaps while the first holder is still
    // stepping it.
    ResetOnExit(const ResetOnExit &) = delete;
    ResetOnExit &operator=(const ResetOnExit &) = delete;

private:
    // Borrowed from the connection, which hands the same statement to the next caller with the
    // same SQL text.
    sqlite::Statement &m_statement;
};

// The SQL text of one statement shape, made once per thread and kept: a list save runs the same
// few statements for every row, and making their text each time cost more than running them. The
// key holds everything the text is made from; a control character, which no name holds, opens
// each of its parts.
class SqlText final
{
public:
    // The kind letter keeps operations apart: a count and a delete on one table with the same
    // conditions have keys that differ only in C and D.
    explicit SqlText(char16_t kind)
    {
        m_key.reserve(128);
        m_key.append(QChar(kind));
    }
    SqlText(const SqlText &) = delete;
    SqlText &operator=(const SqlText &) = delete;

    // An empty part still adds its opening character, so a missing order and a missing limit keep
    // their places in the key.
    SqlText &part(QStringView text)
    {
        m_key.append(QChar(kPart)).append(text);
        return *this;
    }
    // Column and operator shape the text, so both are in the key. The value is bound later and
    // stays out, which lets one text serve every value.
    SqlText &conditions(const Conditions &where)
    {
        for (const Condition &condition : where)
            m_key.append(QChar(kCondition))
                .append(condition.column)
                .append(QChar(condition.op == Condition::Op::equals ? u'=' : u'>'));
        return *this;
    }
    // Names go in by the order of entries(), because that order also sets the ?n numbers. The same
    // columns in another order get a text of their own.
    SqlText &columns(const Companion &row)
    {
        for (const auto &entry : row.entries())
            m_key.append(QChar(kColumn)).append(entry.first);
        return *this;
    }

    // The text kept for the key, made by `make` the first time.
    template<class Make>
    const QString &text(Make make)
    {
        QHash<QString, QString> &kept = texts();
        auto it = kept.constFind(m_key);
        if (it == kept.cend())
            it = kept.insert(m_key, make());
        return it.value();
    }

private:
    static QHash<QString, QString> &texts()
    {
        // Being per thread, the hash needs no lock. Nothing removes entries, so it grows with the
        // number of distinct shapes, not with the number of rows.
        thread_local QHash<QString, QString> kept;
        return kept;
    }

    // The three openers must differ, or a column could read as a condition. An insert of a and b
    // into t without a conflict clause has the key I, 1f, t, 1f, 1d, a, 1d, b.
    static constexpr char16_t kPart = 0x1f;
    static constexpr char16_t kCondition = 0x1e;
    static constexpr char16_t kColumn = 0x1d;
    QString m_key;
};

// Numbers start at firstIndex so that an UPDATE can place its SET values before them. Two
// conditions from 3 on give WHERE "a" = ?3 AND "b" >= ?4. No conditions give no clause, and the
// statement then covers the whole table.
QString whereClause(const Conditions &where, int firstIndex)
{
    if (where.isEmpty())
        return {};
    QStringList parts;
    int index = firstIndex;
    for (const Condition &condition : where) {
        const char *op = condition.op == Condition::Op::equals ? " = " : " >= ";
        parts << quoted(condition.column) + QLatin1String(op) + QStringLiteral("?%1").arg(index++);
    }
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Needs the same list and the same firstIndex that whereClause got, or values land on the wrong
// marks.
void bindConditions(sqlite::Statement &statement, const Conditions &where, int firstIndex)
{
    int index = firstIndex;
    for (const Condition &condition : where)
        statement.bind(index++, condition.value);
}

// Binds the row form's values from ?1 on, then the conditions after them.
void runWith(sqlite::Connection &db, const QString &sql, const Companion &row, const Conditions &where = {})
{
    sqlite::Statement &statement = db.cached(sql);
    // Set up before binding, so a failed bind also leaves the statement reset.
    ResetOnExit reset(statement);
    int index = 1;
    for (const auto &entry : row.entries())
        statement.bind(index++, entry.second);
    bindConditions(statement, where, index);
    statement.run();
}

// The select's statement, bound and ready to step.
sqlite::Statement &selectStatement(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                                   const QString &orderBy, QStringView limit)
{
    // The limit is part of the key, so the LIMIT 1 and LIMIT 2 lookups keep separate texts. It
    // brings its own leading space, while the order is given without its keywords.
    const QString &sql = SqlText(u'S').part(table.name).conditions(where).part(orderBy).part(limit).text([&] {
        QString text = QStringLiteral("SELECT * FROM ") + quoted(table.name) + whereClause(where, 1);
        if (!orderBy.isEmpty())
            text += QStringLiteral(" ORDER BY ") + orderBy;
        return text.append(limit).append(QLatin1Char(';'));
    });
    sqlite::Statement &statement = db.cached(sql);
    bindConditions(statement, where, 1);
    return statement;
}

QList<RowValues> selectRows(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                            const QString &orderBy, QStringView limit)
{
    return readAll(selectStatement(db, table, where, orderBy, limit));
}

// Reads the rows into one RowValues, written over for each row: a long select then costs no
// map of its own per row.
void forEachRow(sqlite::Statement &statement, const std::function<void(const RowValues &)> &read)
{
    ResetOnExit reset(statement);
    RowValues row;
    std::vector<QString> names;
    while (statement.step()) {
        // Names are fetched on the first row and reused for the rest; an empty result never asks
        // for them.
        if (names.empty()) {
            const int columns = statement.columnCount();
            names.reserve(std::size_t(columns));
            for (int column = 0; column < columns; ++column)
                names.push_back(statement.columnName(column));
        }
        // Every column is written again, so nothing of the row before stays.
        for (std::size_t column = 0; column < names.size(); ++column)
            row.insert(names[column], statement.value(int(column)));
        read(row);
    }
}

} // namespace

MultipleRowsError::MultipleRowsError(const QString &table)
    : std::runtime_error(QStringLiteral("Too many elements: more than one row of %1 matches").arg(table).toStdString())
{
}

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QList<RowValues> readAll(sqlite::Statement &statement)
{
    ResetOnExit reset(statement);
    QList<RowValues> rows;
    std::vector<QString> names;
    while (statement.step()) {
        if (names.empty()) {
            const int columns = statement.columnCount();
            names.reserve(std::size_t(columns));
            for (int column = 0; column < columns; ++column)
                names.push_back(statement.columnName(column));
        }
        QHash<QString, ColumnValue> values;
        values.reserve(qsizetype(names.size()));
        // A repeated column name overwrites the earlier value, so joins need the distinct names
        // that prefixedColumns gives.
        for (std::size_t column = 0; column < names.size(); ++column)
            values.insert(names[column], statement.value(int(column)));
        rows.append(RowValues(std::move(values)));
    }
    return rows;
}

QList<RowValues> select(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                        const QString &orderBy)
{
    return selectRows(db, table, where, orderBy, {});
}

void forEachSelected(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                     const std::function<void(const RowValues &)> &read)
{
    forEachRow(selectStatement(db, table, where, {}, {}), read);
}

// Without an order, which of several matching rows comes back is up to SQLite.
std::optional<RowValues> firstOrNothing(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    QList<RowValues> rows = selectRows(db, table, where, {}, u" LIMIT 1");
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

std::optional<RowValues> singleOrNothing(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    // Two rows are enough to tell "one" from "more than one".
    QList<RowValues> rows = selectRows(db, table, where, {}, u" LIMIT 2");
    if (rows.size() > 1)
        throw MultipleRowsError(table.name);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

qint64 count(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    const QString &sql = SqlText(u'C').part(table.name).conditions(where).text([&] {
        return QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table.name) + whereClause(where, 1) + QLatin1Char(';');
    });
    sqlite::Statement &statement = db.cached(sql);
    ResetOnExit reset(statement);
    bindConditions(statement, where, 1);
    // The value is taken before the guard's destructor resets the statement.
    return statement.step() ? statement.int64(0) : 0;
}

void insert(sqlite::Connection &db, const TableSchema &table, const Companion &row, const QString &conflictClause)
{
    const QString &sql = SqlText(u'I').part(table.name).part(conflictClause).columns(row).text([&] {
        QStringList columns;
        QStringList marks;
        int index = 1;
        for (const auto &entry : row.entries()) {
            columns << quoted(entry.first);
            marks << QStringLiteral("?%1").arg(index++);
        }
        // A row form without columns would leave empty brackets, which SQLite rejects, so it
        // becomes DEFAULT VALUES. Otherwise columns a and b give ("a", "b") VALUES (?1, ?2), and
        // left-out columns take the table's defaults.
        QString text = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table.name))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(table.name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!conflictClause.isEmpty())
            text += QLatin1Char(' ') + conflictClause;
        return text + QLatin1Char(';');
    });
    runWith(db, sql, row);
}

void replaceByKey(sqlite::Connection &db, const TableSchema &table, const Companion &row)
{
    if (table.primaryKey.isEmpty())
        throw std::logic_error(QStringLiteral("%1 has no key to replace by").arg(table.name).toStdString());
    QStringList assignments;
    Companion values;
    int index = 1;
    // Walks the schema, not the row form, so left-out columns are seen too. With key k, a supplied
    // and b left out with default 0, the result is SET "a" = ?1, "b" = 0 WHERE "k" = ?2.
    for (const ColumnSchema &column : table.columns) {
        if (table.primaryKey.contains(column.name) || column.autoIncrementKey)
            continue;
        if (row.contains(column.name)) {
            assignments << quoted(column.name) + QStringLiteral(" = ?%1").arg(index++);
            values.set(column.name, row.value(column.name));
        } else if (!column.defaultValue.isEmpty()) {
            // The default is SQL text placed directly in the statement, so it uses no number and
            // adds nothing to the bound values.
            assignments << quoted(column.name) + QStringLiteral(" = ") + column.defaultValue;
        }
    }
    // An UPDATE with an empty SET list is not valid SQL, and there is nothing to change.
    if (assignments.isEmpty())
        return;
    // The row form must supply each key value. The index now stands one past the last SET value,
    // where runWith also starts binding the conditions.
    Conditions where;
    for (const QString &key : table.primaryKey)
        where << equals(key, row.value(key));
    runWith(db,
            QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QStringLiteral(", ")))
                + whereClause(where, index) + QLatin1Char(';'),
            values, where);
}

// Unlike replaceByKey, this leaves unsupplied columns alone even when they have a default. Without
// conditions it updates every row.
void write(sqlite::Connection &db, const TableSchema &table, const Companion &row, const Conditions &where)
{
    if (row.entries().isEmpty())
        return;
    const QString &sql = SqlText(u'W').part(table.name).columns(row).conditions(where).text([&] {
        QStringList assignments;
        int index = 1;
        for (const auto &entry : row.entries())
            assignments << quoted(entry.first) + QStringLiteral(" = ?%1").arg(index++);
        return QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QStringLiteral(", ")))
            + whereClause(where, index) + QLatin1Char(';');
    });
    runWith(db, sql, row, where);
}

// Only NULL is dropped; zero, false and empty text stay. Pair the result with write to keep stored
// values, because replaceByKey would set a dropped column to its default.
Companion carriedOnly(Companion row)
{
    for (const QString &column : row.columns()) {
        if (std::holds_alternative<std::monostate>(row.value(column)))
            row.remove(column);
    }
    return row;
}

void remove(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    const QString &sql = SqlText(u'D').part(table.name).conditions(where).text([&] {
        return QStringLiteral("DELETE FROM ") + quoted(table.name) + whereClause(where, 1) + QLatin1Char(';');
    });
    // The empty row form binds nothing, so the conditions start at ?1 as in the text.
    runWith(db, sql, Companion(), where);
}

QString prefixedColumns(const TableSchema &table)
{
    QStringList parts;
    // For table book and column book_id this gives "book"."book_id" AS "book.book_id". The alias
    // is quoted as one name because it holds a dot.
    for (const ColumnSchema &column : table.columns)
        parts << quoted(table.name) + QLatin1Char('.') + quoted(column.name) + QStringLiteral(" AS ")
                + quoted(table.name + QLatin1Char('.') + column.name);
    return parts.join(QStringLiteral(", "));
}

} // namespace tindral::storage::sql
