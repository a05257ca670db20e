/*
 * Names each button-row type by its place in a table that must keep the enum's order, checked for
 * coverage at compile time.
 */
#include "design/modal/modal_type.h"

namespace tindral::design::modal {
namespace {

constexpr std::array kModalTypeNames{"primaryOneButton", "primaryTwoButton", "dangerOneButton", "dangerTwoButton",
                                     "cancelOneButton"};
static_assert(enums::covers(kModalTypeNames, kModalTypeCount));

} // namespace

QString enumName(ModalType v) { return enums::nameFrom(kModalTypeNames, v); }

} // namespace tindral::design::modal
