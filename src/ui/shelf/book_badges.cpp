/*
 * Turns a book's optional fields into plain values for the shelf cover: badges, label, height cap
 * and picture source. Nothing is kept between calls, so coverCap is handed the current cap by its
 * caller. The badge list takes its text label from fileTypeLabel, and the cover source depends on
 * the connection: an address while connected, a stored file otherwise.
 */
#include "ui/shelf/book_badges.h"

#include "library/files/book_storage.h"
#include "platform/url_launcher.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tindral::ui {
namespace {

constexpr QPointF kAdultOffset(-2, 3);
constexpr QPointF kPictureBadgeOffset(5, 2);
constexpr QPointF kColumnOffset(2, 0);
constexpr QPointF kFavouriteColumnOffset(2, -4);
constexpr double kNarrowBelow = 125;
constexpr double kMiddleBelow = 145;

// A missing flag counts as false, so a badge that needs a true flag stays away when the field is
// absent.
bool isTrue(const std::optional<bool> &flag) { return flag.value_or(false); }

BadgeEntry blank(QString label, int size = kBadgeLabelSize)
{
    return {QLatin1String(kBlankBadge), std::move(label), size, {}};
}

BadgeEntry picture(const char *asset, QPointF offset = {}) { return {QLatin1String(asset), {}, 0, offset}; }

// For a volume the series book decides alone: a volume marked favourite whose series is absent or
// unmarked gets no favourite badge.
bool isFavourite(const BookModel &book)
{
    if (book.seriesType == kSeriesTypeVolume)
        return book.series && isTrue(book.series->isFavorite);
    return isTrue(book.isFavorite);
}

// Either source is enough: a free series makes the book free even when its own badge says
// otherwise.
bool isFree(const BookModel &book)
{
    if (book.badge && isTrue(book.badge->isFree))
        return true;
    return book.series && book.series->badge && isTrue(book.series->badge->isFree);
}

} // namespace

// The order of the appends is the order of the column from top to bottom.
QList<BadgeEntry> bookBadges(const BookModel &book)
{
    QList<BadgeEntry> badges;
    if (isTrue(book.isAdult))
        badges.append(picture("assets/images/ic_badge_adult.svg", kAdultOffset));
    if (isFavourite(book))
        badges.append(picture("assets/images/icon_fav.svg", kPictureBadgeOffset));
    if (book.badge && isTrue(book.badge->isExclusive))
        badges.append(picture("assets/images/only.svg", kPictureBadgeOffset));
    if (isFree(book))
        badges.append(blank(u"무료"_s));
    const std::optional<QString> volume = book.badge ? book.badge->userReadingBookVolume : std::nullopt;
    // An absent volume equals neither code, so books without a badge skip this block. A match adds
    // two entries, the picture first and then its label.
    if (volume == "AF"_L1 || volume == "PS"_L1) {
        badges.append(picture("assets/images/ic_badge_audio.svg"));
        badges.append(blank(volume == "AF"_L1 ? u"완독"_s : u"요약"_s));
    }
    // Here the absent flag works the other way: a book with no canRent value is labelled as not in
    // service.
    if (!isTrue(book.canRent))
        badges.append(blank(u"미서비스"_s, kSmallBadgeLabelSize));
    const qint64 seriesCount = book.badge ? book.badge->seriesCount.value_or(0) : 0;
    // A count without a series book shows nothing. With one, 99 gives "99 권" and 100 gives "99+".
    if (seriesCount != 0 && book.series) {
        badges.append(blank(seriesCount <= kMaxShownSeriesCount ? QString::number(seriesCount) + u" 권"_s : u"99+"_s));
    }
    // The chat book is handled first because fileTypeLabel returns an empty label for it, which
    // would leave it without a badge.
    if (book.fileTypeCode == FileTypeCode::chatBook) {
        badges.append(picture(kChatBadge));
    } else if (const QString label = fileTypeLabel(book.fileTypeCode, book.contentCode); !label.isEmpty()) {
        badges.append(blank(label));
    }
    return badges;
}

QPointF badgeColumnOffset(const BookModel &book)
{
    return isTrue(book.isFavorite) ? kFavouriteColumnOffset : kColumnOffset;
}

QString fileTypeLabel(std::optional<FileTypeCode> type, std::optional<qint64> contentCode)
{
    // Without a type the content code is not consulted, even when it is present.
    if (!type)
        return {};
    switch (*type) {
    case FileTypeCode::chatBook: return {};
    case FileTypeCode::pdf: return u"PDF"_s;
    case FileTypeCode::docent:
    case FileTypeCode::docentBook: return u"도슨트"_s;
    case FileTypeCode::comics: return u"만화"_s;
    case FileTypeCode::webtoon: return u"웹툰"_s;
    case FileTypeCode::objetArtBook:
    case FileTypeCode::objetMovieBook: return u"오브제"_s;
    // These types have no label of their own and go on to the content code: an epub with code 829
    // is labelled "PDF", one without a code gets none. The switch has no default, so compilers
    // that check enum switches can report a new type.
    case FileTypeCode::none:
    case FileTypeCode::epub:
    case FileTypeCode::pdfReadingBook:
    case FileTypeCode::epubReadingBook:
    case FileTypeCode::epubAudioBook:
    case FileTypeCode::mp3AudioBook:
    case FileTypeCode::storyComic:
    case FileTypeCode::storyWebtoon: break;
    }
    switch (contentCode.value_or(0)) {
    case 249: return u"준비중"_s;
    case 829: return u"PDF"_s;
    case 876: return u"챗북"_s;
    case 878: return u"도슨트"_s;
    case 882: return u"만화"_s;
    default: return {};
    }
}

double coverCap(double width, double current)
{
    if (width < kNarrowBelow)
        return kCoverCapNarrow;
    if (width < kMiddleBelow)
        return kCoverCapMiddle;
    if (width > kMiddleBelow)
        return kCoverCapWide;
    // Reached at exactly 145, where neither comparison holds.
    return current;
}

CoverSource coverSource(const BookModel &book, NetworkState networkState, bool adultValid,
                        const QString &noThumbnailUrl)
{
    if (networkState == NetworkState::connected) {
        // Tested before the thumbnail is looked at, so an adult book's own address is not handed
        // out until adultValid is true.
        if (isTrue(book.isAdult) && !adultValid)
            return {CoverKind::adultCover, {}};
        const QUrl thumbnail(book.contentThumbUrl.value_or(QString()));
        if (platform::isBrowsableUrl(thumbnail))
            return {CoverKind::network, thumbnail};
        // The placeholder passes the same test as the thumbnail; if it fails too, the kind stays
        // network with an empty url.
        const QUrl placeholder(noThumbnailUrl);
        return {CoverKind::network, platform::isBrowsableUrl(placeholder) ? placeholder : QUrl()};
    }
    const std::optional<QString> file = library::BookStorage::coverImageFile(book.bookId, book.contentThumbUrl);
    // A link could lead the picture out of the cover folder.
    const QFileInfo info(file.value_or(QString()));
    // isFile() follows links, so the link test has to stand beside it.
    if (!file || info.isSymLink() || !info.isFile())
        return {CoverKind::storedFile, {}};
    return {CoverKind::storedFile, QUrl::fromLocalFile(*file)};
}

} // namespace tindral::ui
