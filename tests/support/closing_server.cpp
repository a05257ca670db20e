#include "support/closing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tindral::test {
namespace {

// Waits until the socket can be read (a request, the peer's close, or our own shutdown) or written.
bool waitFor(socket_t sock, short events, time_t seconds, time_t microseconds)
{
    pollfd entry{sock, events, 0};
    const int timeoutMs = int(seconds * 1000 + microseconds / 1000);
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void addressOf(const sockaddr_storage &address, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// The connection as the library reads and writes it: plain blocking calls behind a wait with the
// server's time-outs, as the library's own stream does.
class PlainStream final : public httplib::Stream
{
public:
    PlainStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
        : m_sock(sock)
        , m_readSec(readSec)
        , m_readUsec(readUsec)
        , m_writeSec(writeSec)
        , m_writeUsec(writeUsec)
    {
    }

    bool is_readable() const override { return waitFor(m_sock, POLLIN, m_readSec, m_readUsec); }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeSec, m_writeUsec); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!is_readable())
            return -1;
        ssize_t n = 0;
        do {
            n = ::recv(m_sock, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n = 0;
        do {
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    socket_t m_sock;
    time_t m_readSec;
    time_t m_readUsec;
    time_t m_writeSec;
    time_t m_writeUsec;
};

} // namespace

void ClosingServer::stopAndClose()
{
    stop();
    const std::lock_guard lock(m_mutex);
    for (const socket_t sock : m_open)
        ::shutdown(sock, SHUT_RD);
}

bool ClosingServer::process_and_close_socket(socket_t sock)
{
    {
        const std::lock_guard lock(m_mutex);
        m_open.insert(sock);
    }
    bool ok = false;
    {
        PlainStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            // Readable also when the peer closed or stopAndClose shut the read side: the request
            // read then fails and the loop ends.
            if (!waitFor(sock, POLLIN, keep_alive_timeout_sec_, 0))
                break;
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            if (!ok || closed)
                break;
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        m_open.erase(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace tindral::test
