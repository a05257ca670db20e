/*
 * Decides whether a request was sent to this server and whether a path stays in its folder. A
 * target goes through targetPath, then percentDecode, and is then joined to a root and given to
 * containedPath. That one first compares the paths as text, then again with symbolic links
 * resolved. The functions keep no state, so threads may call them at the same time.
 */
#include "viewer/server/request_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace tindral::viewer {
namespace {

constexpr auto kHostHeader = "Host";

// Gives -1 for a character that is no hex digit, so callers test the sign.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Compares text only, so both paths must already be cleaned or canonical.
bool isInside(const QString &path, const QString &root, bool allowRoot)
{
    if (path == root)
        return allowRoot;
    // The slash keeps a sibling out: with root "/srv/web", "/srv/web2/a" starts with the root's
    // text but not with "/srv/web/".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

bool isAllowedHost(const httplib::Request &request, int port)
{
    if (request.get_header_value_count(kHostHeader) != 1)
        return false;
    // "<name>:<port>", the name in any case; bytes compared as they came (a request passes here twice).
    const std::string host = request.get_header_value(kHostHeader);
    // For "localhost:24301" the suffix is ":24301" and the name is the 9 characters before it. A
    // host without a port is refused, and so is one with nothing before the colon.
    const std::string suffix = ':' + std::to_string(port);
    if (host.size() <= suffix.size() || !host.ends_with(suffix))
        return false;
    const std::string_view name = std::string_view(host).substr(0, host.size() - suffix.size());
    const auto sameName = [name](std::string_view allowed) {
        // Only the request's side is lowered, so the allowed names must be written in lower case.
        return std::equal(name.begin(), name.end(), allowed.begin(), allowed.end(),
                          [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
    };
    return sameName("127.0.0.1") || sameName("localhost");
}

QString percentDecode(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // An escape cut short by the end of the text, such as "%4", counts as malformed. "%41"
        // gives 4 * 16 + 1 = 65, the letter A.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw std::invalid_argument("Illegal percent encoding in URI");
        // Decoded once only: "%252e" becomes "%2e", not a dot.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Decoding waits until all bytes are collected, since one character may span several escapes.
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    // Conversion happens in the assignment above, so the error can be asked for only now.
    if (decoder.hasError())
        throw std::invalid_argument("Invalid UTF-8 in URI");
    return decoded;
}

QByteArray targetPath(const std::string &target)
{
    // Cut before decoding, so an escaped "%3F" stays part of the path.
    const auto end = target.find('?');
    return QByteArray::fromStdString(end == std::string::npos ? target : target.substr(0, end));
}

std::optional<QString> lexicallyContained(const QString &root, const QString &candidate, bool allowRoot)
{
    if (candidate.contains(QChar(0)) || !QDir::isAbsolutePath(candidate) || !QDir::isAbsolutePath(root))
        return std::nullopt;
    // Resolves ".." in the text without touching the disk; links are left to containedPath.
    const QString lexical = QDir::cleanPath(candidate);
    if (!isInside(lexical, QDir::cleanPath(root), allowRoot))
        return std::nullopt;
    return lexical;
}

std::optional<QString> containedPath(const QString &root, const QString &candidate, bool allowRoot)
{
    const std::optional<QString> contained = lexicallyContained(root, candidate, allowRoot);
    if (!contained)
        return std::nullopt;
    const QString lexicalRoot = QDir::cleanPath(root);
    const QString &lexical = *contained;

    const QFileInfo info(lexical);
    if (!info.exists())
        return lexical; // nothing to serve; the caller reports it missing
    // The root is resolved too: if it is itself reached through a link, a resolved file would
    // otherwise never start with it. A root that does not exist gives an empty path and is
    // refused.
    const QString canonicalRoot = QFileInfo(lexicalRoot).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (canonicalRoot.isEmpty() || !isInside(canonical, canonicalRoot, allowRoot))
        return std::nullopt;
    return canonical;
}

} // namespace tindral::viewer
