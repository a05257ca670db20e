/*
 * Turns a termination signal into an ordinary callback run from the event loop. The handler writes
 * a byte to a pipe, the notifier on the read end wakes, and readPending() empties the pipe before
 * calling back. g_writeEnd links the handler to the pipe and marks that an instance is active, so
 * it is set before the handlers go in and cleared after the old ones are back.
 */
#include "shell/window/quit_signals.h"

#include "service/log/pagora_log.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tindral::shell {
namespace {

// Read by the handler: a lock-free atomic is safe there, a member is not.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void writeSignalToPipe(int signal)
{
    // write() can change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a request: dropping this one loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    if (g_writeEnd.load() >= 0) {
        PagoraLog::error(QStringLiteral("Termination signals are already routed elsewhere"));
        return;
    }
    int ends[2] = {-1, -1};
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the loop in
    // readPending() ends once the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        PagoraLog::error(QStringLiteral("Termination signals keep their default handling"), {.error = systemError()});
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);
    g_writeEnd.store(m_writeEnd);

    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
    m_installed = true;
}

QuitSignals::~QuitSignals()
{
    if (m_installed) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
        g_writeEnd.store(-1);
    }
    // Goes before the descriptors are closed, so it does not watch a number the system may hand
    // out again.
    m_notifier.reset();
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
}

void QuitSignals::readPending()
{
    unsigned char bytes[16];
    bool received = false;
    // Signals that pile up are drained together: SIGINT and then SIGTERM before the loop runs
    // leave two bytes but cause one callback.
    while (::read(m_readEnd, bytes, sizeof bytes) > 0)
        received = true;
    if (!received)
        return;
    PagoraLog::info(QStringLiteral("Termination signal received: closing"));
    if (m_onSignal)
        m_onSignal();
}

} // namespace tindral::shell
