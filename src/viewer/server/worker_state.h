#pragma once

// What the worker's request handlers share: its folders, its current ports, its current item
// and its send port. Requests read it concurrently from the servers' threads.

#include "viewer/server/local_server_protocol.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace tindral::viewer {

class WorkerState final
{
public:
    WorkerState(QString supportDirectory, QStringList fontRoots, SendPort sendPort, const ServerPorts &startPorts);

    [[nodiscard]] const QString &supportDirectory() const { return m_supportDirectory; }
    [[nodiscard]] const QStringList &fontRoots() const { return m_fontRoots; }

    void send(WorkerMessage message) const { m_sendPort(std::move(message)); }
    // An error text to the main side, followed by "ERROR DONE".
    void reportError(const QString &text) const;

    [[nodiscard]] ServerPorts ports() const;
    [[nodiscard]] int port(PortKey key) const { return m_ports[size_t(key)].load(); }
    void setPort(PortKey key, int port) { m_ports[size_t(key)].store(port); }

    // The item the book-file route serves; a request takes one snapshot at its start.
    struct Item
    {
        std::optional<ServedBook> book;
        std::optional<ServedEpisode> episode;
    };
    [[nodiscard]] Item currentItem() const;
    // A book clears the episode; an episode brings its book; none changes nothing.
    void open(const BookOpenData &data);

private:
    const QString m_supportDirectory;
    const QStringList m_fontRoots;
    const SendPort m_sendPort;
    std::array<std::atomic<int>, kPortKeyCount> m_ports;
    mutable std::mutex m_itemLock;
    Item m_item;
};

} // namespace tindral::viewer
