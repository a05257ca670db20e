#pragma once

namespace tindral::shell {

// Selects the rail's shelf tab and the shelf's "all" tab before the router moves to the offline
// shelf. Registered in the container by the subsystem that owns those tabs.
class OfflineShelfSelection
{
public:
    virtual ~OfflineShelfSelection() = default;
    virtual void selectOfflineShelf() = 0;
};

} // namespace tindral::shell
