#include "viewer/server/loopback_server.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <csignal>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tindral::viewer;
using namespace std::chrono_literals;

namespace {

// Longer than any answer takes, shorter than the server's own read time-out (5 s), so that a
// server waiting on the client shows as a failure here rather than as a late answer.
constexpr auto kAnswerLimit = 2000ms;
constexpr size_t kLargeSize = size_t{64} * 1024 * 1024;
constexpr size_t kChunk = size_t{64} * 1024;

// One plain TCP connection, to send exactly the bytes a test needs and see exactly what comes back.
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
            if (got <= 0)
                break;
            m_received.append(buffer, size_t(got));
        }
        return m_received;
    }

private:
    int m_fd;
    bool m_connected = false;
    std::string m_received;
};

// The application leaves SIGPIPE at its default, which ends the process; the test runner catches it.
std::atomic<int> brokenPipeSignals{0};
void countBrokenPipe(int) { ++brokenPipeSignals; }

std::function<bool(const std::string &)> contains(std::string text)
{
    return [text = std::move(text)](const std::string &received) { return received.find(text) != std::string::npos; };
}

} // namespace

// What a connection of the content servers does besides single requests: the servers answer through
// a stream of their own that holds a reply's head back to send it with the body.
class TestLoopbackConnection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LoopbackServer> m_server;
    // Set once the long body has ended, with whether it was sent whole.
    std::shared_ptr<std::atomic<int>> m_largeEnded = std::make_shared<std::atomic<int>>(-1);

    [[nodiscard]] int port() const { return m_server->port(); }

    bool answersARequest()
    {
        RawConnection connection(port());
        return connection.connected() && connection.send("GET /alive HTTP/1.1\r\nHost: h\r\n\r\n")
            && connection.readUntil(contains("alive")).starts_with("HTTP/1.1 200 OK");
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>(2);
        httplib::Server &http = m_server->http();
        http.Get("/large", [ended = m_largeEnded](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                kLargeSize, "application/octet-stream",
                [](size_t offset, size_t length, httplib::DataSink &sink) {
                    const std::string chunk(std::min(length, kChunk), char('a' + offset % 26));
                    return sink.write(chunk.data(), chunk.size());
                },
                [ended](bool whole) { *ended = whole ? 1 : 0; });
        });
        http.Get(R"(/(\w+))", [](const httplib::Request &request, httplib::Response &response) {
            response.set_content(request.matches[1].str(), "text/plain");
        });
        http.Post("/upload", [](const httplib::Request &request, httplib::Response &response) {
            response.set_content("got " + request.body, "text/plain");
        });
        QVERIFY(m_server->bind(0));
        QVERIFY(m_server->start());
    }

    void cleanup() { m_server.reset(); }

    // Requests sent back to back in one packet are each answered, in order: the second is not
    // lost with the read that took it in together with the first.
    void pipelinedRequestsAreEachAnswered()
    {
        RawConnection connection(port());
        QVERIFY(connection.connected());
        QVERIFY(connection.send("GET /first HTTP/1.1\r\nHost: h\r\n\r\nGET /second HTTP/1.1\r\nHost: h\r\n\r\n"));
        const std::string received = connection.readUntil(contains("second"));
        const size_t first = received.find("\r\n\r\nfirst");
        const size_t secondStatus = received.find("HTTP/1.1 200 OK", first);
        QVERIFY2(first != std::string::npos && received.starts_with("HTTP/1.1 200 OK"), received.c_str());
        QVERIFY2(secondStatus != std::string::npos && received.ends_with("\r\n\r\nsecond"), received.c_str());
    }

    // A client that asks before sending its body gets the go-ahead at once: the interim answer is
    // not held back while the server waits for that body.
    void interimAnswerIsNotHeldBack()
    {
        RawConnection connection(port());
        QVERIFY(connection.connected());
        QVERIFY(connection.send("POST /upload HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain\r\n"
                                "Content-Length: 4\r\nExpect: 100-continue\r\n\r\n"));
        const std::string interim = connection.readUntil(contains("\r\n\r\n"));
        QCOMPARE(interim, std::string("HTTP/1.1 100 Continue\r\n\r\n"));
        QVERIFY(connection.send("data"));
        const std::string received = connection.readUntil(contains("got data"));
        QVERIFY2(received.find("HTTP/1.1 200 OK", interim.size()) == interim.size(), received.c_str());
    }

    // A client that stops reading and closes in the middle of a long body (a seek in the audio)
    // must not take the application down with a broken-pipe signal, nor the server with it.
    void clientLeavingMidBodyLeavesTheServerServing()
    {
        struct sigaction counting
        { };
        counting.sa_handler = countBrokenPipe;
        struct sigaction previous
        { };
        ::sigaction(SIGPIPE, &counting, &previous);
        const auto restore = qScopeGuard([&previous] { ::sigaction(SIGPIPE, &previous, nullptr); });
        brokenPipeSignals = 0;
        {
            RawConnection connection(port());
            QVERIFY(connection.connected());
            QVERIFY(connection.send("GET /large HTTP/1.1\r\nHost: h\r\n\r\n"));
            // Half-closed first, as some clients do: the reset that follows the close then
            // reaches a connection whose peer already said it was done.
            connection.shutdownWrite();
            const std::string received
                = connection.readUntil([](const std::string &bytes) { return bytes.size() >= 4 * kChunk; });
            QVERIFY(received.starts_with("HTTP/1.1 200 OK"));
        }
        // The server has written into the closed connection and given the body up.
        QTRY_COMPARE_WITH_TIMEOUT(m_largeEnded->load(), 0, 5000);
        QCOMPARE(brokenPipeSignals.load(), 0);
        QVERIFY(answersARequest());
        QVERIFY(answersARequest());
    }
};

QTEST_GUILESS_MAIN(TestLoopbackConnection)
#include "tst_loopback_connection.moc"
