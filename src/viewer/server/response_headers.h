#pragma once

// The headers the local content server adds to its replies.

#include "viewer/server/server_ports.h"

#include <QString>

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace tindral::viewer {

// Which header middleware a port puts in front of its handler.
enum class HeaderMiddleware {
    cors, // the standard CORS middleware: only for requests with an origin
    reader, // every reply, with the frame-ancestors policy of the docent port
};

// Replaces every header of that name.
void setHeader(httplib::Response &response, const std::string &name, const std::string &value);

// The headers of a served file, content type aside (it goes with the body).
void buildFileHeaders(httplib::Response &response);
// The MIME type of the file name's extension; "application/octet-stream" when none is known or
// no path is given (the reader scripts and fonts).
[[nodiscard]] std::string fileContentType(const std::optional<QString> &path);

// A text reply ("Bad Request", "서버 통신 에러").
void setTextReply(httplib::Response &response, int status, const std::string &text);

// "http://127.0.0.1:" followed by one of the current ports.
[[nodiscard]] bool isLocalOrigin(const std::string &origin, const ServerPorts &ports);

// Whether the middleware answers the request itself (an OPTIONS preflight) with 200.
[[nodiscard]] bool answersPreflight(HeaderMiddleware middleware, const httplib::Request &request);

// Adds the middleware's headers to a finished reply.
void applyMiddleware(HeaderMiddleware middleware, const httplib::Request &request, httplib::Response &response,
                     const ServerPorts &ports);

} // namespace tindral::viewer
