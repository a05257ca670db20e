#pragma once

#include "service/container/container.h"
#include "shell/router/offline_shelf_selection.h"

namespace tindral::ui::rail {

// What the router's offline redirect selects: the rail's shelf tab and the shelf's "all" tab.
class RailOfflineShelf final : public shell::OfflineShelfSelection
{
public:
    explicit RailOfflineShelf(Container &container)
        : m_container(container)
    {
    }
    void selectOfflineShelf() override;

private:
    Container &m_container;
};

} // namespace tindral::ui::rail
