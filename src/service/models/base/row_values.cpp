/*
 * Holds the two sides of a database row: Companion gathers the columns to write, and RowValues
 * answers typed reads. Companion keeps a list rather than a hash, so columns stay in the order
 * they were first set, and its typed setters all end in one set() that keeps names unique. The
 * typed readers of RowValues all start from value(), which applies the table prefix. There a
 * missing column and a stored null look the same, and both come out as none.
 */
#include "service/models/base/row_values.h"

#include "service/json/json_fields.h"

namespace tindral {

RowError::RowError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

PreconditionError::PreconditionError(const QString &message)
    : std::invalid_argument(message.toStdString())
{
}

void Companion::set(const QString &column, const ColumnValue &value)
{
    // A column already present is replaced where it stands: setting a=1, b=2, then a=3 leaves a=3
    // before b=2. Code that overrides a column after the row is built therefore keeps the column
    // order.
    for (Entry &entry : m_entries) {
        if (entry.first == column) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({column, value});
}

void Companion::set(const QString &column, const std::optional<QString> &value)
{
    set(column, value ? ColumnValue(*value) : ColumnValue());
}

void Companion::set(const QString &column, const std::optional<qint64> &value)
{
    set(column, value ? ColumnValue(*value) : ColumnValue());
}

void Companion::set(const QString &column, const std::optional<double> &value)
{
    set(column, value ? ColumnValue(*value) : ColumnValue());
}

// Flags share the integer form, 1 or 0, and RowValues::flag() turns them back.
void Companion::set(const QString &column, const std::optional<bool> &value)
{
    set(column, value ? ColumnValue(qint64(*value ? 1 : 0)) : ColumnValue());
}

// Takes the column out altogether, unlike setting it to none, after which contains() is still true
// and the column holds null.
void Companion::remove(const QString &column)
{
    m_entries.removeIf([&](const Entry &entry) { return entry.first == column; });
}

bool Companion::contains(const QString &column) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == column)
            return true;
    }
    return false;
}

// Null is the answer both for a column set to null and for one never set; contains() tells them
// apart.
ColumnValue Companion::value(const QString &column) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == column)
            return entry.second;
    }
    return {};
}

QStringList Companion::columns() const
{
    QStringList list;
    for (const Entry &entry : m_entries)
        list.append(entry.first);
    return list;
}

namespace {
QString columnText(const ColumnValue &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *real = std::get_if<double>(&value))
        return json::formatDecimal(*real);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    // Reached only from toString(), since text() returns none for a null before it calls this.
    return QStringLiteral("null");
}
} // namespace

// A row with id 5 and a null name prints as Book(id: 5, name: null) when className is "Book".
// Texts are not quoted, so the result is for reading, not for parsing back.
QString Companion::toString(const QString &className) const
{
    QStringList parts;
    for (const Entry &entry : m_entries)
        parts.append(entry.first + QStringLiteral(": ") + columnText(entry.second));
    return className + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

RowValues::RowValues(QHash<QString, ColumnValue> values, QString tablePrefix)
    : m_values(std::move(values))
    , m_prefix(std::move(tablePrefix))
{
}

// The new prefix replaces the old one instead of extending it: from prefix "a", withPrefix("b")
// looks up "b.id", not "a.b.id". The original keeps its own prefix.
RowValues RowValues::withPrefix(const QString &tablePrefix) const
{
    RowValues copy = *this;
    copy.m_prefix = tablePrefix;
    return copy;
}

ColumnValue RowValues::value(const QString &column) const
{
    const QString name = m_prefix.isEmpty() ? column : m_prefix + QLatin1Char('.') + column;
    return m_values.value(name);
}

bool RowValues::isNull(const QString &column) const { return std::holds_alternative<std::monostate>(value(column)); }

std::optional<QString> RowValues::text(const QString &column) const
{
    const ColumnValue v = value(column);
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    // SQLite hands any stored value out as text when asked; so do we.
    return columnText(v);
}

// A real loses its fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole
// number: "12" gives 12, but "12.5" throws here although real() accepts it.
std::optional<qint64> RowValues::integer(const QString &column) const
{
    const ColumnValue v = value(column);
    if (const auto *number = std::get_if<qint64>(&v))
        return *number;
    if (const auto *real = std::get_if<double>(&v))
        return qint64(*real);
    if (const auto *text = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 number = text->toLongLong(&ok);
        if (!ok)
            throw RowError(QStringLiteral("column %1 holds text where a number is expected").arg(column));
        return number;
    }
    return std::nullopt;
}

std::optional<double> RowValues::real(const QString &column) const
{
    const ColumnValue v = value(column);
    if (const auto *number = std::get_if<qint64>(&v))
        return double(*number);
    if (const auto *real = std::get_if<double>(&v))
        return *real;
    if (const auto *text = std::get_if<QString>(&v)) {
        bool ok = false;
        const double number = text->toDouble(&ok);
        if (!ok)
            throw RowError(QStringLiteral("column %1 holds text where a number is expected").arg(column));
        return number;
    }
    return std::nullopt;
}

std::optional<bool> RowValues::flag(const QString &column) const
{
    // Goes through real() rather than integer() so that 0.5 counts as true instead of being cut to
    // 0. Text such as "true" is no number and throws RowError.
    const std::optional<double> number = real(column);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QDateTime> RowValues::dateTime(const QString &column) const
{
    const std::optional<qint64> seconds = integer(column);
    if (!seconds)
        return std::nullopt;
    // The stored seconds name an instant; local time only decides how it is presented, so the zone
    // a value had when written is not restored.
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
}

// Only null or a missing column is refused; an empty string passes.
QString RowValues::requiredText(const QString &column) const
{
    const std::optional<QString> v = text(column);
    if (!v)
        throw RowError(QStringLiteral("column %1 is NULL but required").arg(column));
    return *v;
}

// Fractions of a second are dropped, so 10:00:00.750 comes back from dateTime() as 10:00:00.
std::optional<qint64> toEpochSeconds(const std::optional<QDateTime> &value)
{
    if (!value)
        return std::nullopt;
    return value->toSecsSinceEpoch();
}

} // namespace tindral
