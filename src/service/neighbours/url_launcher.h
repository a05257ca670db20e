#pragma once

// The machine's browser as the flows reach it: the desktop opener unless a test put its own.

#include "platform/url_launcher.h"
#include "service/container/container.h"

#include <memory>

namespace tindral {

template<>
struct Provider<platform::UrlLauncher>
{
    static std::unique_ptr<platform::UrlLauncher> create(Container &)
    {
        return std::make_unique<platform::DesktopUrlLauncher>();
    }
};

} // namespace tindral
