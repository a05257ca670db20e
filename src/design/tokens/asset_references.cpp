/*
 * Holds the fixed tables of design pictures and hands them out for enumeration. Raster and vector
 * pictures are listed as pointers to the shared objects in the assets namespace, screen pictures
 * as bare file names, and icons as rows that pair a drawing size with a source. The accessors
 * return views of these constant tables, except screenPicturePaths(), which builds a new list.
 * iconPath() turns an icon row into a path, using the asset set the caller supplies. The tables
 * overlap, so a caller that merges them must expect the same file more than once.
 */
#include "design/tokens/asset_references.h"

#include <array>

namespace tindral::design {

namespace {

using enum AssetToken;
using enum IconTint;

// Storing addresses lets the table be constexpr although the QString members behind them are built
// at run time. The size is written out, so it must change together with the list: an extra entry
// fails to compile, while a size that is too large leaves null pointers at the end.
constexpr std::array<const AssetGenImage *, 21> kRaster{
    &assets::icBookEmpty,
    &assets::icCheckBoxOff,
    &assets::icCheckBoxOn,
    &assets::icLogo,
    &assets::icPagoraLogo,
    &assets::icUnsupport,
    &assets::iconAlertFilled16,
    &assets::iconBookmarkEmpty242,
    &assets::iconCheckBox24,
    &assets::iconCheckBoxEmpty24,
    &assets::iconDownload241,
    &assets::iconDownloadedInDesktop241,
    &assets::iconRefresh242,
    &assets::iconProgressStop,
    &assets::imgAdultCover,
    &assets::imgBookandgirl280,
    &assets::imgIntro,
    &assets::imgReviewPopup,
    &assets::imgShelfAppbarBackground,
    &assets::introLogo,
    &assets::noThumbnail,
};

// The written size must match the entries here too. All six objects leave isVecFormat at its
// default of false.
constexpr std::array<const SvgGenImage *, 6> kVector{
    &assets::icBadgeAdult, &assets::icBadgeAudio, &assets::icBadgeBlank,
    &assets::icBadgeChat,  &assets::iconFav,      &assets::only,
};

// Element type and count are deduced, so names of different lengths fit as const char pointers and
// a new entry needs no size change. Names stay relative here; screenPicturePaths() puts them
// through assetPath().
constexpr std::array kScreenPictures{
    "header_ar_back.png",         "ic_book_master_badge.png",
    "ic_delete_white.png",        "icon-downloaded_small-16_1.png",
    "icon-info-16_1-book.png",    "icon-setting-16_1.png",
    "icon-x-24_2px-black.png",    "icon-x-24_2px-white.png",
    "icon-book_open-24_1.png",    "img_tutorial_0.png",
    "img_tutorial_1.png",         "img_tutorial_2.png",
    "icon-today-24_2-yellow.png", "icon-webtoon-24_2-yellow.png",
    "icon-feed-24_2-yellow.png",  "icon-search_v2-24_2-yellow.png",
    "icon-shelf-24_2-yellow.png",
};

// The trailing underscore avoids a clash with IconTint::none, which "using enum" brings into
// scope. In the rows below, none_ means "no theme token" and none means "no tint".
constexpr auto none_ = std::optional<AssetToken>{};

// Each row names exactly one source: a token with a null file, or none_ with a file name. Keep it
// so, because iconPath() looks at the token first and reads the file only without one. The first
// number is the drawing size and can differ from the one in the file name:
// "icon-settings-24_2.png" is drawn at 16. A file may appear in two rows that differ in tint, as
// "icon-add-shelf-24_1.png" does with white and none, so the file name alone does not identify a
// row.
constexpr auto kIcons = std::to_array<IconFactory>({
    {16, none_, "icon-settings-24_2.png", none, "16_1"},
    {16, none_, "icon-alert_filled-16.png", none, "16_1"},
    {16, none_, "icon-check-16_1.png", none, "16_1"},
    {16, none_, "icon-book-16_1.png", none, "16_1"},
    {16, questionMark, nullptr, none, "16_1, shelf menu button"},
    {16, none_, "icon-pen_16_1.png", none, "16_1"},
    {16, arrowRight16, nullptr, none, "16_1, rail drawer"},
    {16, none_, "icon-arrow_top_16.png", none, "16_1"},
    {16, none_, "icon-arrow_bottom_16.png", none, "16_1"},
    {16, none_, "icon-download-16_1.png", none, "16_1"},
    {16, share16, nullptr, none, "16_1, shelf menu button"},
    {16, info16, nullptr, none, "16_1"},
    {16, none_, "icon-arrow2_right_16.png", none, "16_1"},
    {16, heart16, nullptr, none, "16_1, shelf menu button"},
    {16, review, nullptr, none, "16_1, shelf write button"},
    {16, profile, nullptr, none, "16_1, shelf menu button"},
    {16, none_, "icon-clap-16_1.png", none, "16_1"},
    {16, trash, nullptr, none, "16_1"},
    {16, publish, nullptr, none, "16_1, shelf write button"},
    {16, post, nullptr, none, "16_1, shelf write button"},
    {16, lock, nullptr, none, "16_1, book cells"},
    {16, refresh16, nullptr, none, "rail drawer"},
    {16, none_, "icon-heart-16_1_filled.png", none, "16"},
    {20, likeKeyword, nullptr, none, "20_1.5"},
    {20, likeWriter, nullptr, none, "20_1.5"},
    {20, likeBook, nullptr, none, "20_1.5"},
    {24, none_, "icon-x-24_1_filled.png", none, "24_1"},
    {24, none_, "icon-crown-24_1.png", none, "24_1"},
    {24, statisticsBook, nullptr, none, "24_1"},
    {24, none_, "icon-book_open-24_1.png", none, "24_1"},
    {24, none_, "icon-arrow_right-24_1-white.png", none, "24_1, 24_2"},
    {24, none_, "icon-heart-24_1-white.png", none, "24_1"},
    {24, none_, "icon-books-24_1.png", none, "24_1"},
    {24, none_, "icon-star-24_1-white.png", none, "24_1"},
    {24, none_, "icon-picture-24_1.png", none, "24_1"},
    {24, none_, "icon-add-shelf-24_1.png", white, "24_1"},
    {24, none_, "icon-viewer_list-24_1-white.png", none, "24_1"},
    {24, share24, nullptr, none, "24_1"},
    {24, download, nullptr, none, "24_1"},
    {24, info24, nullptr, none, "24_1"},
    {24, none_, "icon-arrow_right-24_1.png", none, "24_1"},
    {24, none_, "icon-heart-24_1.png", none, "24_1"},
    {24, none_, "icon-star-24_1.png", none, "24_1"},
    {24, none_, "icon-add-shelf-24_1.png", none, "24_1"},
    {24, none_, "icon-viewer_list-24_1.png", none, "24_1"},
    {24, none_, "icon-unlock-24_2.png", none, "24_2"},
    {24, none_, "icon-plus-24_2-white.png", none, "24_2"},
    {24, none_, "icon-search_glass-24_2-white.png", none, "24_2"},
    {24, more, nullptr, none, "24_2"},
    {24, none_, "icon-calendar-24_2-white.png", none, "24_2"},
    {24, none_, "icon-bookmark_empty-24_2.png", none, "24_2"},
    {24, none_, "icon-radio-24_2.png", none, "24_2"},
    {24, none_, "icon-menu-24_2.png", none, "24_2"},
    {24, none_, "icon-add_post-24_2-white.png", none, "24_2"},
    {24, none_, "icon-plus-24_2.png", text03, "24_2"},
    {24, searchGlass, nullptr, none, "24_2"},
    {24, none_, "icon-arrow_right-24_2.png", none, "24_2"},
    {24, none_, "icon-calendar-24_2.png", none, "24_2"},
    {24, none_, "icon-add_post-24_2.png", none, "24_2"},
    {24, none_, "icon-search_v2-24_2-yellow.png", none, "24"},
    {24, none_, "icon-search_v2-24_2.png", none, "24"},
    {24, none_, "icon-setting-24_2-yellow.png", none, "24"},
    {24, none_, "icon-setting-24_2.png", none, "24"},
    {24, none_, "icon-shelf-24_2-yellow.png", none, "24"},
    {24, tabShelf, nullptr, none, "24"},
    {24, none_, "icon-feed-24_2-yellow.png", none, "24"},
    {24, tabFeed, nullptr, none, "24"},
    {24, none_, "icon-wandok-24_2-yellow.png", none, "24"},
    {24, none_, "icon-wandok-24_2.png", none, "24"},
    {24, none_, "icon-today-24_2-yellow.png", none, "24"},
    {24, tabToday, nullptr, none, "24"},
    {24, close24, nullptr, none, "rail drawer"},
    {24, none_, "icon-arrow_left-24_2.png", none, "24_2, dark-mode setting screen"},
    {32, none_, "icon-book-32-duotone.png", none, "32"},
});

} // namespace

// The span copies nothing and stays valid for the whole run, since the table has static storage.
std::span<const AssetGenImage *const> rasterReferences() { return kRaster; }
std::span<const SvgGenImage *const> vectorReferences() { return kVector; }

// Paths come back in table order, and each call builds the list afresh, so a caller that needs it
// repeatedly should keep the result.
QStringList screenPicturePaths()
{
    QStringList paths;
    for (const char *file : kScreenPictures)
        paths << assetPath(file);
    return paths;
}

std::span<const IconFactory> iconFactoryTable() { return kIcons; }

// The themed path is looked up in the given set on every call, so a caller must ask again after
// switching sets; a path obtained earlier does not follow. Size and tint are not part of the
// result and have to be taken from the row.
QString iconPath(const IconFactory &icon, const CustomAssets &assets)
{
    // Testing the token first is what makes the dereference valid. The row {16, lock, nullptr,
    // ...} asks the set for lock and never touches its null file, while {32, none_,
    // "icon-book-32-duotone.png", ...} gives the same path for every set.
    return icon.themed ? assets.path(*icon.themed) : assetPath(icon.file);
}

} // namespace tindral::design
