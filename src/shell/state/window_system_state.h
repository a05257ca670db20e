#pragma once

#include "service/container/container.h"
#include "service/models/member/member_models.h"

#include <QObject>

#include <memory>

namespace tindral::shell {

// `windowSystemInfoProvider`: the host system information. It starts uninitialised (model name,
// uuid and raw model name empty, no OS version) and nothing changes it during a run, so readers
// such as the user-action "connect" record see those empty values.
class WindowSystemStateNotifier final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const WindowSystemInfoModel &state() const { return m_state; }

private:
    WindowSystemInfoModel m_state;
};

} // namespace tindral::shell

namespace tindral {
template<>
struct Provider<shell::WindowSystemStateNotifier> : DefaultProvider<shell::WindowSystemStateNotifier>
{
};
} // namespace tindral
