/*
 * Turns a sort key into one BookModel text field and one direction, builds a small key per book
 * from that field, and sorts the keys instead of the books. The result is a list of positions, so
 * a caller whose books sit inside larger rows can reorder those rows itself. sortShelfBooks is the
 * in-place form: it asks for the positions and then moves its own books into them.
 */
#include "ui/shelf/shelf_book_sort.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tindral::ui {
namespace {

enum class Order { newestFirst, alphabetical };

// Every key is computed once per book before sorting: the comparator only compares.
struct Keyed
{
    qint64 date = 0;
    QString text;
    qsizetype index = 0;
};

qint64 dateKey(const std::optional<QString> &text, qint64 now)
{
    // With now = 1000 and dates 400, missing, 900, the keys are 400, 1000, 900 and the
    // newest-first order is positions 1, 2, 0: an undated book comes ahead of the past ones.
    if (!text || text->isEmpty())
        return now;
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : now;
}

QString textKey(const std::optional<QString> &text) { return text ? text->toCaseFolded() : QString(); }

} // namespace

QList<qsizetype> shelfBookOrder(qsizetype count, const std::function<const BookModel &(qsizetype)> &bookAt,
                                const QString &sortKey, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    using Member = std::optional<QString> BookModel::*;
    Member member = &BookModel::contentName;
    Order order = Order::alphabetical;
    if (sortKey == u"-created_at") {
        member = &BookModel::createdAt;
        order = Order::newestFirst;
    } else if (sortKey == u"-read_at") {
        member = &BookModel::readAt;
        order = Order::newestFirst;
    } else if (sortKey == u"-published_at") {
        member = &BookModel::publishedAt;
        order = Order::newestFirst;
    } else if (sortKey == u"author") {
        member = &BookModel::author;
    } else if (sortKey == u"publisher") {
        member = &BookModel::publisher;
    }

    std::vector<Keyed> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Keyed key;
        key.index = i;
        if (order == Order::newestFirst)
            key.date = dateKey(bookAt(i).*member, nowMs);
        else
            key.text = textKey(bookAt(i).*member);
        keys.push_back(std::move(key));
    }
    if (order == Order::newestFirst) {
        std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) { return a.date > b.date; });
    } else {
        // The texts are already case-folded, so a plain compare is enough; empty texts come first.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Keyed &a, const Keyed &b) { return a.text.compare(b.text) < 0; });
    }
    QList<qsizetype> positions;
    positions.reserve(count);
    for (const Keyed &key : keys)
        positions.append(key.index);
    return positions;
}

void sortShelfBooks(QList<BookModel> &books, const QString &sortKey, const QDateTime &now)
{
    const QList<qsizetype> order = shelfBookOrder(
        books.size(), [&books](qsizetype i) -> const BookModel & { return books.at(i); }, sortKey, now);
    QList<BookModel> sorted;
    sorted.reserve(books.size());
    // Each position occurs once in the order, so no book is moved from twice. The order must be
    // complete before this loop, since it was read from the same books.
    for (const qsizetype position : order)
        sorted.append(std::move(books[position]));
    books = std::move(sorted);
}

} // namespace tindral::ui
