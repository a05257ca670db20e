/*
 * Turns a GnbTab into its name, label, page path, web address and selected icon by using the value
 * as an index into constant tables. The length of each table is checked while compiling, so a tab
 * added to the enum fails the build until every table has an entry for it.
 */
#include "service/enums/gnb_tab.h"

namespace tindral {
namespace {

constexpr std::array kGnbTabNames{"home", "story", "feed", "search", "shelf"};
static_assert(enums::covers(kGnbTabNames, kGnbTabCount));
constexpr std::array kGnbTabLabels{"투데이", "웹툰", "피드", "검색", "내서재"};
static_assert(enums::covers(kGnbTabLabels, kGnbTabCount));
constexpr std::array kGnbTabPaths{"/", "/v4/story", "/v3/feed", "/v3/search", "/v4/library"};
static_assert(enums::covers(kGnbTabPaths, kGnbTabCount));
constexpr std::array kGnbTabSelectedIcons{
    "assets/images/icon-today-24_2-yellow.png", "assets/images/icon-webtoon-24_2-yellow.png",
    "assets/images/icon-feed-24_2-yellow.png", "assets/images/icon-search_v2-24_2-yellow.png",
    "assets/images/icon-shelf-24_2-yellow.png"};
static_assert(enums::covers(kGnbTabSelectedIcons, kGnbTabCount));

} // namespace

QString enumName(GnbTab v) { return enums::nameFrom(kGnbTabNames, v); }
QString label(GnbTab v) { return QString::fromUtf8(enums::entryOr(kGnbTabLabels, v, GnbTab::home)); }
QString pagePath(GnbTab v) { return QString::fromLatin1(enums::entryOr(kGnbTabPaths, v, GnbTab::home)); }
// webHost must come without a trailing slash, as the paths bring their own: search gives webHost
// followed by /v3/search.
QString url(GnbTab v, const QString &webHost) { return webHost + pagePath(v); }
QString selectedIcon(GnbTab v) { return QString::fromLatin1(enums::entryOr(kGnbTabSelectedIcons, v, GnbTab::home)); }

} // namespace tindral
