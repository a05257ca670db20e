#pragma once

// The main window's stored size and position: what is read back, what counts as usable, and the
// layout breakpoints of the window width.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tindral::shell {

inline constexpr QSizeF kDefaultWindowSize{900.0, 700.0};
inline constexpr QSizeF kMinimumWindowSize{500.0, 600.0};
// A stored extent beyond this is not a window anyone made: the stored value is treated as bad.
inline constexpr double kMaxWindowExtent = 32767.0;
// How much of the window's top strip must lie on a display for the member to grab it again.
inline constexpr double kTitleGripHeight = 32.0;
inline constexpr double kMinVisibleWidth = 100.0;

// main_window_size as stored ({"width": w, "height": h}). Absent or bad text (not JSON, missing or
// non-numeric members, not positive, not finite, absurdly large) gives the default size.
[[nodiscard]] QSizeF parseWindowSize(const std::optional<QString> &stored);
// The size the window opens at: never below the minimum.
[[nodiscard]] QSizeF openingWindowSize(const QSizeF &stored);

// main_window_position as stored ({"x": x, "y": y}); none when absent or bad.
[[nodiscard]] std::optional<QPointF> parseWindowPosition(const std::optional<QString> &stored);

// Whether a window frame at `topLeft` with `size` can still be grabbed: its top strip lies on one
// of the displays, at least kMinVisibleWidth wide.
[[nodiscard]] bool isReachableOnDisplays(const QPointF &topLeft, const QSizeF &size, const QList<QRect> &displays);

// "MOBILE" below 768, "TABLET" below 1024, "DESKTOP" from 1024 on.
[[nodiscard]] QString breakpointName(double width);

} // namespace tindral::shell
