#pragma once

// The button row of the modal frame, by the position of the type in ModalType.

#include "design/modal/modal_type.h"

#include <QColor>

namespace tindral::design {

inline constexpr double kDefaultModalWidth = 328;
inline constexpr QRgb kPrimaryConfirmText = 0xFF242424; // the same in both themes
inline constexpr auto kDefaultConfirmTitle = "확인";
inline constexpr auto kDefaultCancelTitle = "닫기";

struct ModalButtonLayout
{
    bool cancel = false;
    bool confirm = false;
    int cancelFlex = 0; // shares of the row's width
    int confirmFlex = 0;
    bool danger = false; // confirm filled with danger, title in white

    bool operator==(const ModalButtonLayout &) const = default;
};

// Positions 0 and 2: confirm alone; 1 and 3: cancel and confirm in halves; 4: cancel and
// confirm as 144 : 216; beyond: cancel alone. cancelOneButton sits at 4.
[[nodiscard]] ModalButtonLayout modalButtonLayout(int position);
[[nodiscard]] inline ModalButtonLayout modalButtonLayout(ModalType type) { return modalButtonLayout(int(type)); }

} // namespace tindral::design
