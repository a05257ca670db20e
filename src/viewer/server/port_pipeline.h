#pragma once

// How each port of the local content server takes a request: the Host check, the header
// middleware's preflight answer, then the port's GET handler; the middleware's headers go on
// every reply the Host check let through, error replies of the HTTP library included.

#include "viewer/server/response_headers.h"
#include "viewer/server/worker_state.h"

#include <functional>
#include <memory>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tindral::viewer {

struct PortPipeline
{
    PortKey key = PortKey::local;
    HeaderMiddleware middleware = HeaderMiddleware::cors;
    std::function<void(const httplib::Request &, httplib::Response &)> onGet; // GET and HEAD
    std::string notFoundBody; // other methods
};

void installPipeline(httplib::Server &server, std::shared_ptr<const WorkerState> state, PortPipeline pipeline);

} // namespace tindral::viewer
