/*
 * Gives each download state a name and a Korean label, both picked by the enum's position, so the
 * two arrays must keep the enum's order.
 */
#include "service/models/book/book_download_state.h"

namespace tindral {
namespace {

constexpr std::array kBookDownloadStateNames{"waiting", "downloading", "pause", "error", "done"};
static_assert(enums::covers(kBookDownloadStateNames, kBookDownloadStateCount));
constexpr std::array kBookDownloadStateLabels{"", "다운로드 중", "일시정지", "다운로드 실패", "다운로드 완료"};
static_assert(enums::covers(kBookDownloadStateLabels, kBookDownloadStateCount));

} // namespace

QString enumName(BookDownloadState v) { return enums::nameFrom(kBookDownloadStateNames, v); }

QString label(BookDownloadState v)
{
    // The labels are UTF-8 bytes, hence the explicit decoding.
    return QString::fromUtf8(enums::entryOr(kBookDownloadStateLabels, v, BookDownloadState::waiting));
}

} // namespace tindral
