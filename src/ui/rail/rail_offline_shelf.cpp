/*
 * Carries out the offline redirect's choice by writing two shared states in the container, holding
 * no tab state itself.
 */
#include "ui/rail/rail_offline_shelf.h"

#include "library/state/shelf_cells.h"
#include "shell/state/main_rail_state.h"

namespace tindral::ui::rail {

void RailOfflineShelf::selectOfflineShelf()
{
    m_container.read<shell::MainRailState>().setTab(GnbTab::shelf);
    m_container.read<library::MyShelfTabState>().setTab(library::MyShelfTabs::all);
}

} // namespace tindral::ui::rail
