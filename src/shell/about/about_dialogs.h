#pragma once

// The update history and reader version dialogs, opened from the navigation drawer. Each opening
// builds a fresh state, loads it, shows the dialog over the window and waits until it closes.

#include "service/container/container.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tindral::shell::about {

inline constexpr auto kUpdateListModal = "qrc:/qt/qml/Tindral/Shell/UpdateListModal.qml";
inline constexpr auto kVersionListModal = "qrc:/qt/qml/Tindral/Shell/VersionListModal.qml";
inline constexpr int kAboutModalWidth = 400;

QCoro::Task<void> showUpdateListModal(Container &container);
// `buildString`: the build string's value, empty while it is loading or after it failed.
QCoro::Task<void> showVersionListModal(Container &container, QString buildString);

} // namespace tindral::shell::about
