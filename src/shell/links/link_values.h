#pragma once

// Checks on the values a link brings from outside before any of them is used: ids that may
// name files, values that become header fields, pages the main web view may show.

#include <QString>
#include <QUrl>

namespace tindral::shell::links {

// Printable ASCII only (no CR/LF or other controls): safe to send as a header value.
[[nodiscard]] bool isHeaderValue(const QString &value);

// One path segment: not empty, not "." or "..", no "/", "\" or NUL.
[[nodiscard]] bool isPlainName(const QString &name);

// Whether `target` is a page of `webHost`: the same scheme, host and port (an address that does
// not parse, or has no host, is not).
[[nodiscard]] bool isOnWebHost(const QUrl &target, const QString &webHost);

} // namespace tindral::shell::links
