#pragma once

// The five prompt dialogs as the modal host shows them, each with its barrier. The callers are
// the open-book flows (through PromptDialogsImpl), the rail drawer and the developer views.

#include "design/modal/dialog_presenter.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tindral::ui {

inline constexpr auto kDeviceRegisterModalComponent = "qrc:/qt/qml/Tindral/Ui/DeviceRegisterModal.qml";
inline constexpr auto kPayModalComponent = "qrc:/qt/qml/Tindral/Ui/PayModal.qml";
inline constexpr auto kReviewModalComponent = "qrc:/qt/qml/Tindral/Ui/ReviewModal.qml";
inline constexpr auto kResetModalComponent = "qrc:/qt/qml/Tindral/Ui/ResetModal.qml";
inline constexpr auto kOpenLicenseModalComponent = "qrc:/qt/qml/Tindral/Ui/OpenLicenseModal.qml";
// The subscription prompt stands out over black at 80 %.
inline constexpr QRgb kPayBarrierColor = 0xCC000000;
inline constexpr auto kOpenLicenseResult = "확인";

// Over the default barrier; a click on it closes the dialog.
[[nodiscard]] design::ModalSpec deviceRegisterModalSpec();
// Over black at 80 %; a click on it closes the dialog.
[[nodiscard]] design::ModalSpec payModalSpec();
// A click on the barrier leaves it open: the member answers with its one button.
[[nodiscard]] design::ModalSpec reviewModalSpec();
[[nodiscard]] design::ModalSpec resetModalSpec();
// rows: {name, link} to show instead of the build's list (an empty list shows the spinner).
[[nodiscard]] design::ModalSpec openLicenseModalSpec(std::optional<QVariantList> rows = std::nullopt);

// True: reset including the cache; false: without it; none: cancelled or closed outside.
QCoro::Task<std::optional<bool>> showResetModal(design::DialogPresenter &presenter);
// "확인" from its button; none when closed outside.
QCoro::Task<std::optional<QString>> showOpenLicenseModal(design::DialogPresenter &presenter);

} // namespace tindral::ui
