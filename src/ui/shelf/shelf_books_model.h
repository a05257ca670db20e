#pragma once

// The downloaded-books grid's list: every stored book as a shelf cell draws it, read in one
// query and put in the order of `downloadedFilterProvider`.
//
// A load runs only while the grid is shown and the client is offline. It runs when the grid
// shows, when the client goes offline and when a write changes the book, badge or episode table;
// the requests of one event-loop turn make one load, so that a burst of saves reloads once. The
// database answers on the UI thread, so the latest load started is the one whose list stays.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"
#include "service/models/book/shelf_book_filters.h"
#include "ui/shelf/shelf_book_item.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tindral::ui {

// `downloadedFilterProvider`: the grid's order, process-wide. Nothing in the client changes it.
class DownloadedFilterState final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] ShelfBookSort sort() const { return m_sort; }
    void setSort(ShelfBookSort sort)
    {
        if (setIfChanged(m_sort, sort))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    ShelfBookSort m_sort = ShelfBookSort::negCreatedAt;
};

// The stored books in the order given, each marked a series when it has an id and stored
// episodes. `now` stands for every undated book of the load. Sets `offlineBookCountProvider`.
// Throws what the database throws.
[[nodiscard]] QList<ShelfBookItem> loadShelfBooks(Container &container, ShelfBookSort sort, const QDateTime &now);

class ShelfBooksModel
    : public QAbstractListModel
    , public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Set by the view while the grid is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    // The cells' items for the row grid, in order.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };
    using Clock = std::function<QDateTime()>;

    explicit ShelfBooksModel(QObject *parent = nullptr);
    ShelfBooksModel(Container &container, QObject *parent = nullptr);
    ~ShelfBooksModel() override;

    void classBegin() override { }
    void componentComplete() override;

    // Tests fix the time that undated books stand for.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool online() const;
    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] const QList<ShelfBookItem> &books() const { return m_items; }
    [[nodiscard]] QVariantList items() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Asks for a load in this event-loop turn's batch; nothing while hidden or online.
    Q_INVOKABLE void requestLoad();
    // Loads now (while shown and offline); a failure is logged and keeps the list.
    void load();

Q_SIGNALS:
    void activeChanged();
    void onlineChanged();
    void itemsChanged();
    // After every load that replaced the list.
    void loaded();

private:
    void attach(Container &container);
    [[nodiscard]] bool shouldLoad() const;

    Container *m_container = nullptr;
    Clock m_clock;
    QList<ShelfBookItem> m_items;
    bool m_active = false;
    bool m_loadPending = false;
};

} // namespace tindral::ui

namespace tindral {
template<>
struct Provider<ui::DownloadedFilterState> : DefaultProvider<ui::DownloadedFilterState>
{
};
} // namespace tindral
