#pragma once

// How each port of the local content server takes a request: the Host check, the header
// middleware's preflight answer, then the port's GET handler; the middleware's headers go on
// every reply the Host check let through, error replies of the HTTP library included. Every
// request is answered here, before its body is read: no body is ever read, and a connection whose
// request brought one ends with the reply.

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
    std::function<void(const httplib::Request &, httplib::Response &)> onGet; // GET, and HEAD when served
    bool servesHead = true;
    std::string notFoundBody; // 404 for every other method
};

void installPipeline(httplib::Server &server, std::shared_ptr<const WorkerState> state, PortPipeline pipeline);

} // namespace tindral::viewer
