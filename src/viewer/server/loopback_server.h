#pragma once

// One HTTP server on 127.0.0.1, serving on a thread of its own.

#include <httplib.h>

#include <atomic>
#include <thread>

namespace tindral::viewer {

class LoopbackServer final
{
public:
    explicit LoopbackServer(int threadCount);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    [[nodiscard]] httplib::Server &http() { return m_server; }

    // Binds 127.0.0.1 at the port (0: a free one). A port in use is refused, never shared.
    [[nodiscard]] bool bind(int port);
    [[nodiscard]] int port() const { return m_port; }

    // Serves on its own thread; returns once the server accepts connections.
    [[nodiscard]] bool start();

    // Stops accepting; idle keep-alive connections end within a second. Safe to call twice.
    void requestStop();
    // Waits for the serving thread and its connection threads.
    void join();

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    int m_port = 0;
};

} // namespace tindral::viewer
