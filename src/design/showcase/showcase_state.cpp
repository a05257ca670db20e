/*
 * Gives QML the container's own showcase state, so page and C++ share one instance, and filters
 * tab changes.
 */
#include "design/showcase/showcase_state.h"

#include "design/design_system.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace tindral::design {

ShowcaseState *ShowcaseState::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    Container *container = containerForEngine(qmlEngine);
    Q_ASSERT_X(container, "ShowcaseState", "installDesignSystem was not called for this engine");
    if (!container)
        return nullptr;
    ShowcaseState *state = &container->read<ShowcaseState>();
    // Keeps the QML engine from deleting an object the container owns.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void ShowcaseState::setSelectedTab(int tab)
{
    // Values such as 2 or -1 leave the tab as it is.
    if (tab == m_selectedTab || (tab != 0 && tab != 1))
        return;
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged();
}

} // namespace tindral::design
