#pragma once

// A test server whose stop also ends the connections that wait for their next request. The
// library's own stop waits for each of them to reach its keep-alive time-out: a second for every
// server a test tears down, the idle time of most of the suite. Requests are still read, routed
// and answered by the library; only the connection loop around them is ours.

#include <httplib.h>

#include <mutex>
#include <set>

namespace tindral::test {

class ClosingServer final : public httplib::Server
{
public:
    // Stops accepting, then ends the read side of every open connection: an idle one closes at
    // once, a reply still being written goes out whole.
    void stopAndClose();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::mutex m_mutex;
    // Registered until just before they are closed, so stopAndClose never meets a reused descriptor.
    std::set<socket_t> m_open;
};

} // namespace tindral::test
