/*
 * Keeps what request threads share. Ports are atomics, while the current item is copied in and out
 * under a mutex, so a request works on its own copy while open replaces the item.
 */
#include "viewer/server/worker_state.h"

namespace tindral::viewer {

WorkerState::WorkerState(QString supportDirectory, QStringList fontRoots, SendPort sendPort,
                         const ServerPorts &startPorts)
    : m_supportDirectory(std::move(supportDirectory))
    , m_fontRoots(std::move(fontRoots))
    , m_sendPort(std::move(sendPort))
{
    for (const PortKey key : kAllPortKeys)
        setPort(key, startPorts.value(key));
}

void WorkerState::reportError(const QString &text) const
{
    send(text);
    send(QString::fromLatin1(kErrorDoneMessage));
}

ServerPorts WorkerState::ports() const
{
    // Each port is loaded by itself, so a setPort running meanwhile may show in some values only.
    ServerPorts ports;
    for (const PortKey key : kAllPortKeys)
        ports.setValue(key, port(key));
    return ports;
}

WorkerState::Item WorkerState::currentItem() const
{
    const std::lock_guard lock(m_itemLock);
    return m_item;
}

void WorkerState::open(const BookOpenData &data)
{
    // One lock covers both fields, so no reader sees a new episode with the previous book.
    const std::lock_guard lock(m_itemLock);
    if (const auto *book = std::get_if<ServedBook>(&data)) {
        m_item.episode.reset();
        m_item.book = *book;
    } else if (const auto *episode = std::get_if<ServedEpisode>(&data)) {
        m_item.episode = *episode;
        m_item.book = episode->book;
    }
}

} // namespace tindral::viewer
