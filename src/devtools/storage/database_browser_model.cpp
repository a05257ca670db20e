/*
 * Lists the database's tables and holds one page of one table as text for the view. reload,
 * selectTable and showPage set the table or page that is wanted and then call load, which reads
 * the count, columns and rows afresh and emits changed once for all the properties. The C++
 * constructor loads at once, while an object made by QML has no container until componentComplete
 * finds the engine's.
 */
#include "devtools/storage/database_browser_model.h"

#include "design/design_system.h"
#include "service/log/pagora_log.h"
#include "storage/app_database.h"
#include "storage/sqlite/sqlite_db.h"
#include "storage/state/database_state_notifier.h"

#include <QQmlEngine>

#include <algorithm>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace tindral::devtools {
namespace {

const QString kTablesSql = u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s;

QString cellText(const sqlite::Statement &statement, int column)
{
    if (statement.isNull(column))
        return u"NULL"_s;
    return statement.text(column);
}

} // namespace

DatabaseBrowserModel::DatabaseBrowserModel(QObject *parent)
    : QObject(parent)
{
}

DatabaseBrowserModel::DatabaseBrowserModel(Container &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
{
    reload();
}

void DatabaseBrowserModel::componentComplete()
{
    // A container handed to the constructor is kept; the engine is asked only when there is none.
    if (!m_container)
        m_container = design::containerForEngine(qmlEngine(this));
    if (!m_container) {
        PagoraLog::error(u"DatabaseBrowserModel: the engine has no container; nothing to browse"_s);
        return;
    }
    reload();
}

QString DatabaseBrowserModel::quoted(const QString &name)
{
    QString inner = name;
    // A lone quote would end the identifier early: a"b has to become "a""b".
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

int DatabaseBrowserModel::pageCount() const
{
    // Rounds up: 200 rows give 399 / 200 = 1 page and 201 give 400 / 200 = 2. No rows would give
    // 0, which is raised to 1 so that the clamp in load keeps a valid range.
    return int(std::max<qint64>(1, (m_rowCount + kPageSize - 1) / kPageSize));
}

void DatabaseBrowserModel::reload()
{
    m_tables.clear();
    m_error.clear();
    if (m_container) {
        try {
            sqlite::Connection &connection
                = m_container->read<storage::DatabaseStateNotifier>().database().connection();
            const std::unique_ptr<sqlite::Statement> listing = connection.prepare(kTablesSql);
            while (listing->step())
                m_tables.append(listing->text(0));
        } catch (const std::exception &failure) {
            m_error = QString::fromUtf8(failure.what());
        }
    }
    // The table on show is kept while it is still listed. Otherwise the first one is taken, or an
    // empty name when the list is empty, which load treats as nothing to show.
    if (!m_tables.contains(m_table))
        m_table = m_tables.value(0);
    m_page = 0;
    load();
}

void DatabaseBrowserModel::selectTable(const QString &name)
{
    m_table = m_tables.contains(name) ? name : QString();
    m_page = 0;
    load();
}

void DatabaseBrowserModel::showPage(int page)
{
    // Stored as given, since the page count may be out of date; load clamps it after counting the
    // rows again.
    m_page = page;
    load();
}

void DatabaseBrowserModel::clearRows()
{
    m_columns.clear();
    m_rows.clear();
    m_rowCount = 0;
}

void DatabaseBrowserModel::load()
{
    clearRows();
    // m_error is left alone here, so when reload could list no table its message still reaches the
    // view.
    if (m_table.isEmpty() || !m_container) {
        m_page = 0;
        Q_EMIT changed();
        return;
    }
    try {
        sqlite::Connection &connection = m_container->read<storage::DatabaseStateNotifier>().database().connection();
        const QString from = u" FROM "_s + quoted(m_table);
        const std::unique_ptr<sqlite::Statement> counting = connection.prepare(u"SELECT count(*)"_s + from);
        if (counting->step())
            m_rowCount = counting->int64(0);
        // Needs the fresh row count. With 450 rows there are 3 pages, so a request for page 9
        // becomes page 2, which starts at offset 400.
        m_page = std::clamp(m_page, 0, pageCount() - 1);
        const std::unique_ptr<sqlite::Statement> reading
            = connection.prepare(u"SELECT *"_s + from + u" LIMIT ?1 OFFSET ?2"_s);
        reading->bind(1, kPageSize);
        reading->bind(2, qint64(m_page) * kPageSize);
        // Taken from the prepared statement before any step, so an empty table still shows its
        // column names.
        for (int column = 0; column < reading->columnCount(); ++column)
            m_columns.append(reading->columnName(column));
        while (reading->step()) {
            QStringList cells;
            for (int column = 0; column < reading->columnCount(); ++column)
                cells.append(cellText(*reading, column));
            m_rows.append(QVariant(cells));
        }
        m_error.clear();
    } catch (const std::exception &failure) {
        // A failure halfway through must not leave part of a page beside the error.
        clearRows();
        m_error = QString::fromUtf8(failure.what());
    }
    Q_EMIT changed();
}

} // namespace tindral::devtools
