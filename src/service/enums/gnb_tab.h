#pragma once

// The tabs of the main rail, each with its label, web page and selected icon.

#include "service/enums/enum_names.h"

#include <QString>

namespace tindral {

enum class GnbTab { home, story, feed, search, shelf };
inline constexpr int kGnbTabCount = enums::countOf<GnbTab>();

// Empty for a value outside the enum.
[[nodiscard]] QString enumName(GnbTab v);
// An unknown tab reads as the one the client starts with (home).
[[nodiscard]] QString label(GnbTab v);
[[nodiscard]] QString pagePath(GnbTab v);
[[nodiscard]] QString url(GnbTab v, const QString &webHost);
[[nodiscard]] QString selectedIcon(GnbTab v);

} // namespace tindral
