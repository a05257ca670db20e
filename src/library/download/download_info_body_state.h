#pragma once

// `downloadInfoBodyOpenStateProvider`: whether the body of the download panel is open. The
// panel binds to it; setting it false closes the body.

#include "service/container/container.h"
#include "service/container/set_if_changed.h"

#include <QObject>

#include <memory>

namespace tindral::library {

class DownloadInfoBodyOpenState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (setIfChanged(m_value, value))
            Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_value = false;
};

} // namespace tindral::library

namespace tindral {
template<>
struct Provider<library::DownloadInfoBodyOpenState> : DefaultProvider<library::DownloadInfoBodyOpenState>
{
};
} // namespace tindral
