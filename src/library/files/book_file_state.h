#pragma once

// The state of a downloaded book's or episode's files when it is opened or downloaded again.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral::library {

enum class BookFileState { permissionDenied, openRead, noDownload };
inline constexpr int kBookFileStateCount = enums::countOf<BookFileState>();

[[nodiscard]] QString enumName(BookFileState v);

} // namespace tindral::library
