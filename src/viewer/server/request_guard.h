#pragma once

// Checks every request of the local content server passes before a file is touched: the Host
// it was sent to (a page on another name must not reach the server through DNS rebinding), and
// the containment of each file path in its root.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace httplib {
struct Request;
}

namespace tindral::viewer {

// The Host header names this server: "127.0.0.1:<port>" or "localhost:<port>", exactly once.
[[nodiscard]] bool isAllowedHost(const httplib::Request &request, int port);

// Undoes percent escapes ("+" stays). Throws std::invalid_argument on a malformed escape or
// when the result is not UTF-8.
[[nodiscard]] QString percentDecode(const QByteArray &text);

// The path of the request target, without its query, still escaped.
[[nodiscard]] QByteArray targetPath(const std::string &target);

// The candidate with "." and ".." resolved when it stays inside root; none for a NUL, a relative
// path or an escape. With allowRoot the root itself passes.
[[nodiscard]] std::optional<QString> lexicallyContained(const QString &root, const QString &candidate,
                                                        bool allowRoot = false);

// The candidate path when it lies inside root both as written ("." and ".." resolved) and after
// symbolic links are resolved; the canonical path when it exists. None for a NUL, a relative
// candidate or an escape. With allowRoot the root itself passes.
[[nodiscard]] std::optional<QString> containedPath(const QString &root, const QString &candidate,
                                                   bool allowRoot = false);

} // namespace tindral::viewer
