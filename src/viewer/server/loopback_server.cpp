#include "viewer/server/loopback_server.h"

#include <chrono>

#include <sys/socket.h>

namespace tindral::viewer {
namespace {

constexpr auto kLoopbackHost = "127.0.0.1";
// Short keep-alive, so that a stop is not held up for long by idle browser connections.
constexpr time_t kKeepAliveSeconds = 1;
// A connection serves many requests before it is closed: a new one costs more than a request.
constexpr size_t kKeepAliveRequests = 1000;
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kStartPoll = std::chrono::milliseconds(1);

} // namespace

LoopbackServer::LoopbackServer(int threadCount)
{
    m_server.new_task_queue = [threadCount] { return new httplib::ThreadPool(size_t(threadCount)); };
    // The library's default also sets SO_REUSEPORT, which lets a second server bind a busy port.
    m_server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Without it every keep-alive response waits for the delayed ACK.
    m_server.set_tcp_nodelay(true);
    m_server.set_keep_alive_timeout(kKeepAliveSeconds);
    m_server.set_keep_alive_max_count(kKeepAliveRequests);
}

LoopbackServer::~LoopbackServer()
{
    requestStop();
    join();
}

bool LoopbackServer::bind(int port)
{
    if (port == 0) {
        const int bound = m_server.bind_to_any_port(kLoopbackHost);
        if (bound <= 0)
            return false;
        m_port = bound;
        return true;
    }
    if (!m_server.bind_to_port(kLoopbackHost, port))
        return false;
    m_port = port;
    return true;
}

bool LoopbackServer::start()
{
    m_thread = std::thread([this] {
        m_server.listen_after_bind();
        m_finished = true;
    });
    // A stop before the server runs would be lost and the thread would never end.
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!m_server.is_running()) {
        if (m_finished || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kStartPoll);
    }
    return true;
}

void LoopbackServer::requestStop()
{
    if (m_server.is_running())
        m_server.stop();
}

void LoopbackServer::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tindral::viewer
