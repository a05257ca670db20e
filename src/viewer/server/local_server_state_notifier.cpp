#include "viewer/server/local_server_state_notifier.h"

#include "platform/app_paths.h"
#include "platform/font_folders.h"
#include "service/log/pagora_log.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace tindral::viewer {
namespace {

// How often a retiring worker's thread is looked at while a new start waits for it.
constexpr auto kRetirePoll = std::chrono::milliseconds(50);

QString millisText(std::chrono::milliseconds duration)
{
    return QString::number(duration.count()) + QStringLiteral(" ms");
}

} // namespace

// The worker's threads post to the UI thread through this. It is cut when the holder goes, so
// that a worker left behind (see WorkerHandle::finish) posts into nothing, not into freed memory.
struct LocalServerStateNotifier::ReceiveLink
{
    std::mutex lock;
    QObject *receiver = nullptr;

    void post(std::function<void()> call)
    {
        const std::lock_guard guard(lock);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }
    void cut()
    {
        const std::lock_guard guard(lock);
        receiver = nullptr;
    }
};

struct LocalServerStateNotifier::WorkerHandle
{
    quint64 generation = 0;
    std::chrono::milliseconds stopTimeout{0};
    std::unique_ptr<QThread> thread;
    std::unique_ptr<LocalServerWorker> worker;

    ~WorkerHandle() { finish(); }

    // Ends the thread and deletes the worker, which closes whatever servers are still open.
    // False when the thread did not end within the stop timeout.
    bool finish()
    {
        if (!thread)
            return true;
        thread->quit();
        if (!thread->wait(QDeadlineTimer(stopTimeout))) {
            qCWarning(lcLocalServer).nospace() << "the local server worker did not stop within " << stopTimeout.count()
                                               << " ms; it is left to end by itself";
            abandon();
            return false;
        }
        // Its thread has ended: the worker is touched from here alone.
        worker.reset();
        thread.reset();
        return true;
    }

    // A thread that does not end cannot be killed safely, and deleting a running QThread ends
    // the process; waiting on would freeze the UI. So the thread and its worker are let go and
    // deleted on the UI thread once the thread ends, if it ever does. The worker reaches back
    // only through the receive link, which its holder cuts.
    void abandon()
    {
        QThread *orphan = thread.release();
        LocalServerWorker *orphanWorker = worker.release();
        auto done = std::make_shared<bool>(false);
        const auto cleanUp = [orphan, orphanWorker, done] {
            if (std::exchange(*done, true))
                return;
            delete orphanWorker;
            orphan->deleteLater();
        };
        QObject::connect(orphan, &QThread::finished, orphan, cleanUp, Qt::QueuedConnection);
        // It may have ended between the wait and the connection.
        if (orphan->isFinished())
            cleanUp();
    }
};

LocalServerStateNotifier::LocalServerStateNotifier(LocalServerOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_receivePort(new QObject(this))
    , m_link(std::make_shared<ReceiveLink>())
    , m_ports(m_options.ports.startPorts())
{
    m_link->receiver = m_receivePort;
}

LocalServerStateNotifier::~LocalServerStateNotifier()
{
    m_link->cut();
    m_commandPort = nullptr;
    m_worker.reset();
    m_retiring.clear();
}

QThread *LocalServerStateNotifier::workerThread() const { return m_worker ? m_worker->thread.get() : nullptr; }

QCoro::Task<bool> LocalServerStateNotifier::startServer()
{
    QPointer<LocalServerStateNotifier> self(this);
    if (m_readerInstaller) {
        co_await m_readerInstaller();
        if (!self)
            co_return false;
    }
    if (m_serverState == ServerState::running)
        co_return true;

    if (!m_starting) {
        // A killed worker's last servers must be gone before the new one binds the same ports.
        co_await waitForRetiredWorkers();
        if (!self)
            co_return false;
        if (m_serverState == ServerState::running)
            co_return true;
    }
    if (!m_starting) {
        const quint64 generation = ++m_generation;
        LocalServerConfig config{
            .supportDirectory = m_options.supportDirectory.value_or(platform::appSupportDir()),
            .fontRoots = m_options.fontRoots.value_or(platform::fontFolders()),
            .ports = m_options.ports,
            .maxBindAttempts = m_options.maxBindAttempts,
        };
        // Called on the worker's threads, possibly after this holder is gone: only the link is
        // touched there; `this` only inside the posted call, which runs while it lives.
        SendPort sendPort = [this, link = m_link, generation](WorkerMessage message) {
            link->post([this, generation, message = std::move(message)] {
                if (m_worker && m_worker->generation == generation)
                    onWorkerMessage(message);
            });
        };
        auto handle = std::make_unique<WorkerHandle>();
        handle->generation = generation;
        handle->stopTimeout = m_options.stopTimeout;
        handle->worker = std::make_unique<LocalServerWorker>(std::move(config), std::move(sendPort));
        handle->thread = std::make_unique<QThread>();
        handle->thread->setObjectName(QStringLiteral("local content server"));
        handle->worker->moveToThread(handle->thread.get());
        handle->thread->start();
        LocalServerWorker *worker = handle->worker.get();
        QMetaObject::invokeMethod(
            worker, [worker] { worker->runLocalServer(); }, Qt::QueuedConnection);
        m_worker = std::move(handle);
        m_starting = true;
    }

    const std::optional<bool> finished
        = co_await qCoro(this, &LocalServerStateNotifier::startFinished, m_options.startTimeout);
    if (!self)
        co_return false;
    if (!finished && m_starting) {
        m_starting = false;
        PagoraLog::error(QStringLiteral("local server did not report running within ")
                         + millisText(m_options.startTimeout));
        terminateWorker();
        Q_EMIT startFinished(false);
    }
    co_return m_serverState == ServerState::running;
}

QCoro::Task<std::optional<QString>> LocalServerStateNotifier::sendCommand(ServerCommand command, BookOpenData data)
{
    LocalServerAction action{.command = command, .data = std::move(data)};
    if (!m_commandPort) {
        PagoraLog::info(QStringLiteral("local server has no command port for ") + action.toString());
        co_return std::nullopt;
    }
    const quint64 id = ++m_lastReplyId;
    action.replyPort = [this, link = m_link, id](const QString &text) {
        link->post([this, id, text] { Q_EMIT replyReceived(id, text); });
    };
    const QString description = action.toString();
    LocalServerWorker *worker = m_commandPort;
    QMetaObject::invokeMethod(
        worker, [worker, action = std::move(action)] { worker->onServerCommand(action); }, Qt::QueuedConnection);

    QPointer<LocalServerStateNotifier> self(this);
    const auto deadline = std::chrono::steady_clock::now() + m_options.commandTimeout;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const auto reply = co_await qCoro(this, &LocalServerStateNotifier::replyReceived, left);
        if (!self)
            co_return std::nullopt;
        if (!reply)
            break;
        if (std::get<0>(*reply) == id)
            co_return std::get<1>(*reply);
    }
    PagoraLog::error(QStringLiteral("local server did not answer ") + description + QStringLiteral(" within ")
                     + millisText(m_options.commandTimeout));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocalServerStateNotifier::killServer() { return sendCommand(ServerCommand::kill); }

void LocalServerStateNotifier::onWorkerMessage(const WorkerMessage &message)
{
    PagoraLog::debug(QStringLiteral("receivePort message is ") + textForm(message));

    if (const auto *port = std::get_if<CommandPort>(&message)) {
        m_commandPort = port->worker;
    } else if (const auto *ports = std::get_if<ServerPorts>(&message)) {
        if (*ports != m_ports) {
            m_ports = *ports;
            Q_EMIT portsChanged();
        }
    } else if (const auto *state = std::get_if<ServerState>(&message)) {
        if (*state == ServerState::running) {
            setServerState(ServerState::running);
            if (m_starting) {
                m_starting = false;
                Q_EMIT startFinished(true);
            }
        } else {
            terminateWorker();
            setServerState(ServerState::killed);
        }
    } else if (const auto *failure = std::get_if<ServerStartFailure>(&message)) {
        PagoraLog::error(QStringLiteral("local server did not start: ") + failure->error, {.error = failure->error});
        terminateWorker();
        setServerState(ServerState::killed);
        if (m_starting) {
            m_starting = false;
            Q_EMIT startFinished(false);
        }
    } else {
        const QString &text = std::get<QString>(message);
        Q_EMIT workerTextReceived(text);
        if (text.contains(QString::fromUtf8(kMissingFileError)))
            PagoraLog::info(QStringLiteral("\n ") + text);
        else if (text.contains(QLatin1String("[ERROR]")))
            PagoraLog::error(text);
    }
}

void LocalServerStateNotifier::terminateWorker()
{
    m_commandPort = nullptr;
    std::erase_if(m_retiring, [](const auto &retired) { return retired->thread->isFinished(); });
    if (!m_worker)
        return;
    std::unique_ptr<WorkerHandle> handle = std::move(m_worker);
    LocalServerWorker *worker = handle->worker.get();
    // The worker closes its remaining servers on its own thread, so the UI thread never waits
    // for their connections to wind down.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->stopAll();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_retiring.push_back(std::move(handle));
}

QCoro::Task<void> LocalServerStateNotifier::waitForRetiredWorkers()
{
    QPointer<LocalServerStateNotifier> self(this);
    const auto deadline = std::chrono::steady_clock::now() + m_options.startTimeout;
    // The list is read afresh after every wait: another start waiting alongside, or a kill, may
    // have let a handle go (and its thread with it) meanwhile.
    while (!m_retiring.empty()) {
        const QThread *thread = m_retiring.front()->thread.get();
        // A worker whose thread no longer runs events never ends it by itself; its handle ends it.
        if (!thread->isRunning() || std::chrono::steady_clock::now() >= deadline) {
            m_retiring.erase(m_retiring.begin());
            continue;
        }
        // Polled: awaiting QThread::finished through QCoro binds the signal's private tag to a
        // null reference, which is undefined behaviour.
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kRetirePoll);
        co_await poll;
        if (!self)
            co_return;
    }
}

void LocalServerStateNotifier::setServerState(ServerState state)
{
    if (state == m_serverState)
        return;
    m_serverState = state;
    Q_EMIT serverStateChanged(state);
}

} // namespace tindral::viewer
