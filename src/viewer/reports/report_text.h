#pragma once

// Texts that leave the process in reports and log lines, with their secrets masked.

#include <QString>

#include <exception>
#include <optional>

namespace tindral::viewer {

// E-mail addresses, "session id" values and the stored session itself replaced by the mask.
[[nodiscard]] QString maskedText(const QString &text, const std::optional<QString> &storedSession = std::nullopt);

// A failure as a line: for an HTTP failure its kind, status and masked address (the transport's
// own message repeats the whole address, query included); otherwise its message, masked.
[[nodiscard]] QString describeFailure(const std::exception &failure,
                                      const std::optional<QString> &storedSession = std::nullopt);

} // namespace tindral::viewer
