/*
 * Turns icon tokens into asset paths for the two themes and finds a token by its field name. One
 * constant table holds a row per token with its light and dark file names; the lookup scans it,
 * and the two sets each copy one file name column into an array indexed by token. The sets are
 * built on first use and then shared by reference, so no setup call is needed. Stored paths carry
 * no scheme; separate helpers add the prefix that a URL or a Qt file path needs.
 */
#include "design/tokens/custom_assets.h"

namespace tindral::design {

namespace {

using enum AssetToken;

// Both file names are spelled out because the dark one cannot be derived from the light one: the
// suffix is -white, _white or _dark, and likeBook pairs icon-viewer-list-20_1.5.png with
// icon-like_book-20_1.5-white.png. A new token needs a row here and a higher kAssetTokenCount.
// Were a row missing, the array would end in a zeroed row, which counts as addPost (value 0), and
// the set builders would overwrite that icon's path with the bare asset root.
constexpr std::array<AssetTokenInfo, kAssetTokenCount> kTable{{
    {addPost, "addPost", "icon-add_post-24_2.png", "icon-add_post-24_2-white.png"},
    {menu, "menu", "icon-menu-24_2.png", "icon-menu-24_2-white.png"},
    {searchGlass, "searchGlass", "icon-search_glass-24_2.png", "icon-search_glass-24_2-white.png"},
    {arrowRight24, "arrowRight24", "icon-arrow_right-24_1.png", "icon-arrow_right-24_1-white.png"},
    {arrowRight24Bold, "arrowRight24Bold", "icon-arrow_right-24_2.png", "icon-arrow_right-24_2-white.png"},
    {arrowBottom24, "arrowBottom24", "icon-arrow_bottom_24_1.png", "icon-arrow_bottom_24_1-white.png"},
    {pen24, "pen24", "icon-pen-24_1.png", "icon-pen-24_1-white.png"},
    {calendar, "calendar", "icon-calendar-24_2.png", "icon-calendar-24_2-white.png"},
    {viewerList, "viewerList", "icon-viewer_list-24_1.png", "icon-viewer_list-24_1-white.png"},
    {star, "star", "icon-star-24_1.png", "icon-star-24_1-white.png"},
    {heart24, "heart24", "icon-heart-24_1.png", "icon-heart-24_1-white.png"},
    {post, "post", "icon-post-16_1.png", "icon-post-16_1-white.png"},
    {publish, "publish", "icon-publish-16_1.png", "icon-publish-16_1-white.png"},
    {review, "review", "icon-review-16_1.png", "icon-review-16_1-white.png"},
    {profile, "profile", "icon-profile_16_1.png", "icon-profile_16_1-white.png"},
    {lock, "lock", "icon-lock-16_1.png", "icon-lock-16_1-white.png"},
    {heart16, "heart16", "icon-heart-16_1.png", "icon-heart-16_1-white.png"},
    {questionMark, "questionMark", "icon-question_mark-16_1.png", "icon-question_mark-16_1-white.png"},
    {share16, "share16", "icon-share-16_1.png", "icon-share-16_1-white.png"},
    {share24, "share24", "icon-share-24_1.png", "icon-share-24_1_white.png"},
    {likeBook, "likeBook", "icon-viewer-list-20_1.5.png", "icon-like_book-20_1.5-white.png"},
    {likeWriter, "likeWriter", "icon-writer_list-20_1.5.png", "icon-like_writer-20_1.5-white.png"},
    {likeKeyword, "likeKeyword", "icon-like_keyword_list-20_1.5.png", "icon-like_keyword-20_1.5-white.png"},
    {info16, "info16", "icon-info-16_1.png", "icon-info-16_1-white.png"},
    {info24, "info24", "icon-info-24_1.png", "icon-info-24_1_white.png"},
    {download, "download", "icon-download-24_1.png", "icon-download-24_1_white.png"},
    {downloadedInDesktop, "downloadedInDesktop", "icon-downloaded_inDesktop-24_1.png",
     "icon-downloaded_inDesktop-24_1_white.png"},
    {highlightFilled, "highlightFilled", "icon-highlight_16_filled.png", "icon-highlight_16_filled-white.png"},
    {clock36, "clock36", "icon-clock-36.png", "icon-clock-36-white.png"},
    {paperbook36, "paperbook36", "icon-paperbook-36.png", "icon-paperbook-36-white.png"},
    {statisticsRoutine36, "statisticsRoutine36", "icon-statistics_routine-36.png",
     "icon-statistics_routine-36-white.png"},
    {more, "more", "icon-more-24_2.png", "icon-more-24_2-white.png"},
    {trash, "trash", "icon-trash-16_1.png", "icon-trash-16_1-white.png"},
    {statisticsBook, "statisticsBook", "icon-statistics_book-24_1.png", "icon-statistics_book-24_1-white.png"},
    {statisticsTime, "statisticsTime", "icon-statistics_time-24_1.png", "icon-statistics_time-24_1-white.png"},
    {statisticsRoutine, "statisticsRoutine", "icon-statistics_routine-24_1.png",
     "icon-statistics_routine-24_1-white.png"},
    {arrowRight16, "arrowRight16", "icon-arrow_right_16.png", "icon-arrow_right_16-white.png"},
    {refresh16, "refresh16", "icon-refresh_16.png", "icon-refresh_16-white.png"},
    {close24, "close24", "icon-x-24_2px.png", "icon-x-24_2px-white.png"},
    {tabFeed, "tabFeed", "icon-feed-24_2.png", "icon-feed-24_2_dark.png"},
    {tabSearch, "tabSearch", "icon-search_v2-24_2.png", "icon-search_v2-24_2_dark.png"},
    {tabShelf, "tabShelf", "icon-shelf-24_2.png", "icon-shelf-24_2_dark.png"},
    {tabToday, "tabToday", "icon-today-24_2.png", "icon-today-24_2_dark.png"},
    {tabWebtoon, "tabWebtoon", "icon-webtoon-24_2.png", "icon-webtoon-24_2_dark.png"},
}};

} // namespace

std::span<const AssetTokenInfo> assetTokenTable() { return kTable; }

// The match is exact and case-sensitive: "menu" finds its token, while "Menu" or a file name gives
// an empty result that the caller has to handle.
std::optional<AssetToken> assetTokenByField(const QString &field)
{
    for (const AssetTokenInfo &info : kTable) {
        if (field == QLatin1String(info.field))
            return info.token;
    }
    return std::nullopt;
}

QString assetPath(const char *fileName) { return QLatin1String(kAssetRoot) + QLatin1String(fileName); }

// Expects a path without a leading slash, as assetPath returns it, because the prefix already ends
// in one.
QUrl assetUrl(const QString &path) { return QUrl(QStringLiteral("qrc:/") + path); }

QString assetResourcePath(const QString &path) { return QStringLiteral(":/") + path; }

const CustomAssets &CustomAssets::light()
{
    // Built once, on the first call; C++ makes other threads wait for this initialisation. Storing
    // by token value rather than row number matches how path() reads, so the order of the rows
    // does not matter here.
    static const CustomAssets set = [] {
        CustomAssets a;
        for (const AssetTokenInfo &info : kTable)
            a.m_paths[std::size_t(info.token)] = assetPath(info.light);
        return a;
    }();
    return set;
}

const CustomAssets &CustomAssets::dark()
{
    static const CustomAssets set = [] {
        CustomAssets a;
        for (const AssetTokenInfo &info : kTable)
            a.m_paths[std::size_t(info.token)] = assetPath(info.dark);
        return a;
    }();
    return set;
}

// Blending toward the dark set therefore never reaches its icons: light().lerp(&dark(), 1.0) still
// holds the light paths, and the caller has to switch sets itself. Neither argument is read, so
// other may be null.
CustomAssets CustomAssets::lerp(const CustomAssets *, double) const { return *this; }

} // namespace tindral::design
