#pragma once

// One plain TCP connection to a loopback port, to send exactly the bytes a test needs and see
// exactly what comes back, and whether the server closed.

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tindral::test {

// Longer than any answer takes, shorter than the servers' own read time-out (5 s), so that a
// server waiting on the client shows as a failure here rather than as a late answer.
inline constexpr std::chrono::milliseconds kAnswerLimit{2000};

class RawConnection
{
public:
    explicit RawConnection(int port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] bool send(std::string_view bytes) const
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    void shutdownWrite() const { ::shutdown(m_fd, SHUT_WR); }

    // Everything received until done holds, the peer closes or the limit passes.
    std::string readUntil(const std::function<bool(const std::string &)> &done,
                          std::chrono::milliseconds limit = kAnswerLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(m_received)) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{.fd = m_fd, .events = POLLIN, .revents = 0};
            if (left.count() <= 0 || ::poll(&entry, 1, int(left.count())) <= 0)
                break;
            char buffer[16 * 1024];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                // A reset counts too: a server that leaves a body unread resets as it closes.
                m_peerClosed = true;
                break;
            }
            m_received.append(buffer, size_t(got));
        }
        return m_received;
    }
    // Everything received until the peer closes, or the limit passes.
    std::string readToClose(std::chrono::milliseconds limit = kAnswerLimit)
    {
        return readUntil([](const std::string &) { return false; }, limit);
    }
    // True once a read saw the server close the connection.
    [[nodiscard]] bool peerClosed() const { return m_peerClosed; }

private:
    int m_fd;
    bool m_connected = false;
    bool m_peerClosed = false;
    std::string m_received;
};

} // namespace tindral::test
