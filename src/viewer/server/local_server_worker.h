#pragma once

// The local content server worker: one API port and five reader ports on 127.0.0.1. It lives
// on a thread of its own; the main side calls it only through queued calls and hears from it
// only through its send port.

#include "viewer/server/local_server_protocol.h"
#include "viewer/server/loopback_server.h"
#include "viewer/server/worker_state.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <memory>
#include <span>

namespace tindral::viewer {

struct LocalServerConfig
{
    QString supportDirectory; // the readers and books are served from below it
    QStringList fontRoots; // folders the font route may read from
    PortPlan ports = PortPlan::standard();
    int maxBindAttempts = 32; // per server: a busy port is replaced at most this often
    int apiThreads = 8; // a browser opens up to six connections per host
    int readerThreads = 6;
};

class LocalServerWorker final : public QObject
{
public:
    LocalServerWorker(LocalServerConfig config, SendPort sendPort);
    ~LocalServerWorker() override;

    // runLocalServer: starts the API server (then sends the command port) and the five reader
    // servers in turn, sends the whole port map and then ServerState.running. A failure sends
    // ServerStartFailure instead of running.
    void runLocalServer();

    // onServerCommand: bookOpen sets the current item; kill closes the API, EPUB, spin-off and
    // PDF reader servers and sends ServerState.killed. Both are answered "localServerOk".
    void onServerCommand(const LocalServerAction &action);

    // Closes every server and waits for their threads, together at most
    // LoopbackServer::kJoinTimeout. False when a thread was left behind. Safe to call twice.
    bool stopAll();

private:
    struct ReaderKind;
    void startApiServer();
    void startReaderServer(const ReaderKind &kind);
    void bindAndStart(LoopbackServer &server, PortKey key);
    void closeEpubServer();
    bool stopServers(std::span<const PortKey> keys);

    const LocalServerConfig m_config;
    std::shared_ptr<WorkerState> m_state;
    std::array<std::unique_ptr<LoopbackServer>, kPortKeyCount> m_servers;
};

} // namespace tindral::viewer
