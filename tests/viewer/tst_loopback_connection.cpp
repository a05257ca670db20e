#include "raw_connection.h"
#include "viewer/server/loopback_server.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <csignal>

using namespace tindral::viewer;
using tindral::test::RawConnection;
using namespace std::chrono_literals;

namespace {

constexpr size_t kLargeSize = size_t{64} * 1024 * 1024;
constexpr size_t kChunk = size_t{64} * 1024;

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
        QTRY_COMPARE_WITH_TIMEOUT(m_largeEnded->load(), 0, 10000);
        QCOMPARE(brokenPipeSignals.load(), 0);
        QVERIFY(answersARequest());
        QVERIFY(answersARequest());
    }

    // The library caps each header line, not their number nor their sum, and keeps all it reads:
    // a head past either cap of the server is refused and its connection ends, unread.
    void headLimits_data()
    {
        QTest::addColumn<int>("lines"); // header lines, the Host line among them
        QTest::addColumn<int>("lineSize"); // bytes of each added line, its line end left out
        QTest::addColumn<bool>("answered");

        constexpr int kMaxLines = int(LoopbackServer::kMaxHeaderLines);
        // Below the library's own cap on one line.
        constexpr int kLongLine = 8000;
        // "GET /alive HTTP/1.1", "Host: h" and the empty line, with their line ends.
        constexpr int kFrame = 21 + 9 + 2;
        constexpr int kLongLinesFitting = 1 + (int(LoopbackServer::kMaxHeadBytes) - kFrame) / (kLongLine + 2);
        QTest::newRow("lines at the cap") << kMaxLines << 16 << true;
        QTest::newRow("one line past the cap") << kMaxLines + 1 << 16 << false;
        QTest::newRow("thousands of short lines") << 5000 << 16 << false;
        QTest::newRow("long lines within the total") << kLongLinesFitting << kLongLine << true;
        QTest::newRow("long lines past the total") << kLongLinesFitting + 1 << kLongLine << false;
    }

    void headLimits()
    {
        QFETCH(int, lines);
        QFETCH(int, lineSize);
        QFETCH(bool, answered);

        std::string request = "GET /alive HTTP/1.1\r\nHost: h\r\n";
        for (int i = 1; i < lines; ++i) {
            std::string line = "X-Pad-" + std::to_string(i) + ": ";
            line.resize(size_t(lineSize), 'p');
            request += line + "\r\n";
        }
        request += "\r\n";
        RawConnection connection(port());
        QVERIFY(connection.connected());
        // A refused head may be cut off while it is still being sent.
        const bool sent = connection.send(request);
        QVERIFY(sent || !answered);
        const std::string received = connection.readUntil(contains("alive"));
        if (answered) {
            QVERIFY2(received.starts_with("HTTP/1.1 200 OK") && received.ends_with("alive"), received.c_str());
        } else {
            QVERIFY2(received.starts_with("HTTP/1.1 400") && received.find("alive") == std::string::npos,
                     received.c_str());
            QVERIFY(connection.peerClosed());
        }
        QVERIFY(answersARequest());
    }

    // A route that reads a body reads at most the payload limit; a longer body is refused.
    void payloadLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("status");
        QTest::newRow("at the limit") << int(LoopbackServer::kMaxPayloadBytes) << 200;
        QTest::newRow("past the limit") << int(LoopbackServer::kMaxPayloadBytes) + 1 << 413;
    }

    void payloadLimit()
    {
        QFETCH(int, size);
        QFETCH(int, status);
        RawConnection connection(port());
        QVERIFY(connection.connected());
        QVERIFY(connection.send("POST /upload HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain\r\nContent-Length: "
                                + std::to_string(size) + "\r\n\r\n" + std::string(size_t(size), 'b')));
        const std::string received = connection.readUntil(contains("\r\n\r\n"));
        QVERIFY2(received.starts_with("HTTP/1.1 " + std::to_string(status)), received.c_str());
    }
};

QTEST_GUILESS_MAIN(TestLoopbackConnection)
#include "tst_loopback_connection.moc"
