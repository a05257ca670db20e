#pragma once

// What the main web view decides from an address alone: which rail tab it highlights, whether it
// is the member's library page, whether the script channel may listen, where a navigation goes.

#include "service/enums/gnb_tab.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tindral::ui::webview {

// Same host and path, queries and fragments aside; plain text equality when either fails to parse.
[[nodiscard]] bool isSameHostAndPath(const QString &a, const QString &b);

// The tab a page highlights: home by host and path, the others only by the exact address; none
// keeps the selection.
[[nodiscard]] std::optional<GnbTab> tabForUrl(const QString &url, const QString &webHost);

// The library number of an address ending in /v4/library/<digits>.
[[nodiscard]] std::optional<QString> libraryNumber(const QString &url);

// Only http and https addresses with a host are loaded.
[[nodiscard]] std::optional<QUrl> loadableUrl(const QString &text);

// "scheme://host[:port]" of an address, empty when it has none (about:blank, data:).
[[nodiscard]] QString originOf(const QUrl &url);
// Whether `url` is on the web host's origin: scheme, host and port all equal.
[[nodiscard]] bool isOnWebHost(const QUrl &url, const QString &webHost);

// A main-frame navigation to one of the two terms pages of the production web host goes to the
// machine's browser instead.
[[nodiscard]] bool opensInBrowser(const QUrl &url, bool isMainFrame, const QString &productionWebHost);

// The base64 payload of a "data:image/png;base64,…" address (its second comma-separated part).
[[nodiscard]] std::optional<QString> dataImagePayload(const QString &url);
// The payload of any "data:image/…;base64,…" address, as a download hands it over.
[[nodiscard]] std::optional<QString> anyDataImagePayload(const QString &url);
// The file extension a payload's first character stands for ("unknown" when none does).
[[nodiscard]] QString dataImageExtension(const QString &payload);

} // namespace tindral::ui::webview
