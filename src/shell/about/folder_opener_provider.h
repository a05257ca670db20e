#pragma once

// The container's folder opener: the desktop's unless a test put its own.

#include "platform/folder_opener.h"
#include "service/container/container.h"

#include <memory>

namespace tindral {

template<>
struct Provider<platform::FolderOpener>
{
    static std::unique_ptr<platform::FolderOpener> create(Container &)
    {
        return std::make_unique<platform::DesktopFolderOpener>();
    }
};

} // namespace tindral
