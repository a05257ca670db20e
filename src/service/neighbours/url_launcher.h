#pragma once

// The machine's browser as the flows reach it: the desktop opener unless a test put its own.

#include "platform/url_launcher.h"
#include "service/container/container.h"

#include <memory>

namespace tindral {

template<>
struct Provider<platform::UrlLauncher> : DefaultProvider<platform::UrlLauncher, platform::DesktopUrlLauncher>
{
};

} // namespace tindral
