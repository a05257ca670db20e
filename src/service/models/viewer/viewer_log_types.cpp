/*
 * Maps the two viewer-log enums to their path names by position, so each table must follow its
 * enum's declaration order; the static_asserts tie each table to its enum's count.
 */
#include "service/models/viewer/viewer_log_types.h"

namespace tindral {
namespace {

constexpr std::array kViewerLogContentTypeNames{"book", "episode"};
static_assert(enums::covers(kViewerLogContentTypeNames, kViewerLogContentTypeCount));
constexpr std::array kViewerLogModeNames{"open", "close"};
static_assert(enums::covers(kViewerLogModeNames, kViewerLogModeCount));

} // namespace

QString enumName(ViewerLogContentType v) { return enums::nameFrom(kViewerLogContentTypeNames, v); }
QString enumName(ViewerLogMode v) { return enums::nameFrom(kViewerLogModeNames, v); }

} // namespace tindral
