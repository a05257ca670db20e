#pragma once

// The row forms through which models reach the local database. The service layer knows nothing of
// SQL: a model fills a Companion (the values an insert or update writes) and is read back from
// RowValues (one result row by column name). The value type is the one the SQLite layer binds.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace tindral {

// NULL, INTEGER, REAL or TEXT.
using ColumnValue = std::variant<std::monostate, qint64, double, QString>;

// A stored value that the model cannot take (an enum index out of range, a required key that is NULL).
class RowError : public std::runtime_error
{
public:
    explicit RowError(const QString &message);
};

// A model's data that is refused before anything is written (a missing key).
class PreconditionError : public std::invalid_argument
{
public:
    explicit PreconditionError(const QString &message);
};

// One optional value per column, in column order. A present null writes NULL; an absent column is
// left out of the statement.
class Companion final
{
public:
    using Entry = std::pair<QString, ColumnValue>;

    void set(const QString &column, const ColumnValue &value);
    void set(const QString &column, const std::optional<QString> &value);
    void set(const QString &column, const std::optional<qint64> &value);
    void set(const QString &column, const std::optional<double> &value);
    void set(const QString &column, const std::optional<bool> &value); // 1 or 0
    void remove(const QString &column);

    [[nodiscard]] bool contains(const QString &column) const;
    // NULL when the column is absent; check contains() to tell the two apart.
    [[nodiscard]] ColumnValue value(const QString &column) const;
    [[nodiscard]] QStringList columns() const;
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }

    // "<className>(column: value, …)" for debug lines.
    [[nodiscard]] QString toString(const QString &className) const;

    friend bool operator==(const Companion &, const Companion &) = default;

private:
    QList<Entry> m_entries;
};

// One result row. With a table prefix each column is looked up as "<prefix>.<column>", as joined
// selects name them. A column that is missing reads as NULL.
class RowValues final
{
public:
    RowValues() = default;
    explicit RowValues(QHash<QString, ColumnValue> values, QString tablePrefix = {});

    void insert(const QString &name, const ColumnValue &value) { m_values.insert(name, value); }
    [[nodiscard]] RowValues withPrefix(const QString &tablePrefix) const;

    [[nodiscard]] ColumnValue value(const QString &column) const;
    [[nodiscard]] bool isNull(const QString &column) const;
    [[nodiscard]] std::optional<QString> text(const QString &column) const;
    [[nodiscard]] std::optional<qint64> integer(const QString &column) const;
    [[nodiscard]] std::optional<double> real(const QString &column) const;
    // 0 is false, any other number true.
    [[nodiscard]] std::optional<bool> flag(const QString &column) const;
    // Whole seconds since the epoch, as local time.
    [[nodiscard]] std::optional<QDateTime> dateTime(const QString &column) const;
    // Throws RowError when NULL.
    [[nodiscard]] QString requiredText(const QString &column) const;

private:
    QHash<QString, ColumnValue> m_values;
    QString m_prefix;
};

// Date-time columns hold whole seconds since the epoch.
[[nodiscard]] std::optional<qint64> toEpochSeconds(const std::optional<QDateTime> &value);

} // namespace tindral

// Column values travel in QVariant (test data tables among others).
Q_DECLARE_METATYPE(tindral::ColumnValue)
