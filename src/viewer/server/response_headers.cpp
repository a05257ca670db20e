/*
 * Builds the headers and short text bodies of replies, and picks content types by file extension.
 * A handler sets its own headers first; applyMiddleware then runs on the finished reply and either
 * overrides them (cors) or fills the gaps (reader). The current ports decide which origins are
 * allowed and which page may frame a reader's reply. The MIME table is the only shared state and
 * has its own lock.
 */
#include "viewer/server/response_headers.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <httplib.h>

#include <mutex>
#include <shared_mutex>

namespace tindral::viewer {
namespace {

constexpr auto kOriginHeader = "Origin";
constexpr auto kAllowOrigin = "Access-Control-Allow-Origin";
constexpr auto kContentSecurityPolicy = "Content-Security-Policy";
constexpr auto kLocalOriginPrefix = "http://127.0.0.1:";
constexpr auto kTextContentType = "text/plain; charset=utf-8";
// The HTTP library always writes the header; an empty value is malformed, and this is what a
// recipient assumes of a body without a type anyway.
constexpr auto kUnknownContentType = "application/octet-stream";

struct HeaderValue
{
    const char *name;
    const char *value;
};

// Header names compare without case in the HTTP library, so the last entry and the CORS table's
// "Access-Control-Allow-Headers" are one header. On a reader port this value stays; on a cors port
// a request with an origin gets the CORS one.
constexpr HeaderValue kFileHeaders[] = {
    {"X-Frame-Options", "ALLOW-FROM http://127.0.0.1"},
    {"Accept-Ranges", "bytes"},
    {"access-control-allow-headers", "Origin, X-Requested-With, Content-Type, Accept, Range"},
};

constexpr HeaderValue kCorsHeaders[] = {
    {"Access-Control-Expose-Headers", ""},
    {"Access-Control-Allow-Credentials", "true"},
    {"Access-Control-Allow-Headers", "accept,accept-encoding,authorization,content-type,dnt,origin,user-agent"},
    {"Access-Control-Allow-Methods", "DELETE,GET,OPTIONS,PATCH,POST,PUT"},
    {"Access-Control-Max-Age", "86400"},
};

// Looked up once per extension: the MIME database is slow next to a small file's reply.
class MimeTable
{
public:
    std::string lookup(const QString &suffix)
    {
        {
            // The inner block releases the shared lock before the exclusive one is taken below;
            // holding both on one thread would deadlock.
            const std::shared_lock lock(m_lock);
            const auto it = m_types.constFind(suffix);
            if (it != m_types.constEnd())
                return *it;
        }
        // No lock is held during the slow lookup. Two threads may both miss the same suffix, but
        // they find the same type, and the second insert just replaces the first. Only the
        // extension is matched, so the invented name "x.css" needs no file.
        const QMimeType type
            = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
        const std::string name = type.isDefault() ? std::string(kUnknownContentType) : type.name().toStdString();
        const std::unique_lock lock(m_lock);
        m_types.insert(suffix, name);
        return name;
    }

private:
    std::shared_mutex m_lock;
    QHash<QString, std::string> m_types;
};

MimeTable &mimeTable()
{
    // One table for all request threads; the language makes its first construction thread-safe.
    static MimeTable table;
    return table;
}

void setIfAbsent(httplib::Response &response, const std::string &name, const std::string &value)
{
    if (!response.has_header(name.c_str()))
        response.set_header(name.c_str(), value);
}

} // namespace

void setHeader(httplib::Response &response, const std::string &name, const std::string &value)
{
    // set_header adds a further entry when the name is already there, so the old ones have to go
    // first.
    response.headers.erase(name);
    response.set_header(name.c_str(), value);
}

void buildFileHeaders(httplib::Response &response)
{
    for (const HeaderValue &header : kFileHeaders)
        setHeader(response, header.name, header.value);
}

std::string fileContentType(const std::optional<QString> &path)
{
    if (!path)
        return kUnknownContentType;
    const QString suffix = QFileInfo(*path).suffix();
    return suffix.isEmpty() ? std::string(kUnknownContentType) : mimeTable().lookup(suffix);
}

void setTextReply(httplib::Response &response, int status, const std::string &text)
{
    response.status = status;
    response.set_content(text, kTextContentType);
}

bool isLocalOrigin(const std::string &origin, const ServerPorts &ports)
{
    const std::string prefix = kLocalOriginPrefix;
    // The length check also guarantees at least one character after the prefix, which digits[0]
    // below relies on.
    if (origin.size() <= prefix.size() || origin.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = origin.substr(prefix.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0')
        return false;
    return ports.contains(std::stoi(digits));
}

bool answersPreflight(HeaderMiddleware middleware, const httplib::Request &request)
{
    if (request.method != "OPTIONS")
        return false;
    // On a cors port an OPTIONS request without Origin is no preflight and falls through to the
    // pipeline's 404; a reader port answers every OPTIONS.
    return middleware == HeaderMiddleware::reader || request.has_header(kOriginHeader);
}

void applyMiddleware(HeaderMiddleware middleware, const httplib::Request &request, httplib::Response &response,
                     const ServerPorts &ports)
{
    const bool hasOrigin = request.has_header(kOriginHeader);
    const std::string origin = hasOrigin ? request.get_header_value(kOriginHeader) : std::string();
    const bool allowOrigin = hasOrigin && isLocalOrigin(origin, ports);

    if (middleware == HeaderMiddleware::cors) {
        // Without an origin the handler's headers stay as they are.
        if (!hasOrigin)
            return;
        // The middleware's headers win over the handler's.
        for (const HeaderValue &header : kCorsHeaders)
            setHeader(response, header.name, header.value);
        // Erased even when the origin is refused, so that no value set by a handler lets it in.
        response.headers.erase(kAllowOrigin);
        // The origin is echoed rather than "*", which browsers reject together with
        // Allow-Credentials.
        if (allowOrigin)
            response.set_header(kAllowOrigin, origin);
        return;
    }

    // The handler's headers win over the reader headers; a preflight has none of its own.
    const std::string policy
        = "frame-ancestors " + std::string(kLocalOriginPrefix) + std::to_string(ports.value(PortKey::docent)) + ";";
    for (const HeaderValue &header : kCorsHeaders)
        setIfAbsent(response, header.name, header.value);
    setIfAbsent(response, kContentSecurityPolicy, policy);
    if (allowOrigin)
        setIfAbsent(response, kAllowOrigin, origin);
}

} // namespace tindral::viewer
