#pragma once

#include <QString>

namespace tindral::shell {

// Orders two "major.minor.patch" texts: -1 when `first` is the newer one, 1 when `second` is, 0
// when their first three parts are equal. Equal texts, and a text with fewer than three parts,
// answer 0; a part that is not a whole number counts as 0 and parts after the third are ignored.
[[nodiscard]] int compareVersion(const QString &first, const QString &second);

} // namespace tindral::shell
