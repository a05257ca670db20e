#pragma once

// The meaning of a book's read-permission code (its download result).

#include <QString>

#include <optional>

namespace tindral {

// The message shown for one of the service's refusal codes; none for other codes.
[[nodiscard]] std::optional<QString> bookReadMessage(const QString &code);

} // namespace tindral
