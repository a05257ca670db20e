#include "ui/ui_registration.h"

#include "service/container/container.h"

namespace tindral::ui {

void registerUi(Container &container) { Q_UNUSED(container); }

} // namespace tindral::ui
