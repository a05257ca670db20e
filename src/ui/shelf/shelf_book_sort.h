#pragma once

// The order of downloaded books by a sort key of the pages and the shelf ("-created_at",
// "-read_at", "-published_at", "author", "publisher", "title"; anything else sorts by title).
// Texts compare without case, a missing text as empty; a missing or unreadable date stands for
// `now`, which the caller reads once per listing.

#include "service/models/book/book_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tindral::ui {

// Stable: books that compare equal keep their stored order.
void sortShelfBooks(QList<BookModel> &books, const QString &sortKey, const QDateTime &now);
// The same order as positions: the i-th entry is the position of the i-th book in order, of
// `count` books that `bookAt` gives by position. Each key is made once per book.
[[nodiscard]] QList<qsizetype> shelfBookOrder(qsizetype count,
                                              const std::function<const BookModel &(qsizetype)> &bookAt,
                                              const QString &sortKey, const QDateTime &now);

} // namespace tindral::ui
