#pragma once

#include <QtGlobal>

namespace tindral::shell {

// Newest request wins. Each load takes a ticket; its reply is applied only while that ticket is
// still the newest one and no reset came since, so the state never goes back to an older reply
// and a cleared holder is never refilled by a reply that started before the clear.
class LoadTickets final
{
public:
    struct Ticket
    {
        quint64 serial = 0;
        quint64 generation = 0;
    };

    [[nodiscard]] Ticket take() { return {++m_loadSerial, m_generation}; }
    [[nodiscard]] bool isCurrent(const Ticket &ticket) const
    {
        return ticket.serial == m_loadSerial && ticket.generation == m_generation;
    }
    // Every load running now is dropped when it ends.
    void invalidate() { ++m_generation; }

private:
    quint64 m_loadSerial = 0;
    quint64 m_generation = 0;
};

} // namespace tindral::shell
