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
// confirm as 144 : 216; beyond: cancel alone.
[[nodiscard]] ModalButtonLayout modalButtonLayout(int position);

// Where a type draws its row. cancelOneButton takes position 5, a single cancel button across
// the card: its one user, the review prompt, would otherwise offer a confirm that promises a
// review it never leads to.
[[nodiscard]] int modalPosition(ModalType type);
[[nodiscard]] inline ModalButtonLayout modalButtonLayout(ModalType type)
{
    return modalButtonLayout(modalPosition(type));
}

} // namespace tindral::design
