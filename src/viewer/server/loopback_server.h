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
    // What one request may bring: a browser's head is a few hundred bytes in some twenty lines.
    // A request past them gets 400 and its connection ends.
    static constexpr size_t kMaxHeaderLines = 100;
    static constexpr size_t kMaxHeadBytes = size_t{64} * 1024;
    // Nothing the pages send here has a body; a route that reads one reads at most this (413 past it).
    static constexpr size_t kMaxPayloadBytes = size_t{4} * 1024;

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

// Ends the connection once the reply to this request is sent, and says so in the reply: for a
// request whose body is left unread, since what follows its head is then no next request. Called
// while a LoopbackServer answers the request, on the thread answering it.
void closeAfterReply(const httplib::Request &request);

} // namespace tindral::viewer
