#include "storage/state/table_access.h"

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
    ResetOnExit(const ResetOnExit &) = delete;
    ResetOnExit &operator=(const ResetOnExit &) = delete;

private:
    sqlite::Statement &m_statement;
};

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

void bindConditions(sqlite::Statement &statement, const Conditions &where, int firstIndex)
{
    int index = firstIndex;
    for (const Condition &condition : where)
        statement.bind(index++, condition.value);
}

void runWith(sqlite::Connection &db, const QString &sql, const QList<ColumnValue> &values, const Conditions &where = {})
{
    sqlite::Statement &statement = db.cached(sql);
    ResetOnExit reset(statement);
    int index = 1;
    for (const ColumnValue &value : values)
        statement.bind(index++, value);
    bindConditions(statement, where, index);
    statement.run();
}

QList<RowValues> selectRows(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                            const QString &orderBy, const QString &limit)
{
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(table.name) + whereClause(where, 1);
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    sql += limit + QLatin1Char(';');
    sqlite::Statement &statement = db.cached(sql);
    bindConditions(statement, where, 1);
    return readAll(statement);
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

std::optional<RowValues> firstOrNothing(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    QList<RowValues> rows = selectRows(db, table, where, {}, QStringLiteral(" LIMIT 1"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

std::optional<RowValues> singleOrNothing(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    // Two rows are enough to tell "one" from "more than one".
    QList<RowValues> rows = selectRows(db, table, where, {}, QStringLiteral(" LIMIT 2"));
    if (rows.size() > 1)
        throw MultipleRowsError(table.name);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

qint64 count(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    sqlite::Statement &statement = db.cached(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(table.name)
                                             + whereClause(where, 1) + QLatin1Char(';'));
    ResetOnExit reset(statement);
    bindConditions(statement, where, 1);
    return statement.step() ? statement.int64(0) : 0;
}

void insert(sqlite::Connection &db, const TableSchema &table, const Companion &row, const QString &conflictClause)
{
    QStringList columns;
    QStringList marks;
    QList<ColumnValue> values;
    int index = 1;
    for (const auto &[column, value] : row.entries()) {
        columns << quoted(column);
        marks << QStringLiteral("?%1").arg(index++);
        values << value;
    }
    QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table.name))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoted(table.name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!conflictClause.isEmpty())
        sql += QLatin1Char(' ') + conflictClause;
    runWith(db, sql + QLatin1Char(';'), values);
}

void replaceByKey(sqlite::Connection &db, const TableSchema &table, const Companion &row)
{
    if (table.primaryKey.isEmpty())
        throw std::logic_error(QStringLiteral("%1 has no key to replace by").arg(table.name).toStdString());
    QStringList assignments;
    QList<ColumnValue> values;
    int index = 1;
    for (const ColumnSchema &column : table.columns) {
        if (table.primaryKey.contains(column.name) || column.autoIncrementKey)
            continue;
        if (row.contains(column.name)) {
            assignments << quoted(column.name) + QStringLiteral(" = ?%1").arg(index++);
            values << row.value(column.name);
        } else if (!column.defaultValue.isEmpty()) {
            assignments << quoted(column.name) + QStringLiteral(" = ") + column.defaultValue;
        }
    }
    if (assignments.isEmpty())
        return;
    Conditions where;
    for (const QString &key : table.primaryKey)
        where << equals(key, row.value(key));
    runWith(db,
            QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QStringLiteral(", ")))
                + whereClause(where, index) + QLatin1Char(';'),
            values, where);
}

void write(sqlite::Connection &db, const TableSchema &table, const Companion &row, const Conditions &where)
{
    QStringList assignments;
    QList<ColumnValue> values;
    int index = 1;
    for (const auto &[column, value] : row.entries()) {
        assignments << quoted(column) + QStringLiteral(" = ?%1").arg(index++);
        values << value;
    }
    if (assignments.isEmpty())
        return;
    runWith(db,
            QStringLiteral("UPDATE %1 SET %2").arg(quoted(table.name), assignments.join(QStringLiteral(", ")))
                + whereClause(where, index) + QLatin1Char(';'),
            values, where);
}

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
    runWith(db, QStringLiteral("DELETE FROM ") + quoted(table.name) + whereClause(where, 1) + QLatin1Char(';'), {},
            where);
}

QString prefixedColumns(const TableSchema &table)
{
    QStringList parts;
    for (const ColumnSchema &column : table.columns)
        parts << quoted(table.name) + QLatin1Char('.') + quoted(column.name) + QStringLiteral(" AS ")
                + quoted(table.name + QLatin1Char('.') + column.name);
    return parts.join(QStringLiteral(", "));
}

} // namespace tindral::storage::sql
