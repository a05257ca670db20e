/*
 * Feeds the downloaded-books grid from the database while the client is offline. The container
 * comes through the constructor or, for a model made in QML, from the engine in componentComplete;
 * both ways end in attach, which ties network and table signals to requestLoad. requestLoad puts
 * the work off to the event loop, and load then reads the whole list through loadShelfBooks and
 * resets the model. shouldLoad is asked at both ends, because the conditions can change in
 * between.
 */
#include "ui/shelf/shelf_books_model.h"

#include "design/design_system.h"
#include "library/state/shelf_cells.h"
#include "service/http/network_state_notifier.h"
#include "service/log/pagora_log.h"
#include "storage/state/database_state_notifier.h"
#include "ui/shelf/shelf_book_sort.h"

#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace tindral::ui {

namespace {

// The tables whose writes change what the grid lists.
bool listsFrom(const QString &table) { return table == u"book" || table == u"book_badge" || table == u"episode"; }

} // namespace

QList<ShelfBookItem> loadShelfBooks(Container &container, ShelfBookSort sort, const QDateTime &now)
{
    QList<storage::ShelfBookRow> rows = container.read<storage::DatabaseStateNotifier>().getShelfBooks();
    const QList<qsizetype> order = shelfBookOrder(
        rows.size(), [&rows](qsizetype i) -> const BookModel & { return rows.at(i).book; }, sortKey(sort), now);
    QList<ShelfBookItem> items;
    items.reserve(rows.size());
    // Each row is visited once, so its book can be moved out. isEpisode has to be set before the
    // move, while bookId is still there to read.
    for (const qsizetype position : order) {
        storage::ShelfBookRow &row = rows[position];
        // Whatever the stored row says: a book is a series when its episodes are stored.
        row.book.isEpisode = row.book.bookId && !row.book.bookId->isEmpty() && row.episodeCount > 0;
        items.append(ShelfBookItem::from(std::move(row.book), row.episodeCount, true));
    }
    container.read<library::OfflineBookCountState>().setValue(int(items.size()));
    return items;
}

ShelfBooksModel::ShelfBooksModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

ShelfBooksModel::ShelfBooksModel(Container &container, QObject *parent)
    : ShelfBooksModel(parent)
{
    // The model is still inactive here, so the request inside attach loads nothing; the first load
    // waits for setActive(true).
    attach(container);
}

ShelfBooksModel::~ShelfBooksModel() = default;

void ShelfBooksModel::componentComplete()
{
    // A model built with a container is attached already; attaching again would connect every
    // signal twice.
    if (m_container)
        return;
    if (Container *container = design::containerForEngine(qmlEngine(this)))
        attach(*container);
    else
        PagoraLog::info(u"ShelfBooksModel: no container for this engine"_s);
}

void ShelfBooksModel::attach(Container &container)
{
    m_container = &container;
    // Coming online also passes through here, but requestLoad then does nothing, so the last
    // offline list stays in the model.
    connect(&container.read<NetworkStateNotifier>(), &NetworkStateNotifier::stateChanged, this, [this] {
        Q_EMIT onlineChanged();
        requestLoad();
    });
    connect(&container.read<storage::DatabaseStateNotifier>(), &storage::DatabaseStateNotifier::tableChanged, this,
            [this](const QString &table) {
                if (listsFrom(table))
                    requestLoad();
            });
    Q_EMIT onlineChanged();
    requestLoad();
}

void ShelfBooksModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    requestLoad();
}

bool ShelfBooksModel::online() const
{
    // Without a container the model reports online, which also keeps it from loading.
    return !m_container || m_container->read<NetworkStateNotifier>().state() == NetworkState::connected;
}

bool ShelfBooksModel::shouldLoad() const { return m_container && m_active && !online(); }

void ShelfBooksModel::requestLoad()
{
    if (!shouldLoad() || m_loadPending)
        return;
    // Three table changes in one turn start one timer: the first sets the flag and the other two
    // return above. The flag is cleared before load, so a change that arrives during the load can
    // ask for another.
    m_loadPending = true;
    QPointer<ShelfBooksModel> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        guard->m_loadPending = false;
        guard->load();
    });
}

void ShelfBooksModel::load()
{
    if (!shouldLoad())
        return;
    QList<ShelfBookItem> items;
    try {
        items = loadShelfBooks(*m_container, m_container->read<DownloadedFilterState>().sort(), m_clock());
    } catch (const std::exception &e) {
        PagoraLog::error(u"Shelf books load error"_s, {.error = QString::fromUtf8(e.what())});
        return;
    }
    // The list may only change between the begin and end calls, and itemsChanged follows so that
    // count and items are read from the new list. Every load makes new book pointers, so an item
    // never equals its predecessor even when the row is unchanged.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    Q_EMIT itemsChanged();
    Q_EMIT loaded();
}

QVariantList ShelfBooksModel::items() const
{
    QVariantList list;
    list.reserve(m_items.size());
    for (const ShelfBookItem &item : m_items)
        list.append(QVariant::fromValue(item));
    return list;
}

// The list is flat: a valid parent is a book, which has no rows below it.
int ShelfBooksModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant ShelfBooksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size() || role != ItemRole)
        return {};
    return QVariant::fromValue(m_items.at(index.row()));
}

QHash<int, QByteArray> ShelfBooksModel::roleNames() const { return {{ItemRole, "item"}}; }

} // namespace tindral::ui
