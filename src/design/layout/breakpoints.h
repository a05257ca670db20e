#pragma once

// Window-width breakpoints and the width rules of the grid and the max-width container.

#include <optional>

namespace tindral::design {

// "MOBILE" 0–767, "TABLET" 768–1023, "DESKTOP" 1024 up, both ends included; a fractional
// width between two ranges has none.
enum class Breakpoint { none, mobile, tablet, desktop };

inline constexpr double kGridMaxWidth = 1550;
inline constexpr double kGridCellGap = 8;
inline constexpr double kGridSidePadding = 24;
inline constexpr double kGridRowGap = 16;

[[nodiscard]] Breakpoint activeBreakpoint(double windowWidth);
[[nodiscard]] const char *breakpointName(Breakpoint breakpoint);

[[nodiscard]] int gridColumnCount(double windowWidth);
[[nodiscard]] int gridRowCount(int itemCount, int columns);

// The side margin of a max-width container: the given padding, else by window width.
[[nodiscard]] double maxWidthSideMargin(double windowWidth, std::optional<double> horizontalPadding);

} // namespace tindral::design
