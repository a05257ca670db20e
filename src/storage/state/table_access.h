#pragma once

// The SQL building blocks of the database state holder: selects by conditions, insert, replace by
// key, write by conditions and delete, over one table of the schema. The SQL text of each statement
// shape is made once; statements are prepared once per SQL text and kept by the connection; every
// statement is reset when its caller is done, so a later schema change (the table reset) never
// meets a statement still running.

#include "service/models/base/row_values.h"
#include "storage/schema/table_schema.h"
#include "storage/sqlite/sqlite_db.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tindral::storage::sql {

// A single-or-nothing lookup matched more than one row.
class MultipleRowsError final : public std::runtime_error
{
public:
    explicit MultipleRowsError(const QString &table);
};

// One condition of a WHERE clause; conditions are joined by AND in their order.
struct Condition
{
    enum class Op { equals, atLeast };
    QString column;
    ColumnValue value;
    Op op = Op::equals;
};
using Conditions = QList<Condition>;

[[nodiscard]] inline Condition equals(const QString &column, const ColumnValue &value)
{
    return {column, value, Condition::Op::equals};
}

[[nodiscard]] inline Condition atLeast(const QString &column, qint64 value)
{
    return {column, value, Condition::Op::atLeast};
}

[[nodiscard]] inline Condition isFalse(const QString &column) { return {column, qint64(0), Condition::Op::equals}; }

// Reads every row a prepared and bound statement yields, naming each value by its result column.
// Resets the statement when done, also on failure.
[[nodiscard]] QList<RowValues> readAll(sqlite::Statement &statement);

// SELECT * of the table. `orderBy` is a column list with direction ("\"sort_number\" ASC").
[[nodiscard]] QList<RowValues> select(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                                      const QString &orderBy = {});
// The select of `select` without an order, each row handed to `read` as it is stepped. The row
// is valid only during the call.
void forEachSelected(sqlite::Connection &db, const TableSchema &table, const Conditions &where,
                     const std::function<void(const RowValues &)> &read);
[[nodiscard]] std::optional<RowValues> firstOrNothing(sqlite::Connection &db, const TableSchema &table,
                                                      const Conditions &where);
// Throws MultipleRowsError when more than one row matches.
[[nodiscard]] std::optional<RowValues> singleOrNothing(sqlite::Connection &db, const TableSchema &table,
                                                       const Conditions &where);
[[nodiscard]] qint64 count(sqlite::Connection &db, const TableSchema &table, const Conditions &where);

// INSERT of the columns the row form supplies; `conflictClause` is appended as it stands
// ("ON CONFLICT (\"book_id\") DO UPDATE SET \"location\" = excluded.\"location\"").
void insert(sqlite::Connection &db, const TableSchema &table, const Companion &row, const QString &conflictClause = {});
// UPDATE WHERE the primary key equals the row form's key values. Supplied non-key columns are
// written; a left-out column with a default is set to it, others keep their value.
void replaceByKey(sqlite::Connection &db, const TableSchema &table, const Companion &row);
// UPDATE of every supplied column WHERE the conditions hold.
void write(sqlite::Connection &db, const TableSchema &table, const Companion &row, const Conditions &where);
// The row form without its NULL values. Written over a stored row it changes only what the model
// carries: a model cannot tell "clear this" from "not given", and a partial edit must not erase.
[[nodiscard]] Companion carriedOnly(Companion row);
// DELETE WHERE the conditions hold; no condition empties the table.
void remove(sqlite::Connection &db, const TableSchema &table, const Conditions &where);

// The select list of a join: every column of the table as "<table>.<column>", which
// RowValues::withPrefix(table) reads back.
[[nodiscard]] QString prefixedColumns(const TableSchema &table);

[[nodiscard]] QString quoted(const QString &name);

// The rows of `forEachSelected` read into their models, in order.
template<class Model>
[[nodiscard]] QList<Model> selectModels(sqlite::Connection &db, const TableSchema &table, const Conditions &where)
{
    QList<Model> list;
    forEachSelected(db, table, where, [&](const RowValues &row) { list.append(Model::fromRow(row)); });
    return list;
}

// Rows read into their models, in order.
template<class Model>
[[nodiscard]] QList<Model> models(const QList<RowValues> &rows)
{
    QList<Model> list;
    list.reserve(rows.size());
    for (const RowValues &row : rows)
        list.append(Model::fromRow(row));
    return list;
}

} // namespace tindral::storage::sql
