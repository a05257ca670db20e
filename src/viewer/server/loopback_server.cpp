#include "viewer/server/loopback_server.h"

#include "viewer/server/connection_stream.h"

#include <chrono>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLocalServer, "tindral.viewer.server")

namespace tindral::viewer {
namespace {

constexpr auto kLoopbackHost = "127.0.0.1";
// Short keep-alive: an idle browser connection does not hold one of the few serving threads for long.
constexpr time_t kKeepAliveSeconds = 1;
// A connection serves many requests before it is closed: a new one costs more than a request.
constexpr size_t kKeepAliveRequests = 1000;
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kStartPoll = std::chrono::milliseconds(1);

// Set while a connection thread has a request in hand: where closeAfterReply leaves its word.
thread_local bool *t_closeAfterReply = nullptr;

class CloseAfterReplyScope final
{
public:
    explicit CloseAfterReplyScope(bool &flag) { t_closeAfterReply = &flag; }
    ~CloseAfterReplyScope() { t_closeAfterReply = nullptr; }
    CloseAfterReplyScope(const CloseAfterReplyScope &) = delete;
    CloseAfterReplyScope &operator=(const CloseAfterReplyScope &) = delete;
};

// The library's server with its connections served through ConnectionStream: each reply leaves
// in one send. Requests are still read, routed and answered by the library.
class ConnectionServer final : public httplib::Server
{
private:
    // The library hands each accepted connection to this, on a thread of its pool.
    bool process_and_close_socket(socket_t sock) override
    {
        bool ok = false;
        {
            using std::chrono::seconds, std::chrono::microseconds;
            ConnectionStream stream(
                sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                seconds(write_timeout_sec_) + microseconds(write_timeout_usec_),
                {.bytes = LoopbackServer::kMaxHeadBytes, .headerLines = LoopbackServer::kMaxHeaderLines});
            // An idle connection ends with the keep-alive time, or as soon as the server stops.
            const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
            for (size_t left = keep_alive_max_count_; left > 0 && !stopping(); --left) {
                if (!stream.awaitInput(std::chrono::steady_clock::now() + seconds(keep_alive_timeout_sec_), stopping))
                    break;
                bool closed = false;
                bool closeAfter = false;
                stream.beginRequest();
                {
                    const CloseAfterReplyScope scope(closeAfter);
                    ok = process_request(stream, left == 1, closed, nullptr);
                }
                ok = stream.flush() && ok;
                if (!ok || closed || closeAfter || stream.headOverrun())
                    break;
            }
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
};

} // namespace

LoopbackServer::LoopbackServer(int threadCount)
    : m_server(std::make_shared<ConnectionServer>())
{
    m_server->new_task_queue = [threadCount] { return new httplib::ThreadPool(size_t(threadCount)); };
    // The library's default also sets SO_REUSEPORT, which lets a second server bind a busy port.
    m_server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Without it every keep-alive response waits for the delayed ACK.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    m_server->set_keep_alive_max_count(kKeepAliveRequests);
    m_server->set_payload_max_length(kMaxPayloadBytes);
}

void closeAfterReply(const httplib::Request &request)
{
    // The request is the library's own, held for this answer; it writes "Connection: close" on the
    // reply to a request that asked for it.
    auto &headers = const_cast<httplib::Request &>(request).headers;
    headers.erase("Connection");
    headers.emplace("Connection", "close");
    if (t_closeAfterReply)
        *t_closeAfterReply = true;
}

LoopbackServer::~LoopbackServer()
{
    requestStop();
    (void)join();
}

bool LoopbackServer::bind(int port)
{
    if (port == 0) {
        const int bound = m_server->bind_to_any_port(kLoopbackHost);
        if (bound <= 0)
            return false;
        m_port = bound;
        return true;
    }
    if (!m_server->bind_to_port(kLoopbackHost, port))
        return false;
    m_port = port;
    return true;
}

bool LoopbackServer::start()
{
    std::promise<void> finished;
    m_finished = finished.get_future();
    m_thread = std::thread([server = m_server, finished = std::move(finished)]() mutable {
        server->listen_after_bind();
        finished.set_value();
    });
    // A stop before the server runs would be lost and the thread would never end.
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!m_server->is_running()) {
        if (m_finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready
            || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kStartPoll);
    }
    return true;
}

void LoopbackServer::requestStop()
{
    // Once only: a server still winding down (a thread left behind by join) counts as running.
    if (!m_stopRequested && m_server->is_running()) {
        m_stopRequested = true;
        m_server->stop();
    }
}

bool LoopbackServer::join(std::chrono::milliseconds limit)
{
    if (!m_thread.joinable())
        return true;
    if (m_finished.wait_for(limit) != std::future_status::ready) {
        // The library offers no way to cut a handler short. Waiting on would hang whoever stops
        // the server (in the end the UI thread), so the thread goes on alone: it holds its own
        // reference to the server, and ends and frees it once the handler returns.
        qCWarning(lcLocalServer).nospace() << "the server on port " << m_port << " did not stop within "
                                           << limit.count() << " ms; its thread is left to end by itself";
        m_thread.detach();
        return false;
    }
    m_thread.join();
    return true;
}

} // namespace tindral::viewer
