#pragma once

// Where a queued download stands.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class BookDownloadState { waiting, downloading, pause, error, done };
inline constexpr int kBookDownloadStateCount = enums::countOf<BookDownloadState>();

[[nodiscard]] QString enumName(BookDownloadState v);
// The text shown beside the item; a value outside the enum reads as waiting (no text).
[[nodiscard]] QString label(BookDownloadState v);

} // namespace tindral
