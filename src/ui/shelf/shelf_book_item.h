#pragma once

// One book of the shelf grid as its cell draws it: the book with the two facts the grid reads in
// its one query (how many of its episodes are stored, and whether the book row is), so that a
// cell never asks the database when it is drawn again.

#include "service/models/book/book_model.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tindral::ui {

class ShelfBookItem
{
    Q_GADGET
    QML_VALUE_TYPE(shelfBookItem)
    Q_PROPERTY(QString bookId READ bookId CONSTANT)
    Q_PROPERTY(int downloadedEpisodeCount MEMBER downloadedEpisodeCount)
    Q_PROPERTY(bool isStored MEMBER isStored)

public:
    std::shared_ptr<const BookModel> book; // never null once made through from()
    int downloadedEpisodeCount = 0;
    bool isStored = false;

    [[nodiscard]] static ShelfBookItem from(BookModel book, int downloadedEpisodeCount, bool isStored)
    {
        ShelfBookItem item;
        item.book = std::make_shared<const BookModel>(std::move(book));
        item.downloadedEpisodeCount = downloadedEpisodeCount;
        item.isStored = isStored;
        return item;
    }

    [[nodiscard]] QString bookId() const { return book ? book->bookId.value_or(QString()) : QString(); }

    bool operator==(const ShelfBookItem &other) const
    {
        return book == other.book && downloadedEpisodeCount == other.downloadedEpisodeCount
            && isStored == other.isStored;
    }
};

} // namespace tindral::ui

Q_DECLARE_METATYPE(tindral::ui::ShelfBookItem)
