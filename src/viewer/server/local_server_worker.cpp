/*
 * Brings up and shuts down the loopback HTTP servers: one that answers API routes, then five that
 * serve static files from folders below the support directory. Each binds the port that the shared
 * state holds for its key, and port changes, progress and failures leave as messages through that
 * same state. A server enters the slot of its key only once it has started, and stopping empties
 * the slot, so a kill, a full stop and destruction can follow one another. Starting and commands
 * share one thread, so a command queued during the start runs after it.
 */
#include "viewer/server/local_server_worker.h"

#include "service/log/pagora_log.h"
#include "viewer/server/content_routes.h"
#include "viewer/server/port_pipeline.h"
#include "viewer/server/reader_static_files.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tindral::viewer {

struct LocalServerWorker::ReaderKind
{
    PortKey key;
    const char *folder;
    HeaderMiddleware middleware;
};

namespace {

constexpr auto kRouteNotFound = "Route not found";
constexpr auto kFileNotFound = "Not Found";

// In start order, after the API server.
constexpr std::array<std::tuple<PortKey, const char *, HeaderMiddleware>, 5> kReaders{{
    {PortKey::pdf, "pspdf_reader", HeaderMiddleware::cors},
    {PortKey::docent, "spinoff_reader", HeaderMiddleware::cors},
    {PortKey::reader, "epub_reader", HeaderMiddleware::reader},
    {PortKey::story, "story_reader", HeaderMiddleware::reader},
    {PortKey::webtoon, "webtoon_reader", HeaderMiddleware::reader},
}};

// closeEpubServer's servers, in closing order; story and webtoon stay until termination.
constexpr PortKey kClosedByKill[] = {PortKey::local, PortKey::reader, PortKey::docent, PortKey::pdf};

} // namespace

// m_config is declared before m_state, so it is already filled when the state is built from it;
// swapping the two members would read an unset config.
LocalServerWorker::LocalServerWorker(LocalServerConfig config, SendPort sendPort)
    : m_config(std::move(config))
    , m_state(std::make_shared<WorkerState>(m_config.supportDirectory, m_config.fontRoots, std::move(sendPort),
                                            m_config.ports.startPorts()))
{
}

LocalServerWorker::~LocalServerWorker() { stopAll(); }

void LocalServerWorker::runLocalServer()
{
    try {
        startApiServer();
        // Sent before the readers start, so the main side can already queue commands while they
        // come up.
        m_state->send(CommandPort{this});
        for (const auto &[key, folder, middleware] : kReaders)
            startReaderServer({key, folder, middleware});
        // The whole map on every start: a new worker begins from the start values, which the
        // main side may no longer hold after an earlier replacement.
        m_state->send(m_state->ports());
        m_state->send(ServerState::running);
    } catch (const std::exception &error) {
        // Servers started before the failure stay open in their slots until stopAll runs.
        m_state->send(ServerStartFailure{QString::fromLatin1(kErrorPrefix) + QString::fromUtf8(error.what())});
    }
}

void LocalServerWorker::startApiServer()
{
    // Held locally until it runs: if binding throws, the server is destroyed here and its slot
    // stays empty.
    auto server = std::make_unique<LoopbackServer>(m_config.apiThreads);
    auto routes = std::make_shared<const ContentRoutes>(m_state);
    installPipeline(server->http(), m_state,
                    {.key = PortKey::local,
                     .middleware = HeaderMiddleware::cors,
                     .onGet = [routes](const httplib::Request &request,
                                       httplib::Response &response) { routes->handle(request, response); },
                     // The API port's one route is a GET route: a HEAD is another method there.
                     .servesHead = false,
                     .notFoundBody = kRouteNotFound});
    bindAndStart(*server, PortKey::local);
    m_servers[size_t(PortKey::local)] = std::move(server);
}

void LocalServerWorker::startReaderServer(const ReaderKind &kind)
{
    const QString root = QDir::cleanPath(m_config.supportDirectory + QLatin1Char('/') + QLatin1String(kind.folder));
    // One missing folder ends the whole start: the readers after it in kReaders are not tried.
    if (!QFileInfo(root).isDir())
        throw std::runtime_error(("the reader folder " + root + " does not exist").toStdString());

    auto server = std::make_unique<LoopbackServer>(m_config.readerThreads);
    auto files = std::make_shared<const ReaderStaticFiles>(root);
    installPipeline(server->http(), m_state,
                    {.key = kind.key,
                     .middleware = kind.middleware,
                     .onGet = [files](const httplib::Request &request,
                                      httplib::Response &response) { files->handle(request, response); },
                     .notFoundBody = kFileNotFound});
    bindAndStart(*server, kind.key);
    m_servers[size_t(kind.key)] = std::move(server);
}

// Tries the port held in the state, and after each failed bind puts a drawn one in its place and
// reports the map. With maxBindAttempts 3 and every port busy, three binds fail and three
// replacements are drawn, the last of which is reported but never tried before the throw.
void LocalServerWorker::bindAndStart(LoopbackServer &server, PortKey key)
{
    const PortRule &rule = m_config.ports.rule(key);
    for (int attempt = 0; attempt < m_config.maxBindAttempts; ++attempt) {
        if (server.bind(m_state->port(key))) {
            // Taken from the server, since binding port 0 lets the system choose the number.
            m_state->setPort(key, server.port());
            // Only a failed bind is retried; a server that binds but does not run ends the start.
            if (!server.start())
                throw std::runtime_error(("the " + portKeyName(key) + " server did not start").toStdString());
            return;
        }
        m_state->setPort(key, drawReplacementPort(rule));
        m_state->send(m_state->ports());
    }
    throw std::runtime_error(QStringLiteral("no free port for the %1 server after %2 attempts")
                                 .arg(portKeyName(key))
                                 .arg(m_config.maxBindAttempts)
                                 .toStdString());
}

void LocalServerWorker::onServerCommand(const LocalServerAction &action)
{
    PagoraLog::debug(QStringLiteral("local server command ") + action.toString());
    if (action.command == ServerCommand::kill) {
        closeEpubServer();
        // Posted before the reply below, so the main side has already turned to killed when the
        // caller gets its answer.
        m_state->send(ServerState::killed);
    } else {
        m_state->open(action.data);
    }
    if (action.replyPort)
        action.replyPort(QString::fromLatin1(kLocalServerOk));
}

void LocalServerWorker::closeEpubServer()
{
    try {
        // A server thread left behind is reported by its join.
        stopServers(kClosedByKill);
    } catch (const std::exception &error) {
        PagoraLog::debug(QStringLiteral("closeEpubServer catch Error ") + QString::fromUtf8(error.what())
                         + QStringLiteral(" stackTrack "));
    }
}

// Keys whose slot is empty are skipped. False when at least one thread outlasted its wait; its
// slot is emptied all the same.
bool LocalServerWorker::stopServers(std::span<const PortKey> keys)
{
    // Stop all first, so that their connections wind down together, within one time limit.
    for (const PortKey key : keys) {
        if (m_servers[size_t(key)])
            m_servers[size_t(key)]->requestStop();
    }
    // One deadline for all the joins: if the first uses up the whole limit, the others get 0 ms,
    // which still succeeds for a thread that has already ended.
    const auto deadline = std::chrono::steady_clock::now() + LoopbackServer::kJoinTimeout;
    bool stopped = true;
    for (const PortKey key : keys) {
        std::unique_ptr<LoopbackServer> &server = m_servers[size_t(key)];
        if (!server)
            continue;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // join stands left of the && so that it runs even after an earlier server has failed to
        // stop.
        stopped = server->join(std::max(left, std::chrono::milliseconds(0))) && stopped;
        server.reset();
    }
    return stopped;
}

// After a kill only the story and webtoon slots are still filled, so only those two are stopped
// here.
bool LocalServerWorker::stopAll() { return stopServers(kAllPortKeys); }

} // namespace tindral::viewer
