#pragma once

// One keep-alive connection of the local content server, as the HTTP library reads and writes it.
//
// The library's own stream sends a reply's head and body apart and polls the socket before every
// call. On loopback the first send already wakes the client, which then waits again for the body:
// for a small file that second round trip, and the polls, cost more than the file itself. Here the
// head waits in a buffer and leaves with the body in one call, and the socket is used blocking,
// with time-outs set on it, so no poll is needed in front of a read or a write. Nothing the servers
// send trickles out slowly, so holding small writes back delays nothing.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

namespace tindral::viewer {

// What one request may bring in before its body: its request line and header lines. The library
// caps each line but not their number, and keeps every header it reads.
struct HeadLimits
{
    size_t bytes = 0;
    size_t headerLines = 0;
};

class ConnectionStream final : public httplib::Stream
{
public:
    // How often a blocked read wakes: to see whether the server stops, or the read time-out has passed.
    static constexpr std::chrono::milliseconds kWakeInterval{50};

    // Sets the time-outs on the socket, which stays the caller's to close.
    ConnectionStream(socket_t sock, std::chrono::microseconds readTimeout, std::chrono::microseconds writeTimeout,
                     HeadLimits headLimits);
    ConnectionStream(const ConnectionStream &) = delete;
    ConnectionStream &operator=(const ConnectionStream &) = delete;

    [[nodiscard]] bool is_readable() const override;
    [[nodiscard]] bool is_writable() const override { return !m_failed; }
    ssize_t read(char *ptr, size_t size) override;
    // Small writes are held until flush, or until a larger write takes them along.
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    [[nodiscard]] socket_t socket() const override { return m_sock; }

    // Sends what write held back. False once a send has failed.
    bool flush();
    // Waits for the first bytes of a next request, and takes them in. False when the deadline
    // passes, stopping holds (looked at every kWakeInterval), or the connection closes or fails.
    [[nodiscard]] bool awaitInput(std::chrono::steady_clock::time_point deadline,
                                  const std::function<bool()> &stopping);

    // The next read starts a request's head. A head past the limits fails the read that passes
    // them, and the request is refused.
    void beginRequest();
    // True once a head passed the limits: the rest of it is still on the connection.
    [[nodiscard]] bool headOverrun() const { return m_headOverrun; }

private:
    [[nodiscard]] bool hasBufferedInput() const { return m_readBegin < m_readEnd; }
    // One receive of at most the wake interval. EAGAIN when nothing came in that time.
    ssize_t receive(char *target, size_t size);
    ssize_t readSome(char *ptr, size_t size);
    // Counts what the head has brought in so far; false when that passes the limits.
    bool scanHead(const char *data, size_t size);

    bool sendAll(const char *first, size_t firstSize, const char *second, size_t secondSize);

    socket_t m_sock;
    std::chrono::microseconds m_readTimeout;
    std::string m_pending;
    bool m_failed = false;
    std::string m_readBuffer;
    size_t m_readBegin = 0;
    size_t m_readEnd = 0;
    // Both ends are fixed for the connection's life: looked up once, not for every request.
    std::string m_remoteIp;
    int m_remotePort = -1;
    std::string m_localIp;
    int m_localPort = -1;

    HeadLimits m_headLimits;
    bool m_inHead = false;
    bool m_headOverrun = false;
    size_t m_headBytes = 0;
    size_t m_headLinesEnded = 0;
    size_t m_headLineLength = 0;
};

} // namespace tindral::viewer
