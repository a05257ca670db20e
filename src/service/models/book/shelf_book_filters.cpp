/*
 * Turns the shelf's filter and sort values into names, labels and sort keys by position in
 * parallel arrays, so a value's place in its enum must be its place in each array.
 */
#include "service/models/book/shelf_book_filters.h"

namespace tindral {
namespace {

constexpr std::array kShelfFilterNames{"all", "epub", "audiobook", "chatbook", "download", "read", "end"};
static_assert(enums::covers(kShelfFilterNames, kShelfBookFilterCount));
constexpr std::array kShelfFilterLabels{"전체", "전자책", "오디오북", "챗북", "다운로드한 책", "읽은 책", "종료예정"};
static_assert(enums::covers(kShelfFilterLabels, kShelfBookFilterCount));

constexpr std::array kShelfSortNames{"negCreatedAt", "negReadAt", "title", "author", "publisher", "negPublishedAt"};
static_assert(enums::covers(kShelfSortNames, kShelfBookSortCount));
// Index 1, negReadAt, gives "-read_at" here and the label for recently read books below.
constexpr std::array kShelfSortKeys{"-created_at", "-read_at", "title", "author", "publisher", "-published_at"};
static_assert(enums::covers(kShelfSortKeys, kShelfBookSortCount));
constexpr std::array kShelfSortLabels{"최근 담은 순", "최근 본 순", "책 제목 순",
                                      "저자명 순",    "출판사 순",  "최근 발행 순"};
static_assert(enums::covers(kShelfSortLabels, kShelfBookSortCount));

} // namespace

QString enumName(ShelfBookFilter v) { return enums::nameFrom(kShelfFilterNames, v); }
QString label(ShelfBookFilter v)
{
    // Labels hold Korean text, so they need UTF-8 decoding; Latin-1 would turn each byte into a
    // character of its own.
    return QString::fromUtf8(enums::entryOr(kShelfFilterLabels, v, ShelfBookFilter::all));
}

QString enumName(ShelfBookSort v) { return enums::nameFrom(kShelfSortNames, v); }
QString sortKey(ShelfBookSort v)
{
    // The keys are plain ASCII, for which Latin-1 decoding is exact.
    return QString::fromLatin1(enums::entryOr(kShelfSortKeys, v, ShelfBookSort::negCreatedAt));
}
QString label(ShelfBookSort v)
{
    return QString::fromUtf8(enums::entryOr(kShelfSortLabels, v, ShelfBookSort::negCreatedAt));
}

} // namespace tindral
