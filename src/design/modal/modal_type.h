#pragma once

// The button rows a dialog can have.

#include "service/enums/enum_names.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tindral::design {

// A namespace of its own so that QML reads the values by name: Modal.ModalType.dangerTwoButton.
namespace modal {
Q_NAMESPACE
QML_NAMED_ELEMENT(Modal)

enum class ModalType { primaryOneButton, primaryTwoButton, dangerOneButton, dangerTwoButton, cancelOneButton };
Q_ENUM_NS(ModalType)
inline constexpr int kModalTypeCount = enums::countOf<ModalType>();

[[nodiscard]] QString enumName(ModalType v);

} // namespace modal

using modal::kModalTypeCount;
using modal::ModalType;

} // namespace tindral::design
