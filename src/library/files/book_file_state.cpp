/*
 * Turns a BookFileState into its name, using a table that the build checks against the number of
 * states.
 */
#include "library/files/book_file_state.h"

namespace tindral::library {
namespace {

constexpr std::array kBookFileStateNames{"permissionDenied", "openRead", "noDownload"};
static_assert(enums::covers(kBookFileStateNames, kBookFileStateCount));

} // namespace

QString enumName(BookFileState v) { return enums::nameFrom(kBookFileStateNames, v); }

} // namespace tindral::library
