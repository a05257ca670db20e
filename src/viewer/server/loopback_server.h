#pragma once

// One HTTP server on 127.0.0.1, serving on a thread of its own.

#include <QLoggingCategory>

#include <httplib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcLocalServer)

namespace tindral::viewer {

class LoopbackServer final
{
public:
    // How long a stop waits for the serving thread; idle keep-alive connections end well within it.
    static constexpr std::chrono::milliseconds kJoinTimeout{3000};

    explicit LoopbackServer(int threadCount);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    [[nodiscard]] httplib::Server &http() { return *m_server; }

    // Binds 127.0.0.1 at the port (0: a free one). A port in use is refused, never shared.
    [[nodiscard]] bool bind(int port);
    [[nodiscard]] int port() const { return m_port; }

    // Serves on its own thread; returns once the server accepts connections.
    [[nodiscard]] bool start();

    // Stops accepting; idle keep-alive connections end within ConnectionStream::kWakeInterval.
    // Safe to call twice.
    void requestStop();
    // Waits for the serving thread and its connection threads, at most limit. False when they
    // have not ended (a handler that does not return): the thread is then left to end by itself.
    [[nodiscard]] bool join(std::chrono::milliseconds limit = kJoinTimeout);

private:
    // Shared with the serving thread, so that a thread left behind by join still has its server.
    std::shared_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::future<void> m_finished;
    int m_port = 0;
    bool m_stopRequested = false;
};

} // namespace tindral::viewer
