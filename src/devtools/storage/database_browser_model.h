#pragma once

// The read-only browser of the application database: its tables (from sqlite_master) and one
// table's rows a page at a time. Only SELECTs it builds itself run, and only on names the
// database listed, each quoted as an identifier: nothing typed reaches the SQL.
//
// QML creates it as `DatabaseBrowserModel {}` over the engine's container; C++ makes it with the
// container.

#include "service/container/container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tindral::devtools {

// Not final: QML derives from the types it creates.
class DatabaseBrowserModel
    : public QObject
    , public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QStringList tables READ tables NOTIFY changed)
    Q_PROPERTY(QString table READ table NOTIFY changed)
    Q_PROPERTY(QStringList columns READ columns NOTIFY changed)
    // Each row a list of cell texts ("NULL" for null).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(qint64 rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int kPageSize = 200;

    explicit DatabaseBrowserModel(QObject *parent = nullptr);
    explicit DatabaseBrowserModel(Container &container, QObject *parent = nullptr);

    // `name` as an SQL identifier: in double quotes, inner quotes doubled.
    [[nodiscard]] static QString quoted(const QString &name);

    [[nodiscard]] QStringList tables() const { return m_tables; }
    [[nodiscard]] QString table() const { return m_table; }
    [[nodiscard]] QStringList columns() const { return m_columns; }
    [[nodiscard]] QVariantList rows() const { return m_rows; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] qint64 rowCount() const { return m_rowCount; }
    [[nodiscard]] QString error() const { return m_error; }

    // Reads the table list again; the first table is shown when none is yet.
    Q_INVOKABLE void reload();
    // A name the database did not list shows nothing.
    Q_INVOKABLE void selectTable(const QString &name);
    // Clamped to the pages there are.
    Q_INVOKABLE void showPage(int page);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void load();
    void clearRows();

    Container *m_container = nullptr;
    QStringList m_tables;
    QString m_table;
    QStringList m_columns;
    QVariantList m_rows;
    int m_page = 0;
    qint64 m_rowCount = 0;
    QString m_error;
};

} // namespace tindral::devtools
