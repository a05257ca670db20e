#include "viewer/server/port_pipeline.h"
#include "service/http/http_status.h"

#include "viewer/server/loopback_server.h"
#include "viewer/server/request_guard.h"
#include "viewer/server/response_headers.h"

#include <httplib.h>

namespace tindral::viewer {
namespace {

constexpr auto kBadRequest = "Bad Request";
constexpr int kBadRequestStatus = 400;
constexpr int kNotFoundStatus = 404;
constexpr int kServerErrorStatus = 500;
constexpr auto kServerError = "Internal Server Error";
constexpr auto kCacheControl = "Cache-Control";
constexpr auto kNoStore = "no-store";
// The HTTP library's answer to a Range header it cannot parse, given before any handler runs.
constexpr int kRangeNotSatisfiableStatus = 416;

// A body that would follow the head: it stays unread, so the connection cannot carry a next request.
bool declaresBody(const httplib::Request &request)
{
    return request.has_header("Transfer-Encoding")
        || (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0");
}

// Ranges are answered by the handlers themselves (or ignored); the library must not re-slice.
void clearRanges(const httplib::Request &request) { const_cast<httplib::Request &>(request).ranges.clear(); }

class Pipeline final
{
public:
    Pipeline(std::shared_ptr<const WorkerState> state, PortPipeline pipeline)
        : m_state(std::move(state))
        , m_pipeline(std::move(pipeline))
    {
    }

    void dispatch(const httplib::Request &request, httplib::Response &response) const
    {
        clearRanges(request);
        if (declaresBody(request))
            closeAfterReply(request);
        if (!isAllowedHost(request, m_state->port(m_pipeline.key))) {
            setTextReply(response, kBadRequestStatus, kBadRequest);
            return;
        }
        if (answersPreflight(m_pipeline.middleware, request)) {
            response.status = httpstatus::kOk;
            return;
        }
        if (request.method != "GET" && !(request.method == "HEAD" && m_pipeline.servesHead)) {
            setTextReply(response, kNotFoundStatus, m_pipeline.notFoundBody);
            closeAfterReply(request);
            return;
        }
        if (request.target.empty() || request.target.front() != '/') {
            setTextReply(response, kBadRequestStatus, kBadRequest);
            return;
        }
        m_pipeline.onGet(request, response);
    }

    void onError(const httplib::Request &request, httplib::Response &response) const
    {
        clearRanges(request);
        if (response.status == kRangeNotSatisfiableStatus) {
            // The range rules are the handler's: a malformed header still reaches it.
            response = httplib::Response();
            dispatch(request, response);
            return;
        }
        if (!response.body.empty() || response.content_provider_)
            return;
        // The library refused the request before routing (a malformed head, a target too long):
        // what it left on the connection is no next request either.
        closeAfterReply(request);
        if (response.status == kNotFoundStatus)
            setTextReply(response, kNotFoundStatus, m_pipeline.notFoundBody);
        else if (response.status < kServerErrorStatus)
            setTextReply(response, response.status, kBadRequest);
        else
            setTextReply(response, response.status, kServerError);
    }

    void addHeaders(const httplib::Request &request, httplib::Response &response) const
    {
        // Nothing here is worth a copy in the web engine's cache: the files are local already,
        // and a reply taken from that cache fails the engine's private-network check on some
        // reloads (the cached entry and the live connection disagree on the address space).
        setHeader(response, kCacheControl, kNoStore);
        if (isAllowedHost(request, m_state->port(m_pipeline.key)))
            applyMiddleware(m_pipeline.middleware, request, response, m_state->ports());
    }

private:
    std::shared_ptr<const WorkerState> m_state;
    PortPipeline m_pipeline;
};

} // namespace

void installPipeline(httplib::Server &server, std::shared_ptr<const WorkerState> state, PortPipeline pipeline)
{
    auto shared = std::make_shared<const Pipeline>(std::move(state), std::move(pipeline));
    // Answered before routing: the library's router reads a body before it looks for a route.
    server.set_pre_routing_handler([shared](const httplib::Request &request, httplib::Response &response) {
        shared->dispatch(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([shared](const httplib::Request &request, httplib::Response &response) {
            shared->onError(request, response);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_post_routing_handler([shared](const httplib::Request &request, httplib::Response &response) {
        shared->addHeaders(request, response);
    });
}

} // namespace tindral::viewer
