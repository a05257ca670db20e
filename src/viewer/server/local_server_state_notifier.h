#pragma once

// The main side of the local content server: starts its worker once, forwards commands to it
// and mirrors its state and ports. Runs on the UI thread.

#include "service/container/container.h"
#include "viewer/server/local_server_protocol.h"
#include "viewer/server/local_server_worker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace tindral::viewer {

// How long the UI thread waits for a worker's thread to end. Longer than the worker's own stop
// of its servers (LoopbackServer::kJoinTimeout), so that only a hung worker is left behind.
inline constexpr std::chrono::milliseconds kWorkerStopTimeout = LoopbackServer::kJoinTimeout + std::chrono::seconds(2);

struct LocalServerOptions
{
    PortPlan ports = PortPlan::standard();
    std::optional<QString> supportDirectory; // none: the application-support folder
    std::optional<QStringList> fontRoots; // none: the platform's font folders
    int maxBindAttempts = 32;
    // A command that gets no answer in time is given up, so no caller waits forever.
    std::chrono::milliseconds commandTimeout{5000};
    // How long startServer waits for the worker to report running.
    std::chrono::milliseconds startTimeout{10000};
    // How long the UI thread waits for a worker's thread to end before leaving it behind.
    std::chrono::milliseconds stopTimeout = kWorkerStopTimeout;
};

class LocalServerStateNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit LocalServerStateNotifier(LocalServerOptions options = {}, QObject *parent = nullptr);
    ~LocalServerStateNotifier() override;

    // Installs the missing web readers, then starts the worker unless it runs; true once the
    // worker reports running, false when it fails or does not report in time.
    QCoro::Task<bool> startServer();
    // One command and its answer ("localServerOk"); none without a worker or without an answer
    // within the command timeout.
    QCoro::Task<std::optional<QString>> sendCommand(ServerCommand command, BookOpenData data = {});
    QCoro::Task<std::optional<QString>> killServer();

    [[nodiscard]] ServerState serverState() const { return m_serverState; }
    // The worker's handle: set from its start until it is killed.
    [[nodiscard]] bool hasWorker() const { return m_worker != nullptr; }
    [[nodiscard]] bool hasCommandPort() const { return m_commandPort != nullptr; }
    // The ports as last reported by a worker; the start values before any.
    [[nodiscard]] const ServerPorts &ports() const { return m_ports; }
    [[nodiscard]] int port(PortKey key) const { return m_ports.value(key); }

    // The reader check and installation run before every start.
    void setReaderInstaller(std::function<QCoro::Task<void>()> installer) { m_readerInstaller = std::move(installer); }

    // The running worker's thread (developer tools); null without a worker.
    [[nodiscard]] QThread *workerThread() const;

Q_SIGNALS:
    void serverStateChanged(tindral::viewer::ServerState state);
    void portsChanged();
    // Texts from the worker: "userInfoUpdate", error reports and "ERROR DONE".
    void workerTextReceived(const QString &text);
    void startFinished(bool running);
    void replyReceived(quint64 id, const QString &text);

private:
    struct WorkerHandle;
    struct ReceiveLink;
    void onWorkerMessage(const WorkerMessage &message);
    void terminateWorker();
    QCoro::Task<void> waitForRetiredWorkers();
    void setServerState(ServerState state);

    const LocalServerOptions m_options;
    QObject *m_receivePort = nullptr; // posts from the worker's threads land here
    std::shared_ptr<ReceiveLink> m_link; // the worker's way to m_receivePort
    std::unique_ptr<WorkerHandle> m_worker;
    std::vector<std::unique_ptr<WorkerHandle>> m_retiring;
    LocalServerWorker *m_commandPort = nullptr;
    ServerState m_serverState = ServerState::killed;
    ServerPorts m_ports;
    bool m_starting = false;
    quint64 m_lastReplyId = 0;
    quint64 m_generation = 0; // tells a retired worker's late messages from the current one's
    std::function<QCoro::Task<void>()> m_readerInstaller;
};

} // namespace tindral::viewer

namespace tindral {
// localServerIsolateProvider: every start first installs the missing web readers.
template<>
struct Provider<viewer::LocalServerStateNotifier>
{
    static std::unique_ptr<viewer::LocalServerStateNotifier> create(Container &container);
};
} // namespace tindral
