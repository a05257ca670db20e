#pragma once

// The kind of content and the mode of a viewer log.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

// Sent by name in viewer log request paths.
enum class ViewerLogContentType { book, episode };
inline constexpr int kViewerLogContentTypeCount = enums::countOf<ViewerLogContentType>();
// Sent by name in viewer log request paths.
enum class ViewerLogMode { open, close };
inline constexpr int kViewerLogModeCount = enums::countOf<ViewerLogMode>();

[[nodiscard]] QString enumName(ViewerLogContentType v);
[[nodiscard]] QString enumName(ViewerLogMode v);

} // namespace tindral
