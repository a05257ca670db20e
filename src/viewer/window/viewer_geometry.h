#pragma once

// The small rules of opening and closing a viewer window: where it opens and how big, which
// reader port serves an item, the launch address, and the read percent a close stores.

#include "service/models/book/book_model.h"
#include "service/models/episode/episode_model.h"
#include "viewer/server/server_ports.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>

#include <optional>

namespace tindral::viewer {

inline constexpr int kDefaultViewerWidth = 1080;
inline constexpr int kDefaultViewerHeight = 730;
inline constexpr int kMinViewerWidth = 640;
inline constexpr int kMinViewerHeight = 360;

// From the stored "webview_size" ({"width", "height"}) and "viewer_window_position" ({"x", "y"})
// texts. A text that is not such an object of whole numbers counts as not stored.
[[nodiscard]] QRect viewerGeometry(const std::optional<QString> &storedSize,
                                   const std::optional<QString> &storedPosition, QPoint mainWindowCorner);

// The reader port of an opened item: episodes by their book's kind, books by theirs.
[[nodiscard]] PortKey readerPortKey(const BookModel &book, const EpisodeModel *episode);

// "http://127.0.0.1:<port>?bookSeq=<item>&memSeq=<member>&type=BOOK", the values percent-encoded.
[[nodiscard]] QUrl readerLaunchUrl(int port, const QString &itemId, const QString &memberSeq);

// A stored location percent as the whole read percent of the book or episode row: 0 to 100,
// 0 for none or not a number.
[[nodiscard]] qint64 readPercentOf(std::optional<double> locationPercent);

} // namespace tindral::viewer
