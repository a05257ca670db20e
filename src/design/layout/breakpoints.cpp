/*
 * Turns a window width into a breakpoint, a column count or a side margin, and an item count into
 * rows. The functions keep no state; gridColumnCount tests its own two ranges first and leaves the
 * other widths to activeBreakpoint.
 */
#include "design/layout/breakpoints.h"

namespace tindral::design {

namespace {
constexpr double kMobileEnd = 767;
constexpr double kTabletStart = 768;
constexpr double kTabletEnd = 1023;
constexpr double kDesktopStart = 1024;
constexpr double kWideStart = 1440; // wider than this: 8 columns
constexpr double kNarrowDesktopEnd = 1100; // 1024–1100: 5 columns
constexpr double kWideMargin = 32;
constexpr double kNarrowMargin = 16;
} // namespace

Breakpoint activeBreakpoint(double width)
{
    if (width >= 0 && width <= kMobileEnd)
        return Breakpoint::mobile;
    if (width >= kTabletStart && width <= kTabletEnd)
        return Breakpoint::tablet;
    if (width >= kDesktopStart)
        return Breakpoint::desktop;
    // Reached by a negative width, NaN, or a gap such as 767.5.
    return Breakpoint::none;
}

const char *breakpointName(Breakpoint breakpoint)
{
    switch (breakpoint) {
    case Breakpoint::mobile: return "MOBILE";
    case Breakpoint::tablet: return "TABLET";
    case Breakpoint::desktop: return "DESKTOP";
    case Breakpoint::none: break;
    }
    return "";
}

int gridColumnCount(double width)
{
    if (width > kWideStart)
        return 8;
    if (width >= kDesktopStart && width <= kNarrowDesktopEnd)
        return 5;
    switch (activeBreakpoint(width)) {
    case Breakpoint::tablet: return 4;
    case Breakpoint::mobile: return 3;
    // Desktop widths above 1100 and up to 1440 inclusive end here, such as 1280, as does a width
    // without a breakpoint.
    default: return 7;
    }
}

int gridRowCount(int itemCount, int columns)
{
    if (itemCount <= 0 || columns <= 0)
        return 0;
    // Rounds up in integers: 10 items in 3 columns give 12 / 3 = 4 rows.
    return (itemCount + columns - 1) / columns;
}

double maxWidthSideMargin(double width, std::optional<double> horizontalPadding)
{
    // A given padding wins even when it is 0.
    if (horizontalPadding)
        return *horizontalPadding;
    return width > kTabletEnd ? kWideMargin : kNarrowMargin;
}

} // namespace tindral::design
