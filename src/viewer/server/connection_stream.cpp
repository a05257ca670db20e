#include "viewer/server/connection_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace tindral::viewer {
namespace {

using Clock = std::chrono::steady_clock;

// A request's head fits many times over; a body read goes past it straight into the caller's buffer.
constexpr size_t kReadBufferSize = size_t{16} * 1024;
// Writes up to this size wait to leave with the next one (a reply's head, a short text body);
// a larger one is sent at once, together with what waits, without being copied.
constexpr size_t kHoldLimit = size_t{8} * 1024;

timeval toTimeval(std::chrono::microseconds duration)
{
    return {.tv_sec = time_t(duration.count() / 1'000'000), .tv_usec = suseconds_t(duration.count() % 1'000'000)};
}

void ipAndPort(socket_t sock, bool remote, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto *raw = reinterpret_cast<sockaddr *>(&address);
    if ((remote ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

bool timedOut(ssize_t result) { return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

} // namespace

ConnectionStream::ConnectionStream(socket_t sock, std::chrono::microseconds readTimeout,
                                   std::chrono::microseconds writeTimeout, HeadLimits headLimits)
    : m_sock(sock)
    , m_readTimeout(readTimeout)
    , m_headLimits(headLimits)
{
    // A receive wakes every interval and the callers wait on from there: a wait for the next
    // request is then one receive, not a poll followed by a receive.
    const timeval receive = toTimeval(std::min<std::chrono::microseconds>(readTimeout, kWakeInterval));
    const timeval send = toTimeval(writeTimeout);
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
    ipAndPort(sock, true, m_remoteIp, m_remotePort);
    ipAndPort(sock, false, m_localIp, m_localPort);
}

bool ConnectionStream::is_readable() const
{
    // With output held back, the peer may wait for it before it sends: read flushes first.
    if (hasBufferedInput() || !m_pending.empty())
        return true;
    pollfd entry{.fd = m_sock, .events = POLLIN, .revents = 0};
    const int timeout = int(std::chrono::ceil<std::chrono::milliseconds>(m_readTimeout).count());
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

ssize_t ConnectionStream::receive(char *target, size_t size)
{
    ssize_t got = 0;
    do {
        got = ::recv(m_sock, target, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

void ConnectionStream::beginRequest()
{
    m_inHead = true;
    m_headBytes = 0;
    m_headLinesEnded = 0;
    m_headLineLength = 0;
}

bool ConnectionStream::scanHead(const char *data, size_t size)
{
    for (size_t i = 0; i < size && m_inHead; ++i) {
        ++m_headBytes;
        if (data[i] == '\n') {
            // An empty line after the request line ends the head.
            if (m_headLineLength == 0 && m_headLinesEnded > 0) {
                m_inHead = false;
                break;
            }
            m_headLineLength = 0;
            // The request line, then the header lines.
            if (++m_headLinesEnded > m_headLimits.headerLines + 1)
                return false;
        } else if (data[i] != '\r') {
            ++m_headLineLength;
        }
    }
    return true;
}

ssize_t ConnectionStream::read(char *ptr, size_t size)
{
    if (!m_inHead)
        return readSome(ptr, size);
    // The library reads a head byte by byte and keeps it whole: nothing past the limits is handed over.
    if (m_headBytes >= m_headLimits.bytes) {
        m_headOverrun = true;
        return -1;
    }
    const ssize_t got = readSome(ptr, std::min(size, m_headLimits.bytes - m_headBytes));
    if (got > 0 && !scanHead(ptr, size_t(got))) {
        m_headOverrun = true;
        return -1;
    }
    return got;
}

ssize_t ConnectionStream::readSome(char *ptr, size_t size)
{
    if (hasBufferedInput()) {
        const size_t count = std::min(size, m_readEnd - m_readBegin);
        std::memcpy(ptr, m_readBuffer.data() + m_readBegin, count);
        m_readBegin += count;
        return ssize_t(count);
    }
    // The peer may wait for what is held back (an interim "100 Continue") before it sends more.
    if (!flush())
        return -1;
    const bool direct = size >= kReadBufferSize;
    if (!direct && m_readBuffer.empty())
        m_readBuffer.resize(kReadBufferSize);
    char *target = direct ? ptr : m_readBuffer.data();
    const size_t wanted = direct ? size : kReadBufferSize;
    const auto deadline = Clock::now() + m_readTimeout;
    ssize_t got = receive(target, wanted);
    while (timedOut(got) && Clock::now() < deadline)
        got = receive(target, wanted);
    if (got <= 0 || direct)
        return got;
    m_readBegin = 0;
    m_readEnd = size_t(got);
    return readSome(ptr, size);
}

bool ConnectionStream::awaitInput(std::chrono::steady_clock::time_point deadline, const std::function<bool()> &stopping)
{
    if (hasBufferedInput())
        return true;
    if (!flush())
        return false;
    if (m_readBuffer.empty())
        m_readBuffer.resize(kReadBufferSize);
    while (!stopping()) {
        const ssize_t got = receive(m_readBuffer.data(), kReadBufferSize);
        if (got > 0) {
            m_readBegin = 0;
            m_readEnd = size_t(got);
            return true;
        }
        if (!timedOut(got) || Clock::now() >= deadline)
            return false;
    }
    return false;
}

ssize_t ConnectionStream::write(const char *ptr, size_t size)
{
    if (m_failed)
        return -1;
    if (m_pending.size() + size <= kHoldLimit) {
        m_pending.append(ptr, size);
        return ssize_t(size);
    }
    if (!sendAll(m_pending.data(), m_pending.size(), ptr, size))
        return -1;
    m_pending.clear();
    return ssize_t(size);
}

bool ConnectionStream::flush()
{
    if (m_failed)
        return false;
    if (m_pending.empty())
        return true;
    const bool sent = sendAll(m_pending.data(), m_pending.size(), nullptr, 0);
    m_pending.clear();
    return sent;
}

bool ConnectionStream::sendAll(const char *first, size_t firstSize, const char *second, size_t secondSize)
{
    iovec parts[2] = {{const_cast<char *>(first), firstSize}, {const_cast<char *>(second), secondSize}};
    iovec *next = firstSize > 0 ? parts : parts + 1;
    int count = int(parts + 2 - next);
    while (count > 0 && next[count - 1].iov_len == 0)
        --count;
    while (count > 0) {
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = size_t(count);
        // A peer that has gone must not raise SIGPIPE, which would end the application.
        const ssize_t sent = ::sendmsg(m_sock, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            // Includes the write time-out, which the socket carries.
            m_failed = true;
            return false;
        }
        size_t left = size_t(sent);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = m_remoteIp;
    port = m_remotePort;
}

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = m_localIp;
    port = m_localPort;
}

} // namespace tindral::viewer
