/*
 * Maps a modal type to a button position, and a position to the buttons shown, their width shares
 * and the danger flag. Members left out of an initializer keep their defaults.
 */
#include "design/modal/modal_layout.h"

namespace tindral::design {

namespace {
// A ratio of 2 to 3: cancel takes 40 % of the shared width, confirm 60 %.
constexpr int kWideCancelShare = 144;
constexpr int kWideConfirmShare = 216;
constexpr int kCancelAlonePosition = 5;
} // namespace

int modalPosition(ModalType type) { return type == ModalType::cancelOneButton ? kCancelAlonePosition : int(type); }

ModalButtonLayout modalButtonLayout(int position)
{
    const bool danger = position == int(ModalType::dangerOneButton) || position == int(ModalType::dangerTwoButton);
    switch (position) {
    case 0:
    case 2: return {.confirm = true, .confirmFlex = 1, .danger = danger};
    case 1:
    case 3: return {.cancel = true, .confirm = true, .cancelFlex = 1, .confirmFlex = 1, .danger = danger};
    case 4: return {.cancel = true, .confirm = true, .cancelFlex = kWideCancelShare, .confirmFlex = kWideConfirmShare};
    // Position 5, like any number without a case, shows cancel alone.
    default: return {.cancel = true, .cancelFlex = 1};
    }
}

} // namespace tindral::design
