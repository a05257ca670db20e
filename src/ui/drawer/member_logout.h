#pragma once

// The logout the member asks for (the drawer's button, the page's "logout"). The logout empties
// the reading tables, so while the session still works what the service has not received yet goes
// first, item by item as a viewer's close sends it, within the close path's time. The expiry and
// refused-session logouts do not come here.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <chrono>

namespace tindral::ui::drawer {

// What is still not pushed once the push before a logout ended.
struct UnpushedRows
{
    qsizetype annotations = 0; // bookmarks, highlights, PDF bookmarks, episode bookmarks and highlights
    qsizetype positions = 0; // reading positions of the items whose push did not go through

    [[nodiscard]] qsizetype total() const { return annotations + positions; }
};

// Pushes every stored book and episode that has rows not pushed yet or a reading position (a
// position carries no pushed mark), those with rows first, then the newest positions; waits at
// most `cap`. Only while the session works (signed in, connected, a session stored); otherwise
// nothing is sent. Never throws.
QCoro::Task<UnpushedRows> pushBeforeLogout(Container &container, std::chrono::milliseconds cap);

// That push within the close sequence's time limit, a log line counting what stays behind, then
// the session's logout. Never throws.
QCoro::Task<void> memberLogout(Container &container);

} // namespace tindral::ui::drawer
