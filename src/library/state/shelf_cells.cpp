/*
 * Gives a shelf tab its name from a table that is checked against the tab count at compile time.
 */
#include "library/state/shelf_cells.h"

#include "service/enums/enum_names.h"

#include <array>

namespace tindral::library {
namespace {

constexpr std::array<const char *, 1> kMyShelfTabNames{"all"};
static_assert(enums::covers(kMyShelfTabNames, kMyShelfTabsCount));

} // namespace

QString enumName(MyShelfTabs value) { return enums::nameFrom(kMyShelfTabNames, value); }

} // namespace tindral::library
