#pragma once

// What a shelf cover shows, decided in C++ so that the view only lays it out: the badge column
// beside the cover, the file-type label, the height cap that follows the laid-out width, and
// where the cover picture comes from.

#include "service/http/network_state.h"
#include "service/models/book/book_model.h"

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>

namespace tindral::ui {

// One item of the badge column, top to bottom. A blank badge is kBlankBadge with the label over
// it; a picture badge has no label.
struct BadgeEntry
{
    QString asset; // "assets/images/…svg"
    QString label; // over the blank badge; empty for a picture badge
    int labelSize = 0; // pixels; 0 without a label
    QPointF offset; // where the item is moved from its place in the column

    bool operator==(const BadgeEntry &) const = default;
};

inline constexpr auto kBlankBadge = "assets/images/ic_badge_blank.svg";
inline constexpr auto kChatBadge = "assets/images/ic_badge_chat.svg";
inline constexpr int kBadgeLabelSize = 10;
inline constexpr int kSmallBadgeLabelSize = 8; // "미서비스" would not fit at the usual size
inline constexpr qint64 kSeriesTypeVolume = 1; // a volume of a series: its series book speaks for it
inline constexpr qint64 kMaxShownSeriesCount = 99;

[[nodiscard]] QList<BadgeEntry> bookBadges(const BookModel &book);
// Where the badge column sits against the cover's top-right corner: a favourite lifts it.
[[nodiscard]] QPointF badgeColumnOffset(const BookModel &book);

// The label of the file-type badge; empty for none (a chat book shows a picture instead).
[[nodiscard]] QString fileTypeLabel(std::optional<FileTypeCode> type, std::optional<qint64> contentCode);

// The cover's height cap for a laid-out width: 160 below 125, 200 below 145, 230 above 145;
// exactly 145 keeps the current cap.
inline constexpr double kCoverCapNarrow = 160;
inline constexpr double kCoverCapMiddle = 200;
inline constexpr double kCoverCapWide = 230; // also the cap before the first measurement
[[nodiscard]] double coverCap(double width, double current);

// Where the cover picture comes from.
enum class CoverKind {
    network, // the thumbnail address, or the no-thumbnail address when the book has none usable
    adultCover, // the design system's adult cover
    storedFile, // the cover stored with the download; `url` empty when it is missing
};

struct CoverSource
{
    CoverKind kind = CoverKind::storedFile;
    QUrl url;

    bool operator==(const CoverSource &) const = default;
};

inline constexpr auto kAdultCoverAsset = "assets/images/img_adult_cover.png";
inline constexpr auto kNoThumbnailAsset = "assets/images/no_thumbnail.png";

// Only http(s) thumbnails load from the network; any other address (file:, qrc:…) would show a
// local file, and counts as no thumbnail. The stored file is looked up in the cover folder under
// the download's own name; an id that cannot name a file there gives an empty cover.
[[nodiscard]] CoverSource coverSource(const BookModel &book, NetworkState networkState, bool adultValid,
                                      const QString &noThumbnailUrl);

} // namespace tindral::ui

Q_DECLARE_METATYPE(tindral::ui::BadgeEntry)
