/*
 * Forwards plain HTTP requests through a cpp-httplib server whose worker threads each open a
 * client of their own to the target. Impl binds the port, starts the listening thread and returns
 * once the server runs. forward() then checks the target, records it, sends a filtered copy of the
 * request and copies the answer back. The list of targets is shared between the workers and the
 * test, so both sides take the mutex.
 */
#include "support/loopback_proxy.h"

#include <QUrl>

#include "support/closing_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace tindral::test {
namespace {

constexpr std::size_t kThreads = 4;
constexpr time_t kForwardTimeoutSeconds = 10;

std::string lowered(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Hop-by-hop headers stay with their connection, the encodings are the proxy's business (its
// client inflates what it receives), and the rest are cpp-httplib's own bookkeeping.
bool isHopByHop(const std::string &name)
{
    static const std::set<std::string> names{
        "connection",       "proxy-connection", "keep-alive",          "transfer-encoding", "te",
        "trailer",          "upgrade",          "proxy-authorization", "content-length",    "accept-encoding",
        "content-encoding", "remote_addr",      "remote_port",         "local_addr",        "local_port"};
    return names.count(lowered(name)) > 0;
}

// Replaces cpp-httplib's default socket options, which may set SO_REUSEPORT: with that, two
// servers could listen on one port.
void reuseAddressOnly(socket_t sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

} // namespace

class LoopbackProxy::Impl
{
public:
    Impl()
    {
        server.set_socket_options(reuseAddressOnly);
        server.set_tcp_nodelay(true);
        server.set_keep_alive_timeout(1);
        // A forward blocks its worker until the upstream has answered, so at most four requests
        // are forwarded at a time.
        server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
        const auto handler = [this](const httplib::Request &req, httplib::Response &res) { forward(req, res); };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Patch(".*", handler);
        server.Delete(".*", handler);
        port = server.bind_to_any_port("127.0.0.1");
        // Checked before the thread starts: a throwing constructor skips ~Impl(), and destroying a
        // thread that was never joined would end the process.
        if (port <= 0)
            throw std::runtime_error("the loopback proxy cannot bind a port");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~Impl()
    {
        // Stopping makes listen_after_bind() return, which lets the join finish. The join comes
        // before the mutex and the targets, used by the workers, are destroyed.
        server.stopAndClose();
        if (thread.joinable())
            thread.join();
    }

    void forward(const httplib::Request &req, httplib::Response &res)
    {
        const QUrl target(QString::fromStdString(req.target));
        // A request sent straight to the proxy has a target such as "/path", without scheme or
        // host; it gets 400 and is not recorded.
        if (target.scheme() != QLatin1String("http") || target.host().isEmpty()) {
            res.status = 400;
            res.set_content("not a forward-proxy request", "text/plain");
            return;
        }
        {
            // The lock covers only the append, so targets() never waits for a slow upstream. A
            // target is recorded before it is tried and stays listed even if the answer becomes
            // 502.
            const std::lock_guard lock(mutex);
            targets.append(target.toString());
        }
        httplib::Client client(target.host().toStdString(), target.port(80));
        client.set_connection_timeout(kForwardTimeoutSeconds);
        client.set_read_timeout(kForwardTimeoutSeconds);
        httplib::Request outgoing;
        outgoing.method = req.method;
        outgoing.path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
        if (outgoing.path.empty())
            outgoing.path = "/";
        for (const auto &[name, value] : req.headers) {
            if (!isHopByHop(name))
                outgoing.headers.emplace(name, value);
        }
        outgoing.body = req.body;
        const httplib::Result result = client.send(outgoing);
        // Only a transport failure, such as a refused connection or a time-out, lands here; an
        // upstream 404 or 500 is a result and is passed on as it is.
        if (!result) {
            res.status = 502;
            res.set_content("upstream failed", "text/plain");
            return;
        }
        res.status = result->status;
        // Kept apart from the other headers because set_content() sets the content type itself;
        // the initial value serves answers that name none.
        std::string contentType = "application/octet-stream";
        for (const auto &[name, value] : result->headers) {
            if (lowered(name) == "content-type")
                contentType = value;
            else if (!isHopByHop(name))
                res.set_header(name, value);
        }
        res.set_content(result->body, contentType);
    }

    ClosingServer server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    QStringList targets;
};

LoopbackProxy::LoopbackProxy()
    : m_impl(std::make_unique<Impl>())
{
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
LoopbackProxy::~LoopbackProxy() = default;

quint16 LoopbackProxy::port() const { return quint16(m_impl->port); }

QString LoopbackProxy::value() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

QStringList LoopbackProxy::targets() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->targets;
}

} // namespace tindral::test
