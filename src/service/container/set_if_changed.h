#pragma once

// The setter every small state holder shares: its watchers hear only of real changes.
//     if (setIfChanged(m_value, value))
//         Q_EMIT changed();
// A function rather than a base class, as moc takes no class template.

#include <utility>

namespace tindral {

// Assigns value unless it equals field; true when it did.
template<class T, class U>
[[nodiscard]] bool setIfChanged(T &field, U &&value)
{
    if (value == field)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace tindral
