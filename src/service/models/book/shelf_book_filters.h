#pragma once

// The shelf's filter and sort order, as the shelf_book_filters table keeps them.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

// Stored by index in shelf_book_filters. Append only.
enum class ShelfBookFilter { all, epub, audiobook, chatbook, download, read, end };
inline constexpr int kShelfBookFilterCount = enums::countOf<ShelfBookFilter>();
// Stored by index in shelf_book_filters. Append only.
enum class ShelfBookSort { negCreatedAt, negReadAt, title, author, publisher, negPublishedAt };
inline constexpr int kShelfBookSortCount = enums::countOf<ShelfBookSort>();

// Outside their enums the names are empty and the other texts are those of the values the shelf
// starts with (all, negCreatedAt).
[[nodiscard]] QString enumName(ShelfBookFilter v);
[[nodiscard]] QString label(ShelfBookFilter v);
[[nodiscard]] QString enumName(ShelfBookSort v);
[[nodiscard]] QString sortKey(ShelfBookSort v);
[[nodiscard]] QString label(ShelfBookSort v);

} // namespace tindral
