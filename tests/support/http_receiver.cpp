/*
 * Runs a real cpp-httplib server on its own thread and answers from a table keyed by method and
 * path. One handler takes every GET, POST, PUT and DELETE, turns it into Qt types and passes it to
 * handle(), which records it and looks up the answer. The test's thread fills the table and reads
 * the record under the same mutex, so replies can be scripted while the server runs.
 */
#include "support/http_receiver.h"

#include "support/closing_server.h"

#include <QMutexLocker>

#include <sys/socket.h>

namespace tindral::test {
namespace {

// The trailing slash and the method's case count: "GET /v3/x/" and "GET /v3/x" are different
// entries.
QString key(const QString &method, const QString &path) { return method + QLatin1Char(' ') + path; }

} // namespace

HttpReceiver::HttpReceiver()
    : m_server(std::make_unique<ClosingServer>())
{
    // Never share a port with another test's server.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_server->set_keep_alive_timeout(1);
    auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        QMap<QString, QString> headers;
        // A header sent more than once keeps only the last value iterated, because insert()
        // replaces.
        for (const auto &[name, value] : request.headers)
            headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        ScriptedReply scripted;
        handle(QString::fromStdString(request.method), QString::fromStdString(request.path), headers,
               QByteArray::fromStdString(request.body), scripted);
        response.status = scripted.status;
        response.set_content(scripted.body.toStdString(), scripted.contentType.toStdString());
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Delete(".*", handler);
    // Binding first fixes the port before the thread starts, so baseUrl() is valid once the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

HttpReceiver::~HttpReceiver()
{
    // The listening thread uses the members through `this`, so it has to end and be joined before
    // they are destroyed.
    m_server->stopAndClose();
    m_thread.join();
}

QString HttpReceiver::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void HttpReceiver::reply(const QString &method, const QString &path, const ScriptedReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(key(method, path), reply);
}

QList<ReceivedRequest> HttpReceiver::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int HttpReceiver::count(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const ReceivedRequest &request : m_requests)
        n += request.path == path ? 1 : 0;
    return n;
}

ReceivedRequest HttpReceiver::handle(const QString &method, const QString &path, const QMap<QString, QString> &headers,
                                     const QByteArray &body, ScriptedReply &reply)
{
    QMutexLocker lock(&m_mutex);
    ReceivedRequest request{method, path, headers, body};
    // Recorded before the lookup, so a request that gets the 404 is counted too.
    m_requests.append(request);
    reply = m_replies.value(key(method, path), ScriptedReply{404, "{}"});
    return request;
}

} // namespace tindral::test
