#pragma once

// The preference store as the installers read it: absent (or not loaded yet) reads as the
// defaults — production, no developer network, nothing installed — and stores nothing.

#include "service/container/container.h"

#include <QString>

#include <optional>

namespace tindral::storage {
class PrefHelper;
}

namespace tindral::library {

class InstallPreferences final
{
public:
    explicit InstallPreferences(Container &container);

    [[nodiscard]] QString environment() const;
    [[nodiscard]] bool isDevNetwork() const;
    [[nodiscard]] std::optional<QString> get(const QString &key) const;
    // False when there is no store to write to.
    bool set(const QString &key, const QString &value);

private:
    storage::PrefHelper *m_prefs = nullptr;
};

} // namespace tindral::library
